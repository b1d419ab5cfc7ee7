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

void SoundAmbiensecScript::take_turn(size_t on, void (SoundAmbiensecScript::*next)(), float after) {
    if (on > 0) set_sound(on - 1, false);  // the first does not end the last: that one stays on
    set_sound(on, true);
    invoke(next, after);
}

void SoundAmbiensecScript::Sound_1() {
    take_turn(0, &SoundAmbiensecScript::Sound_2, k_after_1);
}
void SoundAmbiensecScript::Sound_2() {
    take_turn(1, &SoundAmbiensecScript::Sound_3, k_after_2);
}
void SoundAmbiensecScript::Sound_3() {
    take_turn(2, &SoundAmbiensecScript::Sound_4, k_after_3);
}
void SoundAmbiensecScript::Sound_4() {
    take_turn(3, &SoundAmbiensecScript::Sound_5, k_after_4);
}
void SoundAmbiensecScript::Sound_5() {
    take_turn(4, &SoundAmbiensecScript::Sound_1, k_after_5);
}

void SoundAmbiensecScript::reflect(engine::TypeBuilder<SoundAmbiensecScript>& t) {
    t.field("ambienceSounds", &SoundAmbiensecScript::ambienceSounds)
        .method("Sound_1", &SoundAmbiensecScript::Sound_1)
        .method("Sound_2", &SoundAmbiensecScript::Sound_2)
        .method("Sound_3", &SoundAmbiensecScript::Sound_3)
        .method("Sound_4", &SoundAmbiensecScript::Sound_4)
        .method("Sound_5", &SoundAmbiensecScript::Sound_5);
}
