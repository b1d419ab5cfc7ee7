// The monster's hunt step (away, hunting, the kill) and its walk/idle cycle.
#include "game/creatures/MorvaneHunts.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/Camera.h"
#include "game/creatures/AnimalsTurn.h"
#include "game/creatures/CreatureTurn.h"
#include "game/creatures/MV_EatingPlayer.h"
#include "game/level/CommonScript.h"
#include "game/level/MyGamePlay.h"
#include "game/player/MyPlayer.h"

using engine::SceneObject;
using engine::Vec3;

namespace {

// The hunt camera's field of view swings between these, by a fixed step per frame.
constexpr float k_calm_fov = 60;
constexpr float k_hunt_fov = 90;
constexpr float k_fov_step = 0.85f;
constexpr float k_walk_speed = 8;
// This and k_walk_sound are entries of CommonScript.mvSounds, so they depend on the order in which
// the scene fills that list.
constexpr size_t k_chase_sound = 1;
constexpr size_t k_walk_sound = 2;

}  // namespace

bool MorvaneHunts::first_warning(Warning w) {
    return warned_.first(w);
}

// ---- creation
// --------------------------------------------------------------------------------------------------

void MorvaneHunts::awake() {
    cmnObj = engine::find_object_of_type<CommonScript>();
    if (!_me) _me = &object();
    if (!animalForDist) animalForDist = &object();
    // A template cannot name the level's player: an empty target means the player of the scene.
    if (!player) player = engine::find_with_tag("Player");
    // Must follow the tag lookup above: done earlier, it would copy a still empty player and leave
    // the radius check without its second point.
    if (!playerForDist) playerForDist = player;
    body_.find(object(), "MorvaneHunts");
}

// ---- helpers
// ---------------------------------------------------------------------------------------------------

engine::Transform& MorvaneHunts::me() {
    // Falls back to the component's own transform if the object behind _me is gone after awake has
    // filled it.
    return _me ? _me->transform() : transform();
}

CommonScript* MorvaneHunts::common() {
    // Searches again on each call while the handle is empty, so a CommonScript that appears after
    // awake is still picked up. The result can be null, and callers have to allow for that.
    if (!cmnObj) cmnObj = engine::find_object_of_type<CommonScript>();
    if (!cmnObj && first_warning(warn_no_common))
        engine::log::warning(
            "MorvaneHunts on \"%s\": no CommonScript in the scene; its sounds, the main camera and the "
            "enemies are left alone",
            object().name().c_str());
    return cmnObj.get();
}

void MorvaneHunts::set_ambience(bool on) {
    if (SceneObject* a = ambienceSound.get()) a->set_active(on);
}

// ---- the hunt step
// ---------------------------------------------------------------------------------------------

void MorvaneHunts::update() {
    // The references are read again each frame, as any of these objects may go away during play.
    // Past this check keep_away, hunt and kill can rely on them: kill uses animalForDist without a
    // test of its own.
    SceneObject* target = player.get();
    SceneObject* near_player = playerForDist.get();
    SceneObject* near_me = animalForDist.get();
    if (!target || !near_player || !near_me) {
        if (first_warning(warn_no_refs))
            engine::log::warning(
                "MorvaneHunts on \"%s\": no player (tag \"Player\") or no radius points; the monster "
                "stands",
                object().name().c_str());
        return;
    }
    // Two separate distances decide the step. This one, between the radius points, chooses between
    // staying away and hunting; the one below, from _me to the player, decides contact. With
    // ActivationDistance 30, attackDist 10 and the points at the objects themselves, 35 units
    // keeps away, 30 and 20 hunt, and exactly 10 kills.
    const float d = engine::distance(near_player->transform().position(), near_me->transform().position());
    if (d > static_cast<float>(ActivationDistance)) {
        keep_away();
        return;
    }
    const Vec3 at = target->transform().position();
    if (engine::distance(me().position(), at) > attackDist) {
        hunt(at, engine::time().delta());
    } else {
        kill();
    }
}

void MorvaneHunts::keep_away() {
    set_ambience(true);
    // Tested before the step, so the view may end up to one step below 60: from 60.5 it goes to
    // 59.65 and then stays.
    if (engine::Camera* cam = fieledEffctCam.get(); cam && cam->field_of_view >= k_calm_fov)
        cam->field_of_view -= k_fov_step;

    const int index = isRunningAway;
    // Bounds are checked on the signed value before the cast, since a negative index would turn
    // into a huge size_t. With only a home point in the list, index 1 gives null and the agent is
    // left alone.
    SceneObject* point = index >= 0 && index < static_cast<int>(runningAwayPos.size())
                             ? runningAwayPos[static_cast<size_t>(index)].get()
                             : nullptr;
    if (!point) {
        if (first_warning(warn_no_away_point))
            engine::log::warning(
                "MorvaneHunts on \"%s\": runningAwayPos has no point at index %d (%zu entries); the "
                "monster keeps its destination",
                object().name().c_str(), index, runningAwayPos.size());
        return;
    }
    // Set again every frame, so a destination the wanderer picked lasts one frame at most.
    if (engine::nav::NavMeshAgent* agent = body_.agent())
        agent->set_destination(point->transform().position());
}

// Sets everything again on each hunting frame. The walk/idle cycle runs on its own delayed calls
// and may fire in the middle of a hunt, setting speed 0 and the "Idle" clip; the next frame here
// puts the run back.
void MorvaneHunts::hunt(Vec3 target, float dt) {
    body_.set_mv_sound(common(), k_chase_sound, true);
    body_.set_mv_sound(common(), k_walk_sound, false);
    body_.set_nav_speed(localSpeed);
    body_.play_clip("Run");
    if (engine::nav::NavMeshAgent* agent = body_.agent()) {
        agent->set_enabled(true);
        agent->set_destination(target);
    }
    // At 60 frames per second the turn factor is 9 / 60 = 0.15, so each frame closes about 15% of
    // the remaining angle.
    creatures::turn_yaw_towards(me(), target, dt);
    set_ambience(false);
    // From 60, 35 steps of 0.85 reach 89.75, which still passes the test, so the 36th step ends
    // the widening at 90.6. At 60 frames per second that takes 0.6 s.
    if (engine::Camera* cam = fieledEffctCam.get(); cam && cam->field_of_view <= k_hunt_fov)
        cam->field_of_view += k_fov_step;
}

// Replaces the living monster with the eating scene and freezes the level around it. Steps whose
// part is missing are passed over, and the method still ends with either an eating scene or the
// mission-failed screen request.
void MorvaneHunts::kill() {
    AnimalsTurn::mvClonCntrolr = 1;
    const engine::Transform& at = animalForDist->transform();
    // Position and rotation are taken by value before the monster is switched off, so the copy
    // appears exactly where the monster stood.
    const Vec3 copy_position = at.position();
    const engine::Quat copy_rotation = at.rotation();

    // Switching the object off does not leave this method: the remaining steps still run in this
    // same call.
    object().set_active(false);
    CommonScript* c = common();
    if (SceneObject* cam = CommonScript::mainCam.get()) cam->set_active(false);

    SceneObject* copy = engine::instantiate(MV_Ragdol, copy_position, copy_rotation);
    if (c) {
        // Stored even when instantiate gave nothing, so MV_Clone never keeps pointing at a copy
        // from an earlier kill.
        c->MV_Clone = copy;
        c->AllMVSoundsOFF();
    }
    if (copy) copy->set_active(true);

    // Prefers the reference CommonScript already holds and searches the scene only without one. It
    // may stay null, which show_mission_failed below accepts and logs.
    MyGamePlay* gp = c && c->mygps ? c->mygps.get() : engine::find_object_of_type<MyGamePlay>();
    if (gp) {
        gp->SelectScreen(0);
    } else if (first_warning(warn_no_gameplay)) {
        engine::log::warning("MorvaneHunts on \"%s\": no MyGamePlay in the scene; no screen is changed",
                             object().name().c_str());
    }

    MyPlayer::runContr = 0;
    SceneObject* body = player ? player.get() : CommonScript::mainPlayer.get();
    // Clearing MyPlayer::speed does not remove motion the rigid body already has, so its velocity
    // is zeroed separately.
    if (auto* rb = body ? body->get_component<engine::RigidBody>() : nullptr) rb->set_velocity({0, 0, 0});
    MyPlayer::speed = 0;

    if (c) {
        c->take_enemies_away();
    } else {
        // The enemy list is static, so it can be walked without a CommonScript object; entries
        // that are already gone are skipped.
        for (const engine::ObjectRef& z : CommonScript::enemy)
            if (z) z->set_active(false);
    }

    // Without an eating scene nothing would ever lead on from here: go to the mission-failed screen now.
    if (!copy || !copy->get_component<MV_EatingPlayer>()) {
        if (first_warning(warn_no_eating))
            engine::log::error(
                "MorvaneHunts on \"%s\": MV_Ragdol gave no eating scene with MV_EatingPlayer; the "
                "mission-failed screen follows at once",
                object().name().c_str());
        // Outside the warning test, so the screen follows on each such kill while the error is
        // logged once. It comes after SelectScreen(0) above, so the mission-failed screen is the
        // one selected last.
        MV_EatingPlayer::show_mission_failed(gp);
    }
}

// ---- the walk/idle cycle
// -----------------------------------------------------------------------------------------

void MorvaneHunts::PlayingWalkAnim() {
    // Each half queues the other, so once either is called the cycle repeats by itself: 5 s of
    // walking and 10 s of standing, 15 s a round. The walk sound goes on and off with the halves.
    body_.set_mv_sound(common(), k_walk_sound, true);
    body_.start_walking(k_walk_speed);
    invoke(&MorvaneHunts::PlayIdleAnim, CreatureBody::k_walk_seconds);
}

void MorvaneHunts::PlayIdleAnim() {
    body_.set_mv_sound(common(), k_walk_sound, false);
    body_.start_idling();
    invoke(&MorvaneHunts::PlayingWalkAnim, CreatureBody::k_idle_seconds);
}

// ---- registration
// ------------------------------------------------------------------------------------------------

void MorvaneHunts::reflect(engine::TypeBuilder<MorvaneHunts>& t) {
    t.field("attackDist", &MorvaneHunts::attackDist)
        .field("player", &MorvaneHunts::player)
        .field("_me", &MorvaneHunts::_me)
        .field("animalForDist", &MorvaneHunts::animalForDist)
        .field("playerForDist", &MorvaneHunts::playerForDist)
        .field("ambienceSound", &MorvaneHunts::ambienceSound)
        .field("ActivationDistance", &MorvaneHunts::ActivationDistance)
        .field("localSpeed", &MorvaneHunts::localSpeed)
        .field("MV_Ragdol", &MorvaneHunts::MV_Ragdol)
        .field("fieledEffctCam", &MorvaneHunts::fieledEffctCam)
        .field("runningAwayPos", &MorvaneHunts::runningAwayPos)
        .field("cmnObj", &MorvaneHunts::cmnObj)
        .method("PlayingWalkAnim", &MorvaneHunts::PlayingWalkAnim)
        .method("PlayIdleAnim", &MorvaneHunts::PlayIdleAnim)
        .static_field("isRunningAway", &isRunningAway);
}
