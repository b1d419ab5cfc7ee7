// The level's toolbox: shared references (player, camera, monster, enemies, respawn points, shared sounds)
// and the services several components need: fades, the monster's sounds, zombie respawn waves, the zombie
// bite duel and the another-attempt restore.
#pragma once

#include <string>
#include <vector>

#include "engine/audio/SoundSource.h"
#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/WarnOnce.h"

class FadeManager;
class MyGamePlay;

class CommonScript : public engine::Component {
  public:
    engine::Ref<FadeManager> fdManager;  // found at level start
    std::vector<engine::ObjectRef> bulletsUpperImgs;
    std::vector<engine::ObjectRef> zombieRespawnPoints;
    std::vector<engine::Ref<engine::SoundSource>> mvSounds;      // 1 chase, 2 walking
    std::vector<engine::Ref<engine::SoundSource>> commonAudios;  // shared sounds 0-13
    engine::ObjectRef main_MV;
    engine::ObjectRef mv_RespawnPoint;
    engine::ObjectRef player_RespawnPoint;
    engine::ObjectRef MV_Clone;
    engine::ObjectRef enemies;
    engine::ObjectRef camCollections;
    engine::TemplateRef zombieBiteAttck;
    engine::TemplateRef zombieRespawn;
    engine::ObjectRef getInfoZombieBiteAttck;  // the latest duel copy
    int whenToRespnZom = 2;
    int lvl8ZombieLenght = 0;
    engine::Ref<MyGamePlay> mygps;  // found at level start
    engine::ObjectRef rainStorm, femceDoor, fenceLock, l3FinalCam, Lights, heightFogObj1, heightFogObj2;
    engine::ObjectRef torch7DeadOrig, torch7Dead, torch6Dead;

    // Taps on the stab button that win the bite duel.
    static constexpr int k_taps_to_win = 6;

    inline static engine::ObjectRef mainPlayer;
    inline static engine::ObjectRef mainCam;
    inline static int tabTabCounter = 0;
    inline static int inerCheck = 1;
    inline static int isPlayerAttack = 0;
    inline static int bullCounter = 12;
    inline static int zomRespawnCounter = 0;
    inline static std::vector<engine::ObjectRef> enemy;

    void awake() override;   // finds the fader and MyGamePlay early: other level starts call the fades
    void start() override;   // level start
    void update() override;  // the zombie list

    void CommonPlay();
    void CommonLevelComplete();
    void NextLevelScene(int lvlContr);
    void GetOneMoreAttempt();
    void EnableEnemies();
    void FadeIn_Single();
    void FadeOut_Single();
    void FadeInOut();
    void FadeImageOFF();
    void AllMVSoundsOFF();
    void AllMVSoundsON();
    engine::Routine ZombieBiteAttackPause();
    void CallZombieBiteAction();
    void ResetPlayer();
    engine::Routine PlayerIsReset();
    // Counts a removal; every whenToRespnZom removals two zombies respawn; the count reaching 12 completes
    // the level, once.
    void RespawnZombie();
    // Takes every live zombie (CommonScript.enemy) out of play, as a lost duel and the monster's kill do.
    // The another-attempt restore brings back the ones taken: activating the enemies' parent alone would
    // not, as each of them was switched off itself.
    void take_enemies_away();

    static void reflect(engine::TypeBuilder<CommonScript>& t);

  private:
    // Set-up faults that would otherwise be logged on every call; each is logged once per component.
    enum Warning : unsigned {
        warn_no_gameplay = 1u << 0,
        warn_no_fader = 1u << 1,
        warn_no_camera = 1u << 2,
        warn_no_camera_component = 1u << 3,
        warn_no_level_script = 1u << 4,
        warn_no_duel_template = 1u << 5,
        warn_no_shake = 1u << 7,
    };
    // True the first time `w` is raised on this component.
    bool first_warning(Warning w);
    MyGamePlay* gameplay();
    // Entry `index` of commonAudios, or null (logged once) when the list is too short or the entry empty.
    engine::SoundSource* common_audio(size_t index);
    // Switches the Camera component of `cam`.
    void set_camera_enabled(engine::SceneObject* cam, bool on);
    // A copy of zombieBiteAttck at the main camera's pose, stored in getInfoZombieBiteAttck.
    void place_duel_copy();
    void set_stab_controls_active(bool on);

    engine::WarnOncePerKey<Warning> warned_;
    engine::WarnOncePerKey<size_t> warned_audio_;  // commonAudios entries found missing
    std::vector<engine::ObjectRef> taken_away_;    // zombies out of play until another attempt
    bool completed_by_count_ = false;              // the removal count has completed the level
};
