// The level's background ambience: five sound sources taking turns on a fixed timetable that repeats every
// 155 s (the fifth, once on, stays on beside the others).
#pragma once

#include <vector>

#include "engine/audio/SoundSource.h"
#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/TypeRegistry.h"
#include "game/state/SceneRefs.h"

class SoundAmbiensecScript : public engine::Component {
  public:
    std::vector<engine::Ref<engine::SoundSource>> ambienceSounds;  // entries 0-4

    void start() override;

    void Sound_1();
    void Sound_2();
    void Sound_3();
    void Sound_4();
    void Sound_5();

    static void reflect(engine::TypeBuilder<SoundAmbiensecScript>& t);

  private:
    void set_sound(size_t index, bool on);
    // Switches entry `on` on and the one before it off, then schedules `next`.
    void take_turn(size_t on, void (SoundAmbiensecScript::*next)(), float after);

    SceneRefs refs_{*this};
};
