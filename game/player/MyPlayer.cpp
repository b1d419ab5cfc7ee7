/*
 * Each physics step takes the move and look vectors from _Input, sets the body's horizontal
 * velocity, then adjusts pace, sounds and idle clips to the run state and turns the body to the
 * view. The pace, run state and rigid body are static, so PlayerFigure and PaceButtons read them
 * without a reference to the player. awake must run before movement or jumping, as it fetches the
 * rigid body.
 */
#include "game/player/MyPlayer.h"

#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/physics/PhysicsWorld.h"
#include "game/level/MyGamePlay.h"
#include "game/menu/SelectionDemoScript.h"

using engine::Vec3;

namespace {

Vec3 limit_length(Vec3 v) {
    const float l = v.length();
    return l > 1 ? v * (1 / l) : v;
}

}  // namespace

void MyPlayer::awake() {
    seconBoundCamMyPlayer = 1;
    jumpForce = 7;
    runContr = 0;
    camBoundFromMyPlayer = 1;
    _rigidBody = object().get_component<engine::RigidBody>();
}

void MyPlayer::fixed_update() {
    if (camBoundFromMyPlayer != 1 || seconBoundCamMyPlayer != 1) return;
    engine::RigidBody* body = _rigidBody.get();

    const Vec3 move = limit_length({_Input.runX, 0, _Input.runZ});
    const Vec3 look = limit_length({_Input.lookX, 0, _Input.lookZ});

    if (SelectionDemoScript::isWeaponDemo == 0 && body) {
        // The speed from before this step's update: a switch of pace shows one step later.
        const Vec3 v = body->velocity();
        // Keeping v.y lets falling and jumps carry on; writing 0 would cancel them every step.
        body->set_velocity({move.x * speed, v.y, move.z * speed});

        engine::SoundSource* steps = audioSrcs.size() > 0 ? audioSrcs[0].get() : nullptr;
        engine::SoundSource* breath = audioSrcs.size() > 1 ? audioSrcs[1].get() : nullptr;
        if ((!steps || !breath) && warned_sounds_.first())
            engine::log::error(
                "MyPlayer on \"%s\": audioSrcs needs two sound sources; the missing ones are skipped",
                object().name().c_str());
        if (runContr == 1) {
            speed = 8.5f;
            if (steps) steps->pitch = 1.8f;
            // Volume moves by a fixed amount per physics step: 0.001 up while running, 0.008 down
            // otherwise, so the sound fades out eight times as fast as it builds.
            if (breath) breath->set_volume(breath->volume() + 0.001f);
            set_idle_speed(6);
        } else {
            if (breath) breath->set_volume(breath->volume() - 0.008f);
            if (steps) steps->pitch = 1;
            speed = 4;
            // The length includes vertical speed, so a falling body counts as moving here.
            if (body->velocity().length() > 0.02f) {
                if (steps) steps->set_enabled(true);
                set_idle_speed(3);
            } else {
                if (steps) steps->set_enabled(false);
                set_idle_speed(1.2f);
            }
        }
    }

    // Facing follows the view even in the demo scenes; pitch never tilts the body.
    float angle = 0;
    // Pitch shortens the horizontal look vector but keeps its direction, so the angle holds even
    // at 88 degrees, where the length is about 0.035. A vector of practically no length gives
    // angle 0.
    if (look.length() >= 1e-15f) angle = std::atan2(look.x, look.z) * (180.0f / 3.14159265358979f);
    lookRotation = engine::Quat::angle_axis(angle, Vec3::up());
    transform().set_rotation(lookRotation);
}

// Either model may be absent; the other is still paced.
void MyPlayer::set_idle_speed(float clip_speed) {
    engine::AnimationPlayer* weapon = MyGamePlay::weaponFetched.get();
    engine::AnimationPlayer* torch = MyGamePlay::torchFetched.get();
    if ((!weapon || !torch) && warned_models_.first())
        engine::log::warning("MyPlayer: no weapon or torch model in hand; their idle clips are not paced");
    if (weapon) weapon->set_speed("Idle", clip_speed);
    if (torch) torch->set_speed("Idle", clip_speed);
}

void MyPlayer::Jumping() {
    engine::RigidBody* body = _rigidBody.get();
    if (!body) return;
    // Only standing on ground within 0.1 below the body's origin, on the default layer.
    engine::RaycastHit hit;
    // Starting 0.1 above the origin keeps the ray from beginning level with the ground; its length
    // of 0.2 then reaches 0.1 below.
    const Vec3 origin = transform().position() + Vec3::up() * 0.1f;
    if (!engine::physics::raycast(origin, -Vec3::up(), 0.2f, hit, 1u)) return;
    const Vec3 v = body->velocity();
    // The vertical speed is replaced, not added to, so each jump starts at jumpForce whatever the
    // body's vertical speed was.
    body->set_velocity({v.x, jumpForce, v.z});
}

// The run state latches: it lasts until PointerDown or other code writes runContr, and the next
// physics step picks it up.
void MyPlayer::PointerUp() {
    runContr = 1;
}
void MyPlayer::PointerDown() {
    runContr = 0;
}

void MyPlayer::reflect(engine::TypeBuilder<MyPlayer>& t) {
    t.field("audioSrcs", &MyPlayer::audioSrcs)
        .field("playerHealth", &MyPlayer::playerHealth)
        .field("damageIndicator", &MyPlayer::damageIndicator)
        .field("lookRotation", &MyPlayer::lookRotation)
        .method("Jumping", &MyPlayer::Jumping)
        .method("PointerUp", &MyPlayer::PointerUp)
        .method("PointerDown", &MyPlayer::PointerDown)
        .static_field("speed", &speed)
        .static_field("jumpForce", &jumpForce)
        .static_field("runContr", &runContr)
        .static_field("camBoundFromMyPlayer", &camBoundFromMyPlayer)
        .static_field("seconBoundCamMyPlayer", &seconBoundCamMyPlayer)
        .static_field("_rigidBody", &_rigidBody);
}
