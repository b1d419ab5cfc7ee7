// The chaser: creation, the per-frame chase in normal and bomb modes, the bite that starts the duel, and the
// walk/idle cycle some creatures run when the scene starts it.
#include "game/creatures/AnimalsTurn.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/effects/CameraShake.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/ui/Widgets.h"
#include "game/creatures/CreatureTurn.h"
#include "game/level/CommonScript.h"
#include "game/menu/MyMenuScript.h"
#include "game/missions/Level4Script.h"
#include "game/missions/LevelScript.h"

namespace {

// Runs a creature that hunts the player or, in bomb mode, the bomb planter; the class-wide
// isBombPlanting picks the step each frame. In range it turns, runs and sends the nav agent after
// its target. A bite on the player, or the planter's health running out, hands over to the duel
// routine on CommonScript and deactivates this object. Animation, speed and sounds go through
// body_, and the scene scripts it needs are looked up and cached. The walk/idle cycle runs apart
// from this, as two methods that schedule each other.
constexpr float k_planter_drain = 0.01f;  // health per second per attacking chaser
constexpr float k_walk_speed = 0.7f;
// Indexes for set_mv_sound: the first sounds during a chase, the second while the creature walks
// its cycle or the player is out of range.
constexpr size_t k_chase_sound = 1;
constexpr size_t k_walk_sound = 2;

}  // namespace

bool AnimalsTurn::first_warning(Warning w) {
    return warned_.first(w);
}

// ---- creation
// --------------------------------------------------------------------------------------------------

void AnimalsTurn::awake() {
    // mainPlayer is shared by the whole class, so each new chaser renews it for the scene now
    // loaded; playerForDist is this chaser's own reference.
    CommonScript::mainPlayer = engine::find_with_tag("Player");
    playerForDist = CommonScript::mainPlayer;
    cmnObj = engine::find_object_of_type<CommonScript>();
    // The first chaser of a level starts it in the normal chase (the mode is class-wide and outlives the
    // scene). Without a CommonScript there is no telling one level from the next: every chaser resets.
    const engine::HandleId level = cmnObj ? cmnObj.id() : engine::HandleId{};
    // The first chaser of a level finds an id other than mode_level_, sets mode 0 and stores the
    // id. The second finds the two equal and leaves the mode alone, so a chaser created in
    // mid-level does not end a bomb mode already running.
    if (level == engine::HandleId{} || level != mode_level_) {
        isBombPlanting = 0;
        mode_level_ = level;
    }
    // Assigned whatever the registered fields held before, so a speed has to be changed after
    // awake to count.
    localSpeed = 4;
    relaxingConter = 1;
    // Copied once: a later change of damageRounds affects chasers created after it, not this one.
    passDamageRounds = damageRounds;
    if (!_me) _me = &object();

    body_.find(object(), "AnimalsTurn");
}

// ---- helpers
// ---------------------------------------------------------------------------------------------------

engine::Transform& AnimalsTurn::me() {
    // The body that moves and bites can be another object than the one carrying this component;
    // when _me is empty, the component's own transform stands in.
    return _me ? _me->transform() : transform();
}

void AnimalsTurn::turn_towards(engine::Vec3 target, float dt) {
    creatures::turn_yaw_towards(me(), target, dt);
}

CommonScript* AnimalsTurn::common() {
    // An empty reference is looked up again on each call, so a CommonScript that appears later is
    // still found. The result can be null, and callers have to check it.
    if (!cmnObj) cmnObj = engine::find_object_of_type<CommonScript>();
    if (!cmnObj && first_warning(warn_no_common))
        engine::log::warning(
            "AnimalsTurn on \"%s\": no CommonScript in the scene; sounds and the duel are skipped",
            object().name().c_str());
    return cmnObj.get();
}

Level4Script* AnimalsTurn::level4() {
    // No warning here: bomb_step treats a missing Level4Script like a missing planter and reports
    // both together.
    if (!level4_) level4_ = engine::find_object_of_type<Level4Script>();
    return level4_.get();
}

void AnimalsTurn::set_mv_sound(size_t index, bool on) {
    body_.set_mv_sound(common(), index, on);
}

void AnimalsTurn::set_camera_shake(bool on) {
    engine::SceneObject* cam = CommonScript::mainCam.get();
    if (auto* shake = cam ? cam->get_component<engine::CameraShake>() : nullptr) {
        shake->set_enabled(on);
    } else if (first_warning(warn_no_shake)) {
        engine::log::warning(
            "AnimalsTurn on \"%s\": no CameraShake on the main camera; the shake is not switched",
            object().name().c_str());
    }
}

// ---- the chase
// ---------------------------------------------------------------------------------------------------

void AnimalsTurn::update() {
    const float dt = engine::time().delta();
    // The mode is shared, so one assignment switches all chasers at once.
    if (isBombPlanting == 1) {
        bomb_step(dt);
    } else if (isBombPlanting == 0) {
        normal_step(dt);
    }
    // Any other mode: idle; the agent keeps its last destination and speed.
}

void AnimalsTurn::normal_step(float dt) {
    engine::SceneObject* player = playerForDist.get();
    if (!player) {
        if (first_warning(warn_no_player))
            engine::log::warning("AnimalsTurn on \"%s\": no player (tag \"Player\"); the chaser stands",
                                 object().name().c_str());
        return;
    }
    const engine::Vec3 target = player->transform().position();
    // Two distances are in play: activation is measured from this component's object, the bite
    // from me(), which may stand elsewhere.
    const float d = engine::distance(target, transform().position());
    const float r = static_cast<float>(ActivationDistance);

    if (d <= r) {
        const float a = engine::distance(me().position(), target);
        // Suppose attackDist is 2, ActivationDistance is 30 and both distances agree: a player at
        // 31 is left alone, at 30 or 10 is chased, and at exactly 2 is bitten.
        if (a > attackDist) {
            if (is_MV == 1) {
                set_mv_sound(k_chase_sound, true);
                set_mv_sound(k_walk_sound, false);
                set_camera_shake(true);
            }
            body_.set_nav_speed(localSpeed);
            body_.play_clip("Run");
            // Arms the out-of-range step at the end of this method. awake arms it too, so a chaser
            // that starts out of range passes through it once.
            relaxingConter = 1;
            body_.set_wanderer_enabled(true);
            if (engine::nav::NavMeshAgent* agent = body_.agent()) {
                // Switched on before it gets its destination, in case the agent was disabled until
                // now.
                agent->set_enabled(true);
                agent->set_destination(target);
            }
            turn_towards(target, dt);
        } else {
            if (is_MV == 1) {
                // Silenced here because the call below deactivates this object, after which its
                // own update no longer switches the sounds or the shake.
                if (CommonScript* c = common()) c->AllMVSoundsOFF();
                set_camera_shake(false);
            }
            CallZombieBiteAttackPause();
        }
    }

    // Runs once each time the player gets away, on the first frame out of range, then clears the
    // flag so the sounds are not switched again every frame. The agent gets no new destination or
    // speed here.
    if (d > r && relaxingConter == 1) {
        if (is_MV == 1) {
            set_mv_sound(k_chase_sound, false);
            set_mv_sound(k_walk_sound, true);
            set_camera_shake(false);
        }
        relaxingConter = 0;
    }
}

void AnimalsTurn::bomb_step(float dt) {
    Level4Script* l4 = level4();
    engine::SceneObject* planter = l4 ? l4->bombPlantingManL9.get() : nullptr;
    if (!planter) {
        if (first_warning(warn_no_planter))
            engine::log::warning(
                "AnimalsTurn on \"%s\": bomb mode without a Level4Script bomb planter; skipped",
                object().name().c_str());
        return;
    }
    const engine::Vec3 target = planter->transform().position();
    const float b = engine::distance(me().position(), target);

    // Strictly less, unlike the player's case: at exactly attackDist the chaser still runs.
    if (b < attackDist) {
        // Stops the chaser while it attacks; the other branch restores localSpeed if the planter
        // is out of reach again.
        body_.set_nav_speed(0);
        body_.play_clip("Attack");
        engine::Image* health = l4->bombPlantingManHealthL9.get();
        if (!health) {
            if (first_warning(warn_no_planter_health))
                engine::log::warning(
                    "AnimalsTurn on \"%s\": Level4Script has no bombPlantingManHealthL9; no drain",
                    object().name().c_str());
            return;
        }
        // Scaled by dt, so the drain does not depend on the frame rate. From a fill of 1, one
        // attacker needs about 100 seconds (1 / 0.01) and two need about 50.
        health->set_fill_amount(health->fill_amount() - k_planter_drain * dt);
        if (health->fill_amount() == 0) {
            // Mode 2 matches neither step in update, so the other chasers go idle and do not start
            // the duel again for the same planter.
            isBombPlanting = 2;
            l4->DisableZombieBiteButtons();
            CallZombieBiteAttackPause();
        }
    } else {
        // The wanderer is switched off so that it does not compete with the destination set next;
        // normal_step switches it back on.
        body_.set_wanderer_enabled(false);
        if (engine::nav::NavMeshAgent* agent = body_.agent()) agent->set_destination(target);
        turn_towards(target, dt);
        body_.set_nav_speed(localSpeed);
        body_.play_clip("Run");
    }
}

void AnimalsTurn::CallZombieBiteAttackPause() {
    // Reached from both modes and by name from the scene. Without a LevelScript or a CommonScript
    // the matching part is skipped, but the chaser is still deactivated at the end.
    if (LevelScript* ls = engine::find_object_of_type<LevelScript>()) {
        ls->HideAllDiscription();
    } else if (first_warning(warn_no_level_script)) {
        engine::log::warning("AnimalsTurn on \"%s\": no LevelScript in the scene; descriptions stay",
                             object().name().c_str());
    }
    // The duel is CommonScript's routine: it must outlive this chaser's object, deactivated just below.
    if (CommonScript* c = common()) c->start_routine(c->ZombieBiteAttackPause());
    object().set_active(false);
}

// ---- the walk/idle cycle
// -----------------------------------------------------------------------------------------

void AnimalsTurn::PlayingWalkAnim() {
    if (is_MV == 1) set_mv_sound(k_walk_sound, true);
    body_.start_walking(k_walk_speed);
    // Each half schedules the other, so one call keeps the cycle going: k_walk_seconds of walking,
    // then k_idle_seconds of idling. Nothing in these two methods ends it.
    invoke(&AnimalsTurn::PlayIdleAnim, CreatureBody::k_walk_seconds);
}

void AnimalsTurn::PlayIdleAnim() {
    if (is_MV == 1) set_mv_sound(k_walk_sound, false);
    body_.start_idling();
    invoke(&AnimalsTurn::PlayingWalkAnim, CreatureBody::k_idle_seconds);
}

// ---- hits
// ------------------------------------------------------------------------------------------------------

ChaserHit AnimalsTurn::take_hit() {
    // The count is tested before it is raised. If k_kill_count were 2 and the count started at 0,
    // the first two hits would knock the chaser down (0 to 1, 1 to 2) and the third would kill it.
    if (passDamageRounds >= k_kill_count) {
        // The count restarts from the menu's charContr and not from damageRounds, so a chaser used
        // again after a kill may take a different number of hits.
        passDamageRounds = MyMenuScript::charContr;
        return ChaserHit::killed;
    }
    passDamageRounds += 1;
    return ChaserHit::knocked_down;
}

// ---- registration
// ------------------------------------------------------------------------------------------------

void AnimalsTurn::reflect(engine::TypeBuilder<AnimalsTurn>& t) {
    // The static fields are registered by address and belong to the class: setting isBombPlanting
    // by name changes the mode for all chasers, whereas the others change this one.
    t.field("attackDist", &AnimalsTurn::attackDist)
        .field("_me", &AnimalsTurn::_me)
        .field("ActivationDistance", &AnimalsTurn::ActivationDistance)
        .field("is_MV", &AnimalsTurn::is_MV)
        .field("localSpeed", &AnimalsTurn::localSpeed)
        .field("relaxingConter", &AnimalsTurn::relaxingConter)
        .field("passDamageRounds", &AnimalsTurn::passDamageRounds)
        .field("playerForDist", &AnimalsTurn::playerForDist)
        .field("cmnObj", &AnimalsTurn::cmnObj)
        .method("CallZombieBiteAttackPause", &AnimalsTurn::CallZombieBiteAttackPause)
        .method("PlayingWalkAnim", &AnimalsTurn::PlayingWalkAnim)
        .method("PlayIdleAnim", &AnimalsTurn::PlayIdleAnim)
        .static_field("mvClonCntrolr", &mvClonCntrolr)
        .static_field("damageRounds", &damageRounds)
        .static_field("isBombPlanting", &isBombPlanting);
}
