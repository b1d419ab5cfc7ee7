// The car of level 10's drive: sets its drive clip's pace, and is how the other story components find the
// car and crash it.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/TypeRegistry.h"
#include "game/state/SceneRefs.h"

class CommonScript;

class L10_CarScript : public engine::Component {
  public:
    // The car: an animation player with "Car Drive", a sound source, and a child camera with a shake.
    engine::ObjectRef car;

    void start() override;

    // The crash: the drive stops, the engine falls silent, the crash sound (the shared sound 1 of `common`)
    // plays and the car's camera shakes.
    void crash(CommonScript* common);

    static void reflect(engine::TypeBuilder<L10_CarScript>& t);

  private:
    SceneRefs refs_{*this};
};
