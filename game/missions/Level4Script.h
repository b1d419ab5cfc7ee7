// The story levels' scripted events: the trigger the player walks into (a dark interlude with a sound cue
// that leads to the next task, a light-up that ends level 8, or level 10's car drive), the timed zombie
// attack, and level 10's bomb planting, its defence behind the progress bar and the final portal scene.
#pragma once

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/TypeRegistry.h"
#include "engine/ui/Widgets.h"
#include "game/state/SceneRefs.h"

class CommonScript;
class L10_CarScript;
class LevelScript;
class MyGamePlay;
class SoundAmbiensecScript;

class Level4Script : public engine::Component {
  public:
    engine::ObjectRef l7ZombAttckr;  // may be left empty
    engine::ObjectRef portalViewDemoL9;
    engine::ObjectRef discBoxChildL9;
    engine::ObjectRef portalL9;
    engine::ObjectRef portalViewStartL9;
    engine::ObjectRef PortalDestructionViewL9;
    engine::ObjectRef bombPlantingParent;
    engine::ObjectRef bombPlantingManL9;
    std::vector<engine::ObjectRef> zombiesL7;
    engine::Ref<engine::Image> progressBarL9;
    engine::Ref<engine::Image> progressBarL9Uppr;
    engine::Ref<engine::Image> bombPlantingManHealthL9;

    // 1 while the zombie-attack timer runs.
    inline static int zombAtckrConter;
    // 1 while the defence's progress bar fills.
    inline static int progressBarConter;

    void start() override;  // level start
    void update() override;
    void on_trigger_enter(engine::Collider& other) override;

    void WeaponPurchasedOrNot();
    void Dialip();
    void FadeOutSingle();
    void DriveCarScene();
    void CarAccident();
    // Disables the image, the button and the child image of the stab button and the image of the stab text,
    // so the stab button cannot be pressed in the duel that follows.
    void DisableZombieBiteButtons();
    void EnableZombiesForL8();
    void CallBombPlanting();
    engine::Routine BombPlanting();
    engine::Routine CallLevel7Failed();
    engine::Routine FinalSceneStart();
    engine::Routine FinalScene();
    engine::Routine DeactivatePlayerStuff();

    static void reflect(engine::TypeBuilder<Level4Script>& t);

  private:
    CommonScript* common();
    LevelScript* level();
    MyGamePlay* gameplay();
    void set_common_audio(size_t index, bool on);
    void set_stab_controls_enabled(bool on);
    void select_screen(int n);
    void step_progress_bar(float dt);

    float zombAtckrTime = 0;
    engine::Ref<MyGamePlay> mygply;
    engine::Ref<CommonScript> common_;
    engine::Ref<LevelScript> level_;
    engine::Ref<L10_CarScript> car_;
    engine::Ref<SoundAmbiensecScript> ambience_;
    float bar_ = 0;           // the bar's progress, also when the scene gave no image for it
    bool triggered_ = false;  // the trigger event ran (also when its volume could not be switched off)
    SceneRefs refs_{*this};
};
