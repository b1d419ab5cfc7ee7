// The monster's eating scene: its camera circles the player's figure while the eating clip plays, then the
// screen goes black and the mission-failed screen starts its countdown.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/WarnOnce.h"

class MyGamePlay;

class MV_EatingPlayer : public engine::Component {
  public:
    engine::ObjectRef eatCamView;    // the eating scene's camera
    engine::ObjectRef eatingPlayer;  // the player's figure inside the eating scene

    void start() override;
    void update() override;

    void BlackScreen();
    void MissionFailed();

    // The mission-failed screen with its countdown and the failed-state sound; `gp` may be null (logged).
    static void show_mission_failed(MyGamePlay* gp);

    static void reflect(engine::TypeBuilder<MV_EatingPlayer>& t);

  private:
    engine::WarnOnce warned_camera_;
};
