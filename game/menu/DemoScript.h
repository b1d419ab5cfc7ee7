// The intro scene ("Initial Play Scene"): a slow camera move, the player character getting up and walking
// off with its patrol, a fade and a change of camera, as a chain of delayed calls; the crowd sequence that
// follows is the patrol walkers'. The skip button, or the end of that sequence, fades to black and loads the
// stored level three seconds later.
#pragma once

#include <vector>

#include "engine/anim/AnimationPlayer.h"
#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/TypeRegistry.h"
#include "game/state/SceneRefs.h"

class CommonScript;

class DemoScript : public engine::Component {
  public:
    // 0 first camera ("FirstMove"), 1 second camera, 2 the sound fade ("Volum down"), 11 "Idle", 14 shown
    // while the demo runs; the patrol walkers use the others.
    std::vector<engine::ObjectRef> demoCam;
    std::vector<engine::ObjectRef> crowd;
    engine::Ref<engine::AnimationPlayer> playerDemo;  // "Sit To Stand", and a disabled PatrolBehavior

    void start() override;

    void FadeInOutFunc();
    void Stand();
    void Walk();
    void FadeIOt();
    void CamSwitches();
    void Skip();
    void LetsPlay();

    static void reflect(engine::TypeBuilder<DemoScript>& t);

  private:
    // Where the advertising controller's interstitial goes once it exists; the ending never waits for it.
    void show_interstitial();
    CommonScript* common();
    engine::AnimationPlayer* cam_anim(size_t index);

    engine::Ref<CommonScript> cmnScpt;
    SceneRefs refs_{*this};
};
