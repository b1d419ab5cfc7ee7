/*
 * Each update turns drag into yaw and pitch, builds horizontal forward and right vectors from the
 * yaw, and writes move and look directions into the player's _Input, which MyPlayer reads in its
 * physics step. The camera is placed from the same angles, so body and view agree. awake must have
 * found the stick, drag area and player first; the button and camera are optional.
 * Onclick_Character_Mode only changes the pivot and distance, which the next update applies.
 */
#include "game/player/Controller.h"

#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/ui/InputAxes.h"
#include "game/player/MyPlayer.h"

using engine::Quat;
using engine::Vec3;

namespace {
constexpr float k_drag_frame_time = 1.0f / 60.0f;
}  // namespace

// The two flags are static, so a value left by an earlier controller is put back to 1 here. The
// yaw and pitch are not reset.
void Controller::awake() {
    camBoundFromContrlor = 1;
    seconBoundCamContrlor = 1;
    rotatioSpeed = 5;
    cameraPivot = {0, 2, 0.3f};
    cameraDistance = 0;
    engine::Engine& world = engine::world();
    _JoyStick = world.find_object_of_type<engine::Joystick>();
    _Button = world.find_object_of_type<engine::HoldButton>();
    _TouchFieled = world.find_object_of_type<engine::TouchField>();
    _Player = world.find_object_of_type<MyPlayer>();
}

void Controller::update() {
    // Returning here leaves _Input at the last values written; MyPlayer has its own pair of flags
    // to stop the body.
    if (camBoundFromContrlor != 1 || seconBoundCamContrlor != 1) return;
    engine::Joystick* stick = _JoyStick.get();
    engine::TouchField* field = _TouchFieled.get();
    MyPlayer* player = _Player.get();
    if (!stick || !field || !player) {
        if (warned_.first())
            engine::log::error(
                "Controller on \"%s\": the scene needs a joystick, a drag area and a MyPlayer; "
                "the player cannot steer",
                object().name().c_str());
        return;
    }

    // The drag is already a distance (pixels moved this frame): scaling it by this frame's length would
    // make the same finger movement turn half as far at 120 frames a second as at 60. The gain is the one
    // rotatioSpeed gives at 60 frames a second, in game time, so slow motion still slows the look.
    const float drag_time = k_drag_frame_time * engine::time().scale();
    const engine::Vec2 d = field->drag();
    // fmod keeps the sign of the sum, so -350 with a further -20 becomes -10, the same heading as
    // -370. At the default gain and normal time, a 12-pixel drag turns 12 * 5 / 60 = 1 degree.
    inputRotationX = std::fmod(inputRotationX + d.x * rotatioSpeed * drag_time, 360.0f);
    // Stopping short of 90 keeps the view from going parallel to the up vector that look_rotation
    // needs, and leaves a horizontal part for MyPlayer to face along.
    inputRotationY = std::clamp(inputRotationY - d.y * rotatioSpeed * drag_time, -88.0f, 88.0f);

    const Quat yaw = Quat::angle_axis(inputRotationX, Vec3::up());
    const Vec3 forward = yaw * Vec3::forward();
    const Vec3 right = Quat::angle_axis(inputRotationX + 90, Vec3::up()) * Vec3::forward();

    const engine::Vec2 s = stick->deflection();
    // Axis and stick add up, so both at full give 2; MyPlayer limits the combined vector to length
    // 1.
    const float v = engine::input::axis("Vertical") + s.y;
    const float h = engine::input::axis("Horizontal") + s.x;

    const Vec3 look = Quat::angle_axis(inputRotationY, right) * forward;

    MyPlayer::InputStr& in = player->_Input;
    in.runX = forward.x * v + right.x * h;
    in.runZ = forward.z * v + right.z * h;
    in.lookX = look.x;
    in.lookZ = look.z;
    in.jumpBool = _Button ? _Button->held() : false;

    if (engine::SceneObject* cam = _camera.get()) {
        // Only the yaw turns the pivot, so looking up or down swings the camera around a fixed
        // point. With preset 3 and a pitch of 30, look.y is -0.5 and the camera sits 3 + 5 * 0.5 =
        // 5.5 above the body's origin.
        cam->transform().set_position(yaw * cameraPivot + transform().position() - look * cameraDistance);
        cam->transform().set_rotation(Quat::look_rotation(look, Vec3::up()));
    }
}

void Controller::Onclick_Character_Mode(int modeVal) {
    switch (modeVal) {
        case 1:
            cameraPivot = {0, 2, 0.3f};
            cameraDistance = 0;
            break;
        case 2:
            cameraPivot = {0.77f, 2.85f, 0};
            cameraDistance = 1.35f;
            break;
        case 3:
            cameraPivot = {0, 3, 0};
            cameraDistance = 5;
            break;
        default:
            break;
    }
}

void Controller::reflect(engine::TypeBuilder<Controller>& t) {
    t.field("_camera", &Controller::_camera)
        .field("cameraPivot", &Controller::cameraPivot)
        .field("cameraDistance", &Controller::cameraDistance)
        .field("rotatioSpeed", &Controller::rotatioSpeed)
        .field("inputRotationX", &Controller::inputRotationX)
        .field("inputRotationY", &Controller::inputRotationY)
        .method("Onclick_Character_Mode", &Controller::Onclick_Character_Mode)
        .static_field("camBoundFromContrlor", &camBoundFromContrlor)
        .static_field("seconBoundCamContrlor", &seconBoundCamContrlor);
}
