// The companion's follow-and-shoot step and its shot, which counts hits on a zombie through the chaser's
// own rule and shows the same effects as the player's shots.
#include "game/creatures/childFollowScript2.h"

#include "engine/anim/AnimationPlayer.h"
#include "engine/audio/SoundSource.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/render/ParticleSystem.h"
#include "game/creatures/CreatureTurn.h"
#include "game/level/CommonScript.h"
#include "game/level/MyGamePlay.h"
#include "game/level/ZombieStrike.h"

using engine::SceneObject;
using engine::Vec3;

namespace {

constexpr float k_stand_distance = 3;
constexpr float k_shoot_range = 10;
constexpr float k_run_speed = 6;
constexpr float k_fade = 0.3f;
// Index into CommonScript's commonAudios, so the list needs at least 13 entries for the rifle to
// be heard.
constexpr size_t k_rifle_sound = 12;
constexpr const char* k_fire_clip = "Firing Rifle";

}  // namespace

// Each kind of warning has its own key, so one missing part does not silence the message about
// another.
bool childFollowScript2::first_warning(Warning w) {
    return warned_.first(w);
}

// The agent, player of clips and scripts are looked up once here and kept; update looks up the
// player and the zombies again every frame.
void childFollowScript2::awake() {
    thePlayer = engine::find_with_tag("Player");
    delayTime = 0;
    navMeshAgent = object().get_component<engine::nav::NavMeshAgent>();
    anim = object().get_component<engine::AnimationPlayer>();
    mygmply = engine::find_object_of_type<MyGamePlay>();
    cmnObj = engine::find_object_of_type<CommonScript>();
}

// Speed is also how the companion halts: update passes 0 and leaves the last destination set, so
// walking resumes as soon as the speed is raised.
void childFollowScript2::set_nav_speed(float speed) {
    if (navMeshAgent) {
        navMeshAgent->speed = speed;
    } else if (first_warning(warn_no_agent)) {
        engine::log::warning("childFollowScript2 on \"%s\": no NavMeshAgent; the companion cannot move",
                             object().name().c_str());
    }
}

void childFollowScript2::cross_fade(const char* clip) {
    if (anim) {
        anim->cross_fade(clip, k_fade);
    } else if (first_warning(warn_no_anim)) {
        engine::log::warning("childFollowScript2 on \"%s\": no AnimationPlayer; clips are not played",
                             object().name().c_str());
    }
}

// ---- every frame
// -------------------------------------------------------------------------------------------------

void childFollowScript2::update() {
    thePlayer = engine::find_with_tag("Player");
    engine::find_all_with_tag("Zombie", enemy);
    SceneObject* player = thePlayer.get();
    if (!player) {
        if (first_warning(warn_no_player))
            engine::log::warning("childFollowScript2 on \"%s\": no player (tag \"Player\"); it stands",
                                 object().name().c_str());
        return;
    }
    const Vec3 here = transform().position();
    const Vec3 player_at = player->transform().position();
    // At exactly 3 units the companion already stands. Beyond that it returns before the shooting
    // part, and delayTime keeps what it had gathered.
    if (engine::distance(here, player_at) > k_stand_distance) {
        // Catching up: it never shoots on the run.
        if (navMeshAgent) navMeshAgent->set_destination(player_at);
        set_nav_speed(k_run_speed);
        cross_fade("Running");
        return;
    }
    set_nav_speed(0);
    if (isAttacking != 1) {
        cross_fade("Idle");
        return;
    }
    const float dt = engine::time().delta();
    // Every active zombie within 10 units, not just the nearest, turns the companion and adds dt
    // to the one shared delayTime. With two in range, the timer gains 2 * dt in a frame.
    for (const engine::ObjectRef& ref : enemy) {
        // A zombie knocked down earlier in this frame's list is gone from view until it comes back.
        SceneObject* z = ref.get();
        if (!z || !z->active_in_hierarchy()) continue;
        const Vec3 zombie_at = z->transform().position();
        if (engine::distance(here, zombie_at) > k_shoot_range) continue;
        cross_fade(k_fire_clip);
        delayTime += dt;
        creatures::turn_yaw_towards(transform(), zombie_at, dt);
        // Without an AnimationPlayer the length is 0, so the test below passes for each zombie in
        // range on every frame.
        const float fire_length = anim ? anim->clip_length(k_fire_clip) : 0.0f;
        // One shot per length of the firing clip: with a 0.5 s clip, one zombie in range and
        // frames of 0.25 s, the second frame fires and the timer starts again from 0.
        if (delayTime >= fire_length) {
            delayTime = 0;
            NPC_AttacksZombies();
        }
    }
}

// ---- one shot
// ----------------------------------------------------------------------------------------------------

void childFollowScript2::play_rifle_sound() {
    CommonScript* c = cmnObj.get();
    // The index is checked against the list first, so a missing script, a short list and an unset
    // entry all end as null and share one warning.
    engine::SoundSource* s =
        c && k_rifle_sound < c->commonAudios.size() ? c->commonAudios[k_rifle_sound].get() : nullptr;
    if (s) {
        s->set_volume(1);
        s->play();
    } else if (first_warning(warn_no_rifle_sound)) {
        engine::log::warning(
            "childFollowScript2 on \"%s\": no CommonScript.commonAudios entry %zu; the rifle is silent",
            object().name().c_str(), k_rifle_sound);
    }
}

// Fires one shot along the muzzle's forward axis, whichever zombie update was turning to, so it
// can hit another one or nothing. The sound comes before the muzzle check and is heard even when
// no ray can be cast.
void childFollowScript2::NPC_AttacksZombies() {
    play_rifle_sound();
    SceneObject* muzzle = npc_RayPoint.get();
    if (!muzzle) {
        if (first_warning(warn_no_muzzle))
            engine::log::warning("childFollowScript2 on \"%s\": npc_RayPoint is not set; it cannot shoot",
                                 object().name().c_str());
        return;
    }
    // The muzzle's flash, where the companion template gives it one.
    if (auto* flash = muzzle->get_component<engine::ParticleSystem>()) flash->play();

    const engine::Transform& t = muzzle->transform();
    engine::RaycastHit ray;
    // The ray has no length limit: k_shoot_range decides when to fire, not how far a shot reaches.
    const bool got =
        engine::physics::raycast(t.position(), t.forward(), engine::PhysicsWorld::k_unlimited, ray);
    // A miss overwrites the kept hit with an empty one, so no earlier hit lingers. This must come
    // before hit_zombie, which hands npcHit to strike_zombie.
    npcHit = got ? engine::KeptRaycastHit(ray) : engine::KeptRaycastHit();
    if (!got || !ray.object || !ray.object->compare_tag("Zombie")) return;
    hit_zombie(*ray.object);
}

// Records the zombie for ReactvateZombie, lets strike_zombie decide the outcome, and acts only on
// a knock-down or an uncounted kill. A missing MyGamePlay or CommonScript is passed on as null and
// does not stop the strike.
void childFollowScript2::hit_zombie(SceneObject& zombie) {
    getHitInfo = &zombie;
    MyGamePlay* gp = mygmply.get();
    if (!gp && first_warning(warn_no_gameplay))
        engine::log::warning("childFollowScript2 on \"%s\": no MyGamePlay; its hits show no effects",
                             object().name().c_str());
    CommonScript* c = cmnObj.get();
    const ZombieStrike strike = strike_zombie(zombie, npcHit, gp, c, warned_uncounted_, "childFollowScript2");
    if (strike == ZombieStrike::knocked_down) {
        start_routine(ReactvateZombie());
    } else if (strike == ZombieStrike::killed && !c && first_warning(warn_no_common)) {
        engine::log::warning("childFollowScript2 on \"%s\": no CommonScript; its kills are not counted",
                             object().name().c_str());
    }
}

engine::Routine childFollowScript2::ReactvateZombie() {
    co_await engine::wait(k_knocked_down_seconds);
    // The handle is resolved after the wait, since the zombie may no longer exist by then.
    if (SceneObject* z = getHitInfo.get()) z->set_active(true);
}

void childFollowScript2::reflect(engine::TypeBuilder<childFollowScript2>& t) {
    // The timer, the cached components and the last hit are not registered; awake and the shots
    // fill them at run time.
    t.field("thePlayer", &childFollowScript2::thePlayer)
        .field("enemy", &childFollowScript2::enemy)
        .field("npc_RayPoint", &childFollowScript2::npc_RayPoint)
        .field("isAttacking", &childFollowScript2::isAttacking)
        .method("NPC_AttacksZombies", &childFollowScript2::NPC_AttacksZombies);
}
