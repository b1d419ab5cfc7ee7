// The player's input, follow camera and body on a small fixture scene: ground, a wall, the player with its
// sounds, a camera and the touch controls, stepped at 60 frames a second through the real services.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/audio/SoundSource.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/data/SceneData.h"
#include "engine/physics/RigidBody.h"
#include "engine/runtime/ServiceSet.h"
#include "engine/ui/UiInput.h"
#include "game/GameTypes.h"
#include "game/menu/SelectionDemoScript.h"
#include "game/player/Controller.h"
#include "game/player/MyPlayer.h"
#include "tests/game/GameTestWorld.h"

namespace {

using engine::Vec3;

// Drives the player through the stick, drags, axes or direct calls, steps frames, then reads the
// outcome at several stages: the controller's view angles, the input record on the player, the
// rigid body's velocity and the camera's place. The scene is loaded afresh for each test, but the
// demo mode, the input gate and the log's quiet setting are global, so the constructor and
// destructor put them back. A stick position holds until it is set again, while a drag counts for
// one frame.
class PlayerTest : public ::testing::Test, protected game_test::GameTestWorld {
  protected:
    PlayerTest() {
        engine::log::set_quiet(true);
        // Cleared before the scene loads, because a demo mode left on would keep the body from
        // walking.
        SelectionDemoScript::isWeaponDemo = 0;
        const bool loaded = engine.load_scene_now(
            {-1, "Player Fixture", std::string(MORVANE_TEST_DIR) + "/game/player/player_fixture.json"});
        EXPECT_TRUE(loaded);
        controller = engine.find_object_of_type<Controller>();
        player = engine.find_object_of_type<MyPlayer>();
        EXPECT_TRUE(controller && player);
        body = player->object().get_component<engine::RigidBody>();
        steps = engine.find_by_name_any("Footsteps")->get_component<engine::SoundSource>();
        breath = engine.find_by_name_any("Breathing")->get_component<engine::SoundSource>();
        camera = engine.find_by_name_any("Main Camera");
        frames(30);  // settle on the ground
    }
    // Runs even when a test stops at a failed assertion, so a closed gate or a demo mode can't
    // leak into the next test.
    ~PlayerTest() override {
        SelectionDemoScript::isWeaponDemo = 0;
        Controller::camBoundFromContrlor = 1;
        engine::log::set_quiet(false);
    }

    // A failed ASSERT here leaves only this helper; the calling test goes on.
    void stick(float x, float y) {
        std::string why;
        ASSERT_TRUE(services.input().set_stick({x, y}, why)) << why;
    }
    void drag(float x, float y) {
        std::string why;
        ASSERT_TRUE(services.input().drag({x, y}, why)) << why;
    }
    // Leaves out the vertical part, so falling or jumping doesn't count as speed.
    float ground_speed() const {
        const Vec3 v = body->velocity();
        return std::hypot(v.x, v.z);
    }

    Controller* controller = nullptr;
    MyPlayer* player = nullptr;
    engine::RigidBody* body = nullptr;
    engine::SoundSource* steps = nullptr;
    engine::SoundSource* breath = nullptr;
    engine::SceneObject* camera = nullptr;
};

TEST_F(PlayerTest, DragTurnsTheViewAndPitchStopsAtEightyEight) {
    drag(100, 0);
    frames(1);
    // 100 * 5 / 60 is about 8.33 degrees of yaw.
    EXPECT_NEAR(controller->inputRotationX, 100 * 5 / 60.0f, 1e-3f)
        << "one frame of 100 px at 60 frames a second";
    frames(2);
    EXPECT_NEAR(controller->inputRotationX, 100 * 5 / 60.0f, 1e-3f) << "a drag lasts its frame only";

    // Pitch runs against the drag: a large negative y ends at 88, looking down, and a large
    // positive one at -88. Either drag would overshoot by thousands of degrees without the limit.
    const struct {
        float drag_y;
        float pitch;
    } cases[] = {{-100000, 88}, {100000, -88}};
    for (const auto& c : cases) {
        drag(0, c.drag_y);
        frames(2);
        EXPECT_FLOAT_EQ(controller->inputRotationY, c.pitch);
    }
}

// The same finger movement turns the view as far whatever the frame rate, in one frame or spread over many.
TEST_F(PlayerTest, ADragTurnsAsFarAtEveryFrameRate) {
    for (const int fps : {30, 60, 120, 240}) {
        SCOPED_TRACE(std::to_string(fps) + " frames a second");
        const float dt = 1.0f / static_cast<float>(fps);
        // The same controller serves all four rates, so the yaw starts again from zero.
        controller->inputRotationX = 0;
        drag(120, 0);
        frames(1, dt);
        EXPECT_NEAR(controller->inputRotationX, 10, 1e-3f);
        // 1200 px shared over a tenth of a second adds 100 degrees to the 10 already turned: 3
        // frames of 400 px at 30 frames a second, 24 frames of 50 px at 240. All four rates divide
        // evenly by 10, so no pixels are lost.
        for (int i = 0; i < fps / 10; ++i) {
            drag(1200.0f / static_cast<float>(fps / 10), 0);
            frames(1, dt);
        }
        EXPECT_NEAR(controller->inputRotationX, 110, 1e-2f);
    }
}

TEST_F(PlayerTest, StickMovesRelativeToTheViewAndTheBodyFacesIt) {
    // With the view turned 90 degrees, a forward push of (0, 1) becomes world +x, so runX is 1 and
    // runZ is 0.
    controller->inputRotationX = 90;
    stick(0, 1);
    frames(2);
    EXPECT_NEAR(player->_Input.runX, 1, 1e-4f);
    EXPECT_NEAR(player->_Input.runZ, 0, 1e-4f);
    EXPECT_NEAR(player->object().transform().euler_angles().y, 90, 0.01f);
    EXPECT_GT(body->velocity().x, 3.9f);
}

TEST_F(PlayerTest, CameraSitsAtThePivotOfEachModeAndIgnoresOtherModes) {
    const Vec3 base = player->object().transform().position();
    frames(1);
    EXPECT_LT(engine::distance(camera->transform().position(), base + Vec3{0, 2, 0.3f}), 1e-3f);

    controller->Onclick_Character_Mode(3);
    controller->inputRotationY = 30;  // looking down
    frames(1);
    const Vec3 at = player->object().transform().position();
    // At 30 degrees the offset from the player is 3 + 2.5 up and about 4.33 back. Yaw is still
    // zero, so back is plain -z.
    const float rad = 30 * 3.14159265f / 180;
    EXPECT_LT(engine::distance(camera->transform().position(),
                               at + Vec3{0, 3 + 5 * std::sin(rad), -5 * std::cos(rad)}),
              1e-3f)
        << "pulled 5 back along the view, rising as the view goes down";

    // Unknown modes must leave mode 3's pivot and distance as they were, not fall back to a
    // default.
    for (int ignored : {0, 4, -1}) {
        controller->Onclick_Character_Mode(ignored);
        EXPECT_EQ(controller->cameraPivot, (Vec3{0, 3, 0}));
        EXPECT_FLOAT_EQ(controller->cameraDistance, 5);
    }
    controller->Onclick_Character_Mode(2);
    EXPECT_EQ(controller->cameraPivot, (Vec3{0.77f, 2.85f, 0}));
    EXPECT_FLOAT_EQ(controller->cameraDistance, 1.35f);
}

TEST_F(PlayerTest, ClosedGateKeepsTheLastInputRecord) {
    stick(0, 1);
    frames(2);
    Controller::camBoundFromContrlor = 0;
    // A sideways push while the gate is closed; had it been recorded, runX would become 1 and runZ
    // 0.
    stick(1, 0);
    frames(3);
    EXPECT_NEAR(player->_Input.runZ, 1, 1e-4f);
    EXPECT_NEAR(player->_Input.runX, 0, 1e-4f);
    EXPECT_GT(body->velocity().z, 3.9f) << "the body keeps acting on the last record";
}

TEST_F(PlayerTest, DiagonalInputIsNoFasterAndRunningStartsOneStepLate) {
    // Two full axes make a vector about 1.41 long, which would walk at about 5.66 if it weren't
    // limited.
    services.input().set_axis("Vertical", 1);
    services.input().set_axis("Horizontal", 1);
    frames(3);
    EXPECT_NEAR(ground_speed(), 4, 1e-3f) << "length limited to 1 before the walking speed";

    // One physics step a frame from here, so each frame shows one step's velocity.
    player->PointerUp();
    frames(1, 0.02f);
    EXPECT_NEAR(ground_speed(), 4, 1e-3f) << "the first step after the switch still walks";
    frames(1, 0.02f);
    EXPECT_NEAR(ground_speed(), 8.5f, 1e-3f);
    EXPECT_FLOAT_EQ(MyPlayer::speed, 8.5f);
    EXPECT_FLOAT_EQ(steps->pitch, 1.8f);
    // Measured from here because the sound may already have risen during the running steps above;
    // ten more steps add 10 * 0.001.
    const float before = breath->volume();
    frames(10, 0.02f);
    EXPECT_NEAR(breath->volume() - before, 0.01f, 1e-4f) << "the exertion sound rises 0.001 a step";

    // PointerUp starts the run and PointerDown ends it, with the same lag of one step in both
    // directions.
    player->PointerDown();
    frames(1, 0.02f);
    EXPECT_NEAR(ground_speed(), 8.5f, 1e-3f);
    frames(1, 0.02f);
    EXPECT_NEAR(ground_speed(), 4, 1e-3f);
    EXPECT_FLOAT_EQ(steps->pitch, 1);
}

TEST_F(PlayerTest, FootstepsPlayOnlyWhileTheBodyMoves) {
    frames(5);
    EXPECT_FALSE(steps->enabled()) << "velocity " << body->velocity().x << " " << body->velocity().y << " "
                                   << body->velocity().z << " y "
                                   << player->object().transform().position().y;
    stick(0, 1);
    frames(5);
    EXPECT_TRUE(steps->enabled());
    EXPECT_TRUE(steps->is_playing());
    // The stick has to be centred explicitly, or the walk would go on.
    stick(0, 0);
    frames(5);
    EXPECT_FALSE(steps->enabled()) << "velocity " << body->velocity().x << " " << body->velocity().y << " "
                                   << body->velocity().z << " run " << player->_Input.runZ;
}

TEST_F(PlayerTest, DemoModesTurnTheBodyButDoNotMoveIt) {
    SelectionDemoScript::isWeaponDemo = 1;
    // The angle is read back in the range 0 to 360, so -45 shows as 315.
    controller->inputRotationX = -45;
    const Vec3 start = player->object().transform().position();
    stick(0, 1);
    // A full second, in which an ordinary walk would cover about 4 units.
    frames(60);
    EXPECT_LT(engine::distance(player->object().transform().position(), start), 0.05f);
    EXPECT_NEAR(player->object().transform().euler_angles().y, 315, 0.01f);
}

TEST_F(PlayerTest, JumpsOnlyFromTheGroundAtExactlySevenKeepingTheGroundSpeed) {
    stick(0, 1);
    frames(10);
    player->Jumping();
    // Read before any frame is stepped, so gravity hasn't yet taken anything off the 7.
    EXPECT_FLOAT_EQ(body->velocity().y, 7);
    EXPECT_NEAR(ground_speed(), 4, 1e-3f);
    frames(12);  // well above the ground now
    // Gravity has changed the speed by now, so a refused jump is checked against this value; an
    // accepted one would set it back to 7.
    const float vy = body->velocity().y;
    player->Jumping();
    EXPECT_FLOAT_EQ(body->velocity().y, vy) << "no jump in the air";
}

TEST_F(PlayerTest, AWallStopsTheWalk) {
    stick(0, 1);
    // Four seconds at walking speed is about 16 units, enough to pass the wall if nothing stopped
    // the body. The upper bound comes to 11.15, and the lower one shows that the player did walk
    // up to the wall.
    frames(240);
    EXPECT_LT(player->object().transform().position().z, 12 - 0.5f - 0.35f);
    EXPECT_GT(player->object().transform().position().z, 9);
}

}  // namespace
