// The marker where level 10's car crashes: when the car comes within its arming distance, the crash effects,
// then seven seconds later the next task description and six more back to the main menu.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/TypeRegistry.h"
#include "game/state/SceneRefs.h"

class CommonScript;
class L10_CarScript;

class CarAccidentL10 : public engine::Component {
  public:
    // Arming distance of the crash: 5 while armed, -1 once the crash ran (no distance passes it).
    inline static float AcidentDist;

    void start() override;
    void update() override;

    void End();
    void BackToMenu();

    static void reflect(engine::TypeBuilder<CarAccidentL10>& t);

  private:
    engine::Ref<L10_CarScript> car_;
    engine::Ref<CommonScript> common_;
    SceneRefs refs_{*this};
};
