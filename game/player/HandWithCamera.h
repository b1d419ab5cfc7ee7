// Shows the items in hand only while the camera that holds them draws: the bite duel switches the main
// camera off and draws its own copy from the same place, where the hand would hang over the attacker.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/WarnOnce.h"

class HandWithCamera : public engine::Component {
  public:
    // The hand group, a child of this component's camera object. It is switched as a whole, so which item
    // is in hand (its children's own active flags) is kept.
    engine::ObjectRef hand;

    // Every frame: the duel and its end switch the camera in routines of other components.
    void update() override;

    static void reflect(engine::TypeBuilder<HandWithCamera>& t);

  private:
    engine::WarnOnce warned_;
};
