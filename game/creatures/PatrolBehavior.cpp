// The patrol walkers of the intro and the encounter they play. Whichever walker ends its points fires the
// next step; the steps are delayed calls on that walker, so a walker whose object goes takes its pending
// steps with it. Every scripted step but the zoom-out, the crowd's hiding and the hand-over does nothing
// while the store's "StopBlinks" is not 0.
#include "game/creatures/PatrolBehavior.h"

#include "engine/anim/AnimationPlayer.h"
#include "engine/audio/SoundSource.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/store/ProgressStore.h"
#include "game/creatures/PatrolWalk.h"
#include "game/level/CommonScript.h"
#include "game/menu/DemoScript.h"
#include "game/state/ProgressKeys.h"

namespace {

// Entries of DemoScript.demoCam the encounter drives.
constexpr size_t k_shake_cam = 1;
constexpr size_t k_first_sound = 2;
constexpr size_t k_tension_sound = 3;
constexpr size_t k_zoom_cam = 4;
constexpr size_t k_zoom_target = 5;
constexpr size_t k_backing_parent = 6;
constexpr size_t k_backing = 7;
constexpr size_t k_lift_shot_a = 8;
constexpr size_t k_crowd_shot = 9;
constexpr size_t k_lift_shot_b = 10;
constexpr size_t k_crowd_cam = 11;
constexpr size_t k_lift_shot_c = 12;
constexpr size_t k_monster = 13;

constexpr float k_cross_fade = 0.2f;
// Delays in seconds, each counted from the step that queues the call, not from the start of the
// intro. Changing one therefore moves every step behind it on the same chain.
constexpr float k_to_stop = 0.1f;
constexpr float k_to_swipe = 4;
constexpr float k_to_falls = 7;
constexpr float k_to_shake = 6;
constexpr float k_to_monster_scene = 9;
constexpr float k_behind_fade = 3;
constexpr float k_to_zoom_out = 6;
constexpr float k_to_hand_over = 25;
constexpr float k_to_last_fade = 35;
constexpr float k_to_hide_crowd = 6;

constexpr int k_crowd_running = 6;

}  // namespace

DemoScript* PatrolBehavior::demo() {
    return refs_.scene_one(demo_);
}

CommonScript* PatrolBehavior::common() {
    return refs_.scene_one(common_);
}

bool PatrolBehavior::blinks_stopped() {
    // Read when a step fires, not when it is queued: delayed calls already pending when the key
    // becomes non-zero still arrive, but return without doing anything or queuing more.
    return engine::store().read(keys::StopBlinks) != 0;
}

engine::AnimationPlayer* PatrolBehavior::own_anim() {
    auto* anim = object().get_component<engine::AnimationPlayer>();
    if (!anim) refs_.report_missing("its own AnimationPlayer");
    return anim;
}

engine::AnimationPlayer* PatrolBehavior::cam_anim(size_t index) {
    DemoScript* d = demo();
    // Null when there is no DemoScript or the entry offers no animation player; cam_clip and
    // ZoomOutCam then leave the clip out and carry on.
    return d ? refs_.component_at<engine::AnimationPlayer>(d->demoCam, index, "DemoScript.demoCam") : nullptr;
}

void PatrolBehavior::cam_clip(size_t index, const char* clip, float speed, bool play) {
    if (engine::AnimationPlayer* anim = cam_anim(index)) {
        // With play false only the speed is prepared, for a clip started elsewhere: MV_Coming
        // slows "ZoomOut" to 0.1 and ZoomOutCam plays it 6 s later.
        anim->set_speed(clip, speed);
        if (play) anim->play(clip);
    }
}

void PatrolBehavior::crowd_play(const char* clip, float speed) {
    DemoScript* d = demo();
    if (!d) return;
    for (size_t i = 0; i < d->crowd.size(); ++i)
        if (auto* anim = refs_.component_at<engine::AnimationPlayer>(d->crowd, i, "DemoScript.crowd")) {
            // A speed of 0 or less means that the clip keeps the speed it has.
            if (speed > 0) anim->set_speed(clip, speed);
            anim->play(clip);
        }
}

// ---- the walk
// ----------------------------------------------------------------------------------------------

void PatrolBehavior::start() {
    // The index is shared by all walkers, so one that starts sends every walker still under way
    // back to its first point. The crowd relies on this: the index stands past the monster's last
    // point when its walkers are enabled.
    patrolPointIndex = 0;
    patrolBehaviorState = PatrolBehaviorState::MovingToNextPatrolPoint;
    timeToWaitBeforeNextMove = -1;
    PlayRandomWalkAnimation();
}

void PatrolBehavior::update() {
    // Keeps the zoom camera aimed at its target until ZoomOutCam sets the shared footLook to 1.
    // From then on the "ZoomOut" clip can turn the camera without being overruled here each frame.
    if (footLook == 0) {
        if (DemoScript* d = demo()) {
            engine::SceneObject* cam = refs_.entry(d->demoCam, k_zoom_cam, "DemoScript.demoCam");
            engine::SceneObject* target = refs_.entry(d->demoCam, k_zoom_target, "DemoScript.demoCam");
            if (cam && target) cam->transform().look_at(target->transform().position());
        }
    }
    if (patrolBehaviorState == PatrolBehaviorState::MovingToNextPatrolPoint) {
        UpdateMovingToNextPatrolPoint();
    } else {
        UpdateWaitingForNextMove();
    }
}

void PatrolBehavior::PlayRandomWalkAnimation() {
    // Turned away first, because an empty list has no index to draw.
    if (patrolWalkAnimationList.empty()) {
        refs_.report_missing("a clip in patrolWalkAnimationList");
        return;
    }
    const int n = static_cast<int>(patrolWalkAnimationList.size());
    const std::string& clip = patrolWalkAnimationList[static_cast<size_t>(engine::random::range(0, n))];
    if (engine::AnimationPlayer* anim = own_anim()) anim->cross_fade(clip, k_cross_fade);
}

bool PatrolBehavior::current_destination(engine::Vec3& out) {
    // The index is shared by walkers with different numbers of points: one with no point there waits for
    // the index to come back within its points.
    engine::SceneObject* point = patrol::point_at(*this, patrolPoints, patrolPointIndex, warned_no_point_);
    if (!point) return false;
    out = point->transform().position();
    return true;
}

engine::Vec3 PatrolBehavior::GetCurrentDestination() {
    // current_destination leaves its argument untouched when there is no point, so the walker's
    // own position is the answer in that case.
    engine::Vec3 d = transform().position();
    current_destination(d);
    return d;
}

void PatrolBehavior::UpdateMovingToNextPatrolPoint() {
    engine::Vec3 d;
    // Without a point the walker stays in the moving state and tries again next frame, so it goes
    // on by itself once the shared index is back within its list.
    if (!current_destination(d)) return;
    if (patrol::step_towards(transform(), d, patrolWalkSpeed, engine::time().delta()))
        patrolBehaviorState = PatrolBehaviorState::WaitingForNextMove;
}

void PatrolBehavior::UpdateWaitingForNextMove() {
    // start sets the timer to -1, so the first waiting frame already finds it below 0 and the
    // walker moves on without a pause.
    timeToWaitBeforeNextMove -= engine::time().delta();
    if (timeToWaitBeforeNextMove < 0) {
        ChooseNextDestination();
        patrolBehaviorState = PatrolBehaviorState::MovingToNextPatrolPoint;
        PlayRandomWalkAnimation();
    }
}

// Advances the shared index and, past the last point, ends this walker's walk. With three points,
// going from 1 to 2 returns at once, while going from 2 to 3 takes the ending below.
void PatrolBehavior::ChooseNextDestination() {
    patrolPointIndex += 1;
    if (patrolPointIndex < static_cast<int>(patrolPoints.size())) return;
    // triger tells whose walk has ended. At 1, set by the zoom-out, it is the monster's: the crowd
    // is enabled and the shots change. At 2 a walker has ended after that, and the index returns
    // to 0 for those still walking. With other values only the stop below applies.
    if (triger == 2) {
        patrolPointIndex = 0;
    } else if (triger == 1) {
        if (DemoScript* d = demo()) {
            for (size_t i = 0; i < d->crowd.size(); ++i)
                if (auto* walker = refs_.component_at<PatrolBehavior>(d->crowd, i, "DemoScript.crowd"))
                    walker->set_enabled(true);
            refs_.set_active(d->demoCam, k_tension_sound, "DemoScript.demoCam", false);
            if (engine::AnimationPlayer* player = refs_.get(d->playerDemo, "DemoScript.playerDemo"))
                player->object().set_active(false);
            refs_.set_active(d->demoCam, k_crowd_shot, "DemoScript.demoCam", true);
            refs_.set_active(d->demoCam, k_crowd_cam, "DemoScript.demoCam", true);
        }
        // Moves on at once, so the crowd is released by one walker only; later endings take the
        // branch that resets the index.
        triger = 2;
    }
    set_enabled(false);
    // Queued after the walker is disabled, so its update no longer moves it.
    // UpdateWaitingForNextMove still starts a walk clip once this method returns, and Stop, 0.1 s
    // later, is what halts that clip.
    invoke(&PatrolBehavior::Stop, k_to_stop);
}

// ---- the encounter's steps
// -----------------------------------------------------------------------------------

void PatrolBehavior::Stop() {
    if (blinks_stopped()) return;
    if (engine::AnimationPlayer* anim = own_anim()) anim->stop();
    // switcherContr says how far the encounter has come: 0 before the monster appears, 1 from its
    // entrance to the zoom-out, 2 after that and 6 from Swipe on. Both 2 and 6 reach the crowd
    // branch.
    if (switcherContr == 0) {
        playPee();
    } else if (switcherContr == 1) {
        // The monster ended its walk before the zoom-out set the crowd's trigger: the crowd never starts.
        engine::log::warning(
            "PatrolBehavior on \"%s\": the walk ended before the zoom-out; the crowd will not start, and the "
            "intro "
            "ends only by its skip button",
            object().name().c_str());
        if (engine::AnimationPlayer* anim = own_anim()) anim->play("Lifting");
    } else {
        crowd_play("Running");
        // Both are timed from this moment: Swipe at 4 s, Falls at 7 s and, through Falls, the
        // hiding of the crowd at 7 + 6 = 13 s.
        invoke(&PatrolBehavior::Falls, k_to_falls);
        invoke(&PatrolBehavior::Swipe, k_to_swipe);
    }
}

void PatrolBehavior::playPee() {
    if (blinks_stopped()) return;
    if (engine::AnimationPlayer* anim = own_anim()) anim->play("Check2");
    // Both calls count from here, so the shaking at 6 s has 3 s to itself before the fade of
    // MorvaneScene at 9 s. The monster then enters at 9 + 3 = 12 s.
    invoke(&PatrolBehavior::CamShaking, k_to_shake);
    invoke(&PatrolBehavior::MorvaneScene, k_to_monster_scene);
}

void PatrolBehavior::CamShaking() {
    if (blinks_stopped()) return;
    DemoScript* d = demo();
    if (!d) return;
    refs_.set_active(d->demoCam, k_first_sound, "DemoScript.demoCam", false);
    refs_.set_active(d->demoCam, k_tension_sound, "DemoScript.demoCam", true);
    if (auto* s = refs_.component_at<engine::SoundSource>(d->demoCam, k_tension_sound, "DemoScript.demoCam"))
        s->set_volume(0.5f);
    cam_clip(k_shake_cam, "CamShake1", 0.7f, true);
    if (engine::AnimationPlayer* player = refs_.get(d->playerDemo, "DemoScript.playerDemo")) {
        player->set_speed("Head Noded", 0.5f);
        player->play("Head Noded");
    }
}

// Runs twice in a full encounter, queued first by playPee and later by Swipe. It only starts the
// fade; MV_Coming, 3 s later, picks the shots by switcherContr.
void PatrolBehavior::MorvaneScene() {
    if (blinks_stopped()) return;
    if (CommonScript* c = common()) c->FadeInOut();
    invoke(&PatrolBehavior::MV_Coming, k_behind_fade);
}

void PatrolBehavior::MV_Coming() {
    if (blinks_stopped()) return;
    DemoScript* d = demo();
    if (!d) return;
    // The first pass brings the monster in and returns; the second, after Swipe has set
    // switcherContr to 6, skips this block and sets up the closing shots.
    if (switcherContr != k_crowd_running) {
        if (auto* s =
                refs_.component_at<engine::SoundSource>(d->demoCam, k_tension_sound, "DemoScript.demoCam"))
            s->set_volume(1);
        refs_.set_active(d->demoCam, k_shake_cam, "DemoScript.demoCam", false);
        refs_.set_active(d->demoCam, k_monster, "DemoScript.demoCam", true);
        cam_clip(k_monster, "Walk", 0.1f, false);
        if (auto* s = refs_.component_at<engine::SoundSource>(d->demoCam, k_monster, "DemoScript.demoCam"))
            s->set_enabled(true);
        cam_clip(k_zoom_cam, "ZoomOut", 0.1f, false);
        if (auto* walker = refs_.component_at<PatrolBehavior>(d->demoCam, k_monster, "DemoScript.demoCam"))
            walker->set_enabled(true);
        // Stays 1 until ZoomOutCam runs 6 s later. The monster's walk has to last longer than
        // that: if it ends sooner, ChooseNextDestination does not find triger at 1 and the crowd
        // is not enabled.
        switcherContr = 1;
        invoke(&PatrolBehavior::ZoomOutCam, k_to_zoom_out);
        return;
    }
    refs_.set_active(d->demoCam, k_backing_parent, "DemoScript.demoCam", false);
    refs_.set_active(d->demoCam, k_zoom_cam, "DemoScript.demoCam", false);
    refs_.set_active(d->demoCam, k_lift_shot_a, "DemoScript.demoCam", true);
    refs_.set_active(d->demoCam, k_lift_shot_c, "DemoScript.demoCam", true);
    refs_.set_active(d->demoCam, k_lift_shot_b, "DemoScript.demoCam", true);
    cam_clip(k_backing_parent, "MoveBackwardParent", 0.7f, false);
    cam_clip(k_monster, "Lifting", 0.2f, true);
    // The last link of the chain: the closing shots stand for 25 s before the hand-over.
    invoke(&PatrolBehavior::FadeInToPlay, k_to_hand_over);
}

// Prepares the end of the monster's walk. triger 1 lets ChooseNextDestination release the crowd,
// switcherContr 2 sends Stop to its crowd branch, and footLook 1 ends the aiming in update so that
// the clip has the camera to itself.
void PatrolBehavior::ZoomOutCam() {
    triger = 1;
    switcherContr = 2;
    footLook = 1;
    if (engine::AnimationPlayer* anim = cam_anim(k_zoom_cam)) anim->play("ZoomOut");
}

void PatrolBehavior::Swipe() {
    if (blinks_stopped()) return;
    DemoScript* d = demo();
    if (!d) return;
    cam_clip(k_monster, "Mutant Swiping", 0.2f, true);
    refs_.set_active(d->demoCam, k_backing_parent, "DemoScript.demoCam", true);
    cam_clip(k_backing_parent, "MoveBackwardParent", 0.03f, false);
    cam_clip(k_backing, "MoveBackward", 0.6f, false);
    // Has to be set before the delayed MorvaneScene leads to MV_Coming, 35 + 3 = 38 s from now;
    // otherwise MV_Coming would play the monster's entrance again.
    switcherContr = k_crowd_running;
    invoke(&PatrolBehavior::MorvaneScene, k_to_last_fade);
}

void PatrolBehavior::Falls() {
    if (blinks_stopped()) return;
    // Plays the fall at half speed, so a clip of 2 s would take 4 s, within the 6 s left before
    // the crowd is hidden.
    crowd_play("Fall", 0.5f);
    invoke(&PatrolBehavior::HideCrowd, k_to_hide_crowd);
}

void PatrolBehavior::HideCrowd() {
    if (DemoScript* d = demo())
        for (size_t i = 0; i < d->crowd.size(); ++i)
            refs_.set_active(d->crowd, i, "DemoScript.crowd", false);
}

void PatrolBehavior::FadeInToPlay() {
    // Ends the encounter through DemoScript's own Skip; without a DemoScript nothing happens here.
    if (DemoScript* d = demo()) d->Skip();
}

void PatrolBehavior::reflect(engine::TypeBuilder<PatrolBehavior>& t) {
    // The four counters at the end are registered as static: each has a single value for all
    // walkers, so setting one by its name changes the encounter's state for every walker at once.
    t.field("patrolPoints", &PatrolBehavior::patrolPoints)
        .field("patrolWalkSpeed", &PatrolBehavior::patrolWalkSpeed)
        .field("patrolWalkAnimationList", &PatrolBehavior::patrolWalkAnimationList)
        .method("PlayRandomWalkAnimation", &PatrolBehavior::PlayRandomWalkAnimation)
        .method("ChooseNextDestination", &PatrolBehavior::ChooseNextDestination)
        .method("Stop", &PatrolBehavior::Stop)
        .method("playPee", &PatrolBehavior::playPee)
        .method("CamShaking", &PatrolBehavior::CamShaking)
        .method("MorvaneScene", &PatrolBehavior::MorvaneScene)
        .method("MV_Coming", &PatrolBehavior::MV_Coming)
        .method("ZoomOutCam", &PatrolBehavior::ZoomOutCam)
        .method("Swipe", &PatrolBehavior::Swipe)
        .method("Falls", &PatrolBehavior::Falls)
        .method("HideCrowd", &PatrolBehavior::HideCrowd)
        .method("FadeInToPlay", &PatrolBehavior::FadeInToPlay)
        .static_field("patrolPointIndex", &patrolPointIndex)
        .static_field("switcherContr", &switcherContr)
        .static_field("triger", &triger)
        .static_field("footLook", &footLook);
}
