// The ambience timetable: each step switches one source off and the next on, then schedules the next step.
// Sources set to play when enabled start their sound as they are switched on; a silenced source (volume 0)
// keeps being switched.
#include "game/cutscenes/SoundAmbiensecScript.h"

namespace {

constexpr float k_first_after = 15;
constexpr float k_after_1 = 40;
constexpr float k_after_2 = 33;
constexpr float k_after_3 = 25;
constexpr float k_after_4 = 17;
constexpr float k_after_5 = 40;

}  // namespace

void SoundAmbiensecScript::set_sound(size_t index, bool on) {
    if (engine::SoundSource* s = refs_.entry(ambienceSounds, index, "ambienceSounds")) s->set_enabled(on);
}

void SoundAmbiensecScript::start() {
    invoke(&SoundAmbiensecScript::Sound_1, k_first_after);
}

void SoundAmbiensecScript::Sound_1() {
    set_sound(0, true);
    invoke(&SoundAmbiensecScript::Sound_2, k_after_1);
}

void SoundAmbiensecScript::Sound_2() {
    set_sound(0, false);
    set_sound(1, true);
    invoke(&SoundAmbiensecScript::Sound_3, k_after_2);
}

void SoundAmbiensecScript::Sound_3() {
    set_sound(1, false);
    set_sound(2, true);
    invoke(&SoundAmbiensecScript::Sound_4, k_after_3);
}

void SoundAmbiensecScript::Sound_4() {
    set_sound(2, false);
    set_sound(3, true);
    invoke(&SoundAmbiensecScript::Sound_5, k_after_4);
}

void SoundAmbiensecScript::Sound_5() {
    set_sound(3, false);
    set_sound(4, true);
    invoke(&SoundAmbiensecScript::Sound_1, k_after_5);
}

void SoundAmbiensecScript::reflect(engine::TypeBuilder<SoundAmbiensecScript>& t) {
    t.field("ambienceSounds", &SoundAmbiensecScript::ambienceSounds)
        .method("Sound_1", &SoundAmbiensecScript::Sound_1)
        .method("Sound_2", &SoundAmbiensecScript::Sound_2)
        .method("Sound_3", &SoundAmbiensecScript::Sound_3)
        .method("Sound_4", &SoundAmbiensecScript::Sound_4)
        .method("Sound_5", &SoundAmbiensecScript::Sound_5);
}
