// Turns the on-screen stick and the drag area into the player's move and look vectors, and places the
// follow camera at a pivot of the body, pulled back along the view direction.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Math.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/WarnOnce.h"
#include "engine/ui/HoldButton.h"
#include "engine/ui/Joystick.h"
#include "engine/ui/TouchField.h"

class MyPlayer;

class Controller : public engine::Component {
  public:
    engine::ObjectRef _camera;
    engine::Ref<engine::Joystick> _JoyStick;
    engine::Ref<engine::HoldButton> _Button;
    engine::Ref<engine::TouchField> _TouchFieled;
    engine::Ref<MyPlayer> _Player;

    engine::Vec3 cameraPivot{0, 2, 0.3f};
    float cameraDistance = 0;
    float rotatioSpeed = 5;
    float inputRotationX = 0;  // yaw, degrees, kept in (-360, 360)
    float inputRotationY = 0;  // pitch, degrees, [-88, 88]; positive looks down

    // Both must be 1 for the player to steer and the follow camera to run.
    inline static int camBoundFromContrlor = 1;
    inline static int seconBoundCamContrlor = 1;

    void awake() override;
    void update() override;

    // Camera presets 1 (eye height), 2 (over the shoulder) and 3 (behind and above); other values are
    // ignored.
    void Onclick_Character_Mode(int modeVal);

    static void reflect(engine::TypeBuilder<Controller>& t);

  private:
    engine::WarnOnce warned_;
};
