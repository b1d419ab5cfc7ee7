// The player's body: every physics step it turns the input record into a ground velocity at walking or
// running pace, faces the camera's horizontal view direction, and matches the sounds and the idle clips of
// the items in hand to the pace. Jumping and the run/walk pointer handlers are bound to on-screen controls.
#pragma once

#include <vector>

#include "engine/audio/SoundSource.h"
#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Math.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/WarnOnce.h"
#include "engine/physics/RigidBody.h"
#include "engine/ui/Widgets.h"

class MyPlayer : public engine::Component {
  public:
    // The input record the follow camera writes every frame (a copy, not shared).
    struct InputStr {
        float lookX = 0;
        float lookZ = 0;
        float runX = 0;
        float runZ = 0;
        bool jumpBool = false;
    };

    InputStr _Input;
    // 0: movement sound (plays while the body moves); 1: exertion sound (fades in while running).
    std::vector<engine::Ref<engine::SoundSource>> audioSrcs;
    engine::Ref<engine::Image> playerHealth;
    engine::Ref<engine::Image> damageIndicator;
    engine::Quat lookRotation;

    inline static float speed = 4;
    inline static float jumpForce = 7;
    inline static int runContr = 0;
    inline static int camBoundFromMyPlayer = 1;
    inline static int seconBoundCamMyPlayer = 1;
    inline static engine::Ref<engine::RigidBody> _rigidBody;

    void awake() override;
    void fixed_update() override;

    void Jumping();
    void PointerUp();    // run
    void PointerDown();  // walk

    static void reflect(engine::TypeBuilder<MyPlayer>& t);

  private:
    void set_idle_speed(float clip_speed);
    engine::WarnOnce warned_sounds_;
    engine::WarnOnce warned_models_;
};
