// The return marker at the end of the monster's retreat: a fleeing monster that comes within its arming
// distance stops fleeing and walks again. A hit on the monster re-arms it.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/WarnOnce.h"

class CommonScript;

class ReturnToThePlayer : public engine::Component {
  public:
    // One-shot distance trigger: fires when the distance falls to it; -1 = disarmed.
    inline static float resetDist = 3;

    void start() override;
    void update() override;

    static void reflect(engine::TypeBuilder<ReturnToThePlayer>& t);

  private:
    engine::Ref<CommonScript> cmnObj;
    engine::WarnOnce warned_;
};
