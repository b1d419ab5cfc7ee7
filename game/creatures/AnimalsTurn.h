// The chase of every creature that bites: wanders until the player comes within its radius, runs at the
// player, and starts the zombie bite duel on reaching it. Holds the rule of what a weapon's hit does to it;
// in the bomb modes every chaser attacks the bomb planter or stands idle.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Transform.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/WarnOnce.h"
#include "game/creatures/CreatureBody.h"

class CommonScript;
class Level4Script;

// What a weapon's hit does to a chaser.
enum class ChaserHit { knocked_down, killed };

class AnimalsTurn : public engine::Component {
  public:
    // Hits already taken from which the next one kills.
    static constexpr int k_kill_count = 3;

    float attackDist = 10;
    engine::ObjectRef _me;  // the chaser's reference transform (its object); own object when left empty
    int ActivationDistance = 0;
    int is_MV = 0;
    float localSpeed = 4;
    int relaxingConter = 1;
    int passDamageRounds = 0;
    engine::ObjectRef playerForDist;
    engine::Ref<CommonScript> cmnObj;

    inline static int mvClonCntrolr = 0;
    inline static int damageRounds = 0;
    inline static int isBombPlanting = 0;

    void awake() override;   // creation
    void update() override;  // the chase step

    // A hit from any weapon, the player's or a companion's, by the hits taken so far (passDamageRounds):
    // below k_kill_count it knocks the chaser down and counts; from there it kills, and the count starts
    // again from the menu's item cursor. The shooter shows the outcome and removes or revives the chaser.
    ChaserHit take_hit();

    void CallZombieBiteAttackPause();
    void PlayingWalkAnim();
    void PlayIdleAnim();

    static void reflect(engine::TypeBuilder<AnimalsTurn>& t);

  private:
    enum Warning : unsigned {
        warn_no_player = 1u << 0,
        warn_no_common = 1u << 1,
        warn_no_planter = 1u << 5,
        warn_no_planter_health = 1u << 6,
        warn_no_shake = 1u << 8,
        warn_no_level_script = 1u << 9,
    };
    bool first_warning(Warning w);

    void normal_step(float dt);
    void bomb_step(float dt);
    engine::Transform& me();
    // Turns `_me` towards `target` (spherical interpolation by frame time × 9), keeping only its yaw.
    void turn_towards(engine::Vec3 target, float dt);
    void set_mv_sound(size_t index, bool on);
    void set_camera_shake(bool on);
    CommonScript* common();
    Level4Script* level4();

    CreatureBody body_;
    engine::Ref<Level4Script> level4_;
    // The level (its CommonScript) whose chasers last reset the bomb mode: a chaser made later in the same
    // level, a respawned zombie, joins the mode instead of calling the defence off for every chaser.
    inline static engine::HandleId mode_level_;
    engine::WarnOncePerKey<Warning> warned_;
};
