// HandWithCamera: the hand group shown only while the camera it hangs from is on, and its set-up faults.
#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/render/Camera.h"
#include "game/player/HandWithCamera.h"
#include "tests/game/GameTestWorld.h"

namespace {

using engine::SceneObject;

// Hangs a hand object under a camera object, steps frames and compares the hand's own active flag
// with whether the camera component is enabled. One test switches the camera off and on; the other
// leaves out the camera or the hand and counts what was logged. The log is shared by the whole
// process, so each test starts with an emptied history.
class HandWithCameraTest : public game_test::GameTestWorld, public ::testing::Test {
  protected:
    HandWithCameraTest() { engine::log::clear_history(); }
    ~HandWithCameraTest() override { engine::log::set_quiet(was_quiet_); }

    // Initialised after the world base is built but before the constructor body, so the log is
    // already quiet when its history is cleared. Quiet lines still reach the history, which the
    // second test reads.
    bool was_quiet_ = engine::log::set_quiet(true);
};

TEST_F(HandWithCameraTest, TheHandFollowsItsCameraAndKeepsWhichItemIsHeld) {
    SceneObject* cam = engine.create_object("Main Camera");
    auto* camera = cam->add_component<engine::Camera>();
    SceneObject* hand = engine.create_object("Hand", cam);
    SceneObject* held = engine.create_object("Torch", hand);
    SceneObject* stowed = engine.create_object("Pistol", hand);
    // Put away by its own flag, so showing the hand again must switch only the hand and not its
    // children.
    stowed->set_active(false);
    cam->add_component<HandWithCamera>()->hand = hand;

    frames(1);
    EXPECT_TRUE(hand->active_self());
    camera->set_enabled(false);
    frames(1);
    EXPECT_FALSE(hand->active_self());
    EXPECT_FALSE(held->active_in_hierarchy());
    camera->set_enabled(true);
    frames(1);
    EXPECT_TRUE(hand->active_self());
    EXPECT_TRUE(held->active_self());
    EXPECT_FALSE(stowed->active_self()) << "the item put away stays away";
}

TEST_F(HandWithCameraTest, WithoutAHandOrACameraItSaysSoOnceAndSwitchesNothing) {
    SceneObject* lone = engine.create_object("No Camera Here");
    SceneObject* hand = engine.create_object("Hand", lone);
    // This object has a hand but no camera; the next has a camera but no hand. Each should be
    // reported for a different reason.
    lone->add_component<HandWithCamera>()->hand = hand;
    SceneObject* empty_handed = engine.create_object("Empty-Handed Camera");
    empty_handed->add_component<engine::Camera>();
    empty_handed->add_component<HandWithCamera>();
    // Three frames, so a component that complained on each one would log six lines instead of two.
    frames(3);
    EXPECT_TRUE(hand->active_self());
    int said = 0;
    for (const std::string& line : engine::log::recent())
        if (line.find("HandWithCamera") != std::string::npos) ++said;
    EXPECT_EQ(said, 2) << "once for each";
    EXPECT_TRUE(engine::log::contains("no Camera on this object"));
    EXPECT_TRUE(engine::log::contains("no hand object"));
}

}  // namespace
