// The defeat figure's sequences by cause (torch, weapons 1-3), the end of the slow motion, and the
// monster's return or flight.
#include "game/missions/LH_Looser.h"

#include "engine/anim/AnimationPlayer.h"
#include "engine/audio/SoundSource.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/store/ProgressStore.h"
#include "game/creatures/MorvaneHunts.h"
#include "game/level/CommonScript.h"
#include "game/level/MyGamePlay.h"
#include "game/player/Controller.h"
#include "game/player/MyPlayer.h"
#include "game/state/ProgressKeys.h"

namespace {

// Game time: under the defeat camera's time scale of 0.15 this is 10 s of real time.
constexpr float k_normalize_after = 1.5f;
constexpr float k_defeated_seconds = 10;
constexpr float k_flight_speed = 12;
constexpr float k_hit_distance = 9;
constexpr int k_play_screen = 1;
constexpr size_t k_monster_hit_sound = 9;
constexpr size_t k_chase_sound = 1;

}  // namespace

void LH_Looser::awake() {
    LH_Anim = object().get_component<engine::AnimationPlayer>();
    cmnObj = engine::find_object_of_type<CommonScript>();
}

void LH_Looser::start() {
    if (MyGamePlay::isFromLit == 1) {
        start_routine(OnlyDefeat());
    } else {
        start_routine(CallLH_Failed());
    }
    invoke(&LH_Looser::NormalizeTime, k_normalize_after);
}

void LH_Looser::play_clip(const char* clip) {
    if (LH_Anim) {
        LH_Anim->play(clip);
    } else if (warned_anim_.first()) {
        engine::log::warning("LH_Looser on \"%s\": no AnimationPlayer; the defeat clips are not played",
                             object().name().c_str());
    }
}

engine::SceneObject* LH_Looser::monster() {
    engine::SceneObject* mv = cmnObj ? cmnObj->main_MV.get() : nullptr;
    if (!mv)
        engine::log::error(
            "LH_Looser on \"%s\": no CommonScript with a monster (main_MV); it cannot come back",
            object().name().c_str());
    return mv;
}

void LH_Looser::bring_monster_back() {
    if (!normalized_) {
        cancel_invoke(&LH_Looser::NormalizeTime);
        NormalizeTime();
    }
    // It was only deactivated: it stands where it was swapped out.
    if (engine::SceneObject* mv = monster()) mv->set_active(true);
    engine::destroy(&object());
}

engine::Routine LH_Looser::OnlyDefeat() {
    play_clip("Defeated");
    co_await engine::wait(k_defeated_seconds);
    bring_monster_back();
}

engine::Routine LH_Looser::CallLH_Failed() {
    co_await engine::wait(LH_Anim ? LH_Anim->clip_length("Hit") : 0.0f);
    const int weapon = engine::store().read(keys::Weapons);
    if (weapon == 2) {
        play_clip("Defeated");
        start_routine(OnlyDefeat());
        co_return;
    }
    if (weapon == 3) {
        play_clip("Defeated");
        co_await engine::wait(k_defeated_seconds);
        bring_monster_back();
        MorvaneHunts::isRunningAway = 1;
        CommonScript* c = cmnObj.get();
        if (c && k_chase_sound < c->mvSounds.size())
            if (engine::SoundSource* s = c->mvSounds[k_chase_sound].get()) s->set_enabled(true);
        if (engine::SceneObject* mv = c ? c->main_MV.get() : nullptr) {
            if (auto* agent = mv->get_component<engine::nav::NavMeshAgent>()) {
                agent->set_enabled(true);
                agent->speed = k_flight_speed;
            }
            if (auto* hunt = mv->get_component<MorvaneHunts>()) hunt->set_enabled(true);
            if (auto* anim = mv->get_component<engine::AnimationPlayer>()) anim->play("Run");
        }
        co_return;
    }
    // Weapon 1 brings the monster back as soon as the hit has played. So does any other stored value (a
    // weapon 0 cannot hit it, but a bound call can swap it): the monster must not stay hidden for good.
    if (weapon != 1)
        engine::log::warning("LH_Looser: \"Weapons\" holds %d after a hit; the monster comes back at once",
                             weapon);
    bring_monster_back();
}

void LH_Looser::NormalizeTime() {
    normalized_ = true;
    restore_play(cmnObj.get());
}

void LH_Looser::restore_play(CommonScript* c) {
    engine::set_time_scale(1);
    MyGamePlay::screenConter = k_play_screen;
    MyGamePlay::hitDistance = k_hit_distance;
    if (c) {
        if (k_monster_hit_sound < c->commonAudios.size())
            if (engine::SoundSource* s = c->commonAudios[k_monster_hit_sound].get()) s->set_enabled(false);
        if (engine::SceneObject* cams = c->camCollections.get()) cams->set_active(true);
    }
    MyPlayer::camBoundFromMyPlayer = 1;
    Controller::camBoundFromContrlor = 1;
}

void LH_Looser::reflect(engine::TypeBuilder<LH_Looser>& t) {
    t.field("LH_Anim", &LH_Looser::LH_Anim)
        .field("cmnObj", &LH_Looser::cmnObj)
        .method("NormalizeTime", &LH_Looser::NormalizeTime);
}
