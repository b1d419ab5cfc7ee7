// The helicopter opening of a level: about 100 s of delayed-call steps switching cameras, clips and sounds
// (the flight and search, the monster's attack, the crash in the red-lit cabin, the sky shot of the wreck,
// the zombies coming) before control passes to the player. Every frame it keeps the cameras aimed and the
// rotor turning.
#pragma once

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/TypeRegistry.h"
#include "game/state/SceneRefs.h"

class CommonScript;
class FadeManager;
class MyGamePlay;

class HeliCopterScene : public engine::Component {
  public:
    engine::ObjectRef chopper;
    engine::ObjectRef chopperDestroyed;
    engine::ObjectRef choperBlades;
    engine::ObjectRef heliCam1;
    engine::ObjectRef heliCam2;
    engine::ObjectRef redLight;
    engine::ObjectRef skyCam;
    engine::ObjectRef zombiesComingStuff;
    engine::ObjectRef zombiesComingCam;
    engine::ObjectRef zombieLookPoint;
    engine::ObjectRef mv_ChopAtck;
    engine::ObjectRef ambienceSounds;
    engine::ObjectRef MV_JuxtIdle;
    std::vector<engine::ObjectRef> fogHeightsL5_Only;

    // 1 while the first camera shots track the helicopter, 2 during the sky shot, else 0.
    inline static int choperConter;
    // 1 while the zombies-coming camera tracks its look point.
    inline static int zombieLookCounter;

    // Hides the play panel for the cutscene: the scene lists this component after MyGamePlay, whose own
    // level start opens on the objective screen.
    void start() override;
    void update() override;

    void CallScene2();
    void Scene2();
    void CallScene3();
    void Scene3();
    void EnableMV();
    void MV_ChpperAttack();
    void Scene4();
    void Scene5();
    void SkyScene6();
    void CallPlayGame();
    void ZombieComingAnimation();
    void FadeInOutToPlayGame();
    void PlayGame();
    void BlastSound();

    static void reflect(engine::TypeBuilder<HeliCopterScene>& t);

  private:
    CommonScript* common();
    MyGamePlay* gameplay();
    FadeManager* fader();
    void set_common_audio(size_t index, bool on);
    void play(const engine::ObjectRef& ref, const char* field, const char* clip);
    // Turns `who` to face `target` when both are set.
    void aim(const engine::ObjectRef& who, const char* who_field, const engine::ObjectRef& target,
             const char* target_field);

    engine::Ref<CommonScript> common_;
    engine::Ref<MyGamePlay> gameplay_;
    SceneRefs refs_{*this};
};
