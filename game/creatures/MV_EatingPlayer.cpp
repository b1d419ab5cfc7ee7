// The eating scene: the slowed eating clip, the circling camera, the black screen after 12 s and the
// mission-failed screen 6 s later.
#include "game/creatures/MV_EatingPlayer.h"

#include "engine/anim/AnimationPlayer.h"
#include "engine/audio/SoundSource.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/ui/Widgets.h"
#include "game/level/MyGamePlay.h"
#include "game/menu/FadeManager.h"
#include "game/missions/LevelScript.h"

namespace {

constexpr float k_eating_speed = 0.3f;
constexpr float k_black_after = 12;
constexpr float k_failed_after = 6;
// Not scaled by frame time: at 60 frames per second the camera covers 0.13 × 60 = 7.8 units each
// second.
constexpr float k_orbit_step = 0.13f;  // units along the camera's own x, per frame
constexpr int k_caught_screen = 5;

}  // namespace

// Starts the timed chain BlackScreen, then MissionFailed, which comes 12 + 6 = 18 s after this
// call. A missing animation player or LevelScript is only logged, so the chain is queued in either
// case.
void MV_EatingPlayer::start() {
    if (auto* anim = object().get_component<engine::AnimationPlayer>()) {
        anim->set_speed("MV Eating", k_eating_speed);
    } else {
        engine::log::warning("MV_EatingPlayer on \"%s\": no AnimationPlayer; the eating clip is not slowed",
                             object().name().c_str());
    }
    if (LevelScript* ls = engine::find_object_of_type<LevelScript>()) {
        ls->HideDiscription(0);
    } else {
        engine::log::warning("MV_EatingPlayer: no LevelScript in the scene; task descriptions stay");
    }
    invoke(&MV_EatingPlayer::BlackScreen, k_black_after);
}

void MV_EatingPlayer::update() {
    engine::SceneObject* cam = eatCamView.get();
    engine::SceneObject* figure = eatingPlayer.get();
    if (!cam || !figure) {
        if (warned_camera_.first())
            engine::log::warning(
                "MV_EatingPlayer on \"%s\": eatCamView or eatingPlayer is not set; the camera does not "
                "circle",
                object().name().c_str());
        return;
    }
    engine::Transform& t = cam->transform();
    // Aiming comes first, so that the camera's own x lies across the line to the figure and the
    // small step goes sideways around it. Each step also lengthens the distance a little: from 2
    // units away it becomes sqrt(2² + 0.13²), about 2.004.
    t.look_at(figure->transform().position());
    t.translate({k_orbit_step, 0, 0});
}

void MV_EatingPlayer::BlackScreen() {
    FadeManager* fader = engine::find_object_of_type<FadeManager>();
    // Null both when there is no FadeManager and when its image is not set; one warning covers the
    // two cases.
    engine::Image* image = fader ? fader->fadeImage.get() : nullptr;
    if (image) {
        image->object().set_active(true);
        // The fader's image is black at full strength (it fades its colour with its alpha).
        image->set_color({0, 0, 0, 1});
    } else {
        engine::log::warning(
            "MV_EatingPlayer: no FadeManager with a fade image; the screen is not blacked out");
    }
    // Queued outside the branch above, so the mission still ends when there is no image to black
    // out.
    invoke(&MV_EatingPlayer::MissionFailed, k_failed_after);
}

void MV_EatingPlayer::MissionFailed() {
    show_mission_failed(engine::find_object_of_type<MyGamePlay>());
}

// Static because MorvaneHunts::kill also calls it, when its template gives no eating scene and
// there is no MV_EatingPlayer to run the timed chain.
void MV_EatingPlayer::show_mission_failed(MyGamePlay* gp) {
    if (!gp) {
        engine::log::error("MV_EatingPlayer: no MyGamePlay in the scene; no mission-failed screen");
        return;
    }
    gp->SelectScreen(k_caught_screen);
    if (engine::SoundSource* s = gp->nonPlayModSond.get()) s->set_enabled(true);
    // Reached only with a MyGamePlay present: the early return leaves the countdown flag as it was
    // when no screen could be selected.
    MyGamePlay::counDownCntroler = 1;
}

void MV_EatingPlayer::reflect(engine::TypeBuilder<MV_EatingPlayer>& t) {
    t.field("eatCamView", &MV_EatingPlayer::eatCamView)
        .field("eatingPlayer", &MV_EatingPlayer::eatingPlayer)
        .method("BlackScreen", &MV_EatingPlayer::BlackScreen)
        .method("MissionFailed", &MV_EatingPlayer::MissionFailed);
}
