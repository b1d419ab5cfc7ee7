// Level 2 as a player meets it: the pickup sound, the spent-torch parts, the Play control, where the first
// pickup lies, the duel's tap count, the controls shown only in play, the hand out of the duel's view, the
// body's gait and the look ray in every view. Plays the real scene at 60 frames a second.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/anim/AnimationPlayer.h"
#include "engine/audio/SoundSource.h"
#include "engine/core/Log.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/Light.h"
#include "engine/ui/UiInput.h"
#include "engine/ui/Widgets.h"
#include "game/level/CommonScript.h"
#include "game/level/MyGamePlay.h"
#include "game/missions/LevelScript.h"
#include "game/player/Controller.h"
#include "game/state/ProgressKeys.h"
#include "tests/game/GameTestWorld.h"

namespace {

using engine::SceneObject;
using engine::Vec3;

const std::string k_data = MORVANE_DATA_DIR;

class Level02Wiring : public game_test::GameTestWorld, public ::testing::Test {
  protected:
    Level02Wiring() {
        EXPECT_TRUE(library.load_templates(k_data + "/scenes/templates").empty());
        load(4);
    }
    // (Re)loads the level with `torch` as the chosen torch.
    void load(int torch) {
        store.write(keys::Torches, torch);
        EXPECT_TRUE(engine.load_scene_now({2, "Level 2", k_data + "/scenes/level02.json"}));
        common = engine.find_object_of_type<CommonScript>();
        level = engine.find_object_of_type<LevelScript>();
        gameplay = engine.find_object_of_type<MyGamePlay>();
        EXPECT_TRUE(common && level && gameplay);
    }
    ~Level02Wiring() override { engine::log::set_quiet(was_quiet_); }

    SceneObject* obj(const char* name) const {
        SceneObject* o = engine.find_by_name_any(name);
        EXPECT_TRUE(o) << name;
        return o;
    }
    void tap(const char* name) {
        std::string why;
        EXPECT_TRUE(services.input().tap(*obj(name), why)) << name << ": " << why;
        frames(1);
    }
    // Stands the player `distance` short of the pickup, facing it (the level starts facing +z).
    void stand_before(SceneObject* pickup, float distance) {
        const Vec3 p = pickup->transform().position();
        CommonScript::mainPlayer->transform().set_position({p.x, 0, p.z - distance});
        services.physics().sync_transforms();
        frames(3);
    }

    bool was_quiet_ = engine::log::set_quiet(true);
    CommonScript* common = nullptr;
    LevelScript* level = nullptr;
    MyGamePlay* gameplay = nullptr;
};

TEST_F(Level02Wiring, TakingAPickupSoundsItsClip) {
    frames(2);
    tap("Play Button");
    stand_before(obj("Car Keys"), 4);
    ASSERT_TRUE(obj("Hand Button")->active_self()) << "the keys are in view";

    ASSERT_FALSE(common->mvSounds.empty());
    engine::SoundSource* source = common->mvSounds[0].get();
    ASSERT_NE(source, nullptr);
    const int before = source->one_shots_started();
    tap("Hand Button");
    ASSERT_EQ(LevelScript::objContr, 2) << "taken";
    EXPECT_EQ(source->one_shots_started(), before + 1);
    EXPECT_EQ(source->one_shots_playing(), 1);
    EXPECT_GT(source->volume(), 0.5f);
}

// An empty torch looks spent: the sun torch's beam goes out for a dim glow, the fire torch's flame burns
// down to a stub.
TEST_F(Level02Wiring, AnEmptyTorchLooksSpent) {
    const auto light_on = [&](const char* name) {
        return obj(name)->get_component<engine::Light>()->enabled();
    };
    load(7);
    frames(2);
    ASSERT_TRUE(light_on("Sun Torch Light"));
    ASSERT_FALSE(light_on("Sun Torch Dead Light"));
    gameplay->TorchConsumption(1);
    EXPECT_FALSE(light_on("Sun Torch Light"));
    EXPECT_TRUE(light_on("Sun Torch Dead Light"));

    load(6);
    frames(2);
    SceneObject* flame = obj("Fire Torch Head");
    const float lit = flame->transform().local_scale().z;
    gameplay->TorchConsumption(1);
    EXPECT_LT(flame->transform().local_scale().z, lit * 0.5f) << "burnt down";
    EXPECT_GT(flame->transform().local_scale().z, 0) << "a stub, still there";
}

// The Play control puts the level in play without a fade: the level's opening fade runs its course, and
// after a pickup (which sends the zombies away while the objective shows) the zombies come back.
TEST_F(Level02Wiring, PlayShowsTheLevelWithoutFadingItAgain) {
    SceneObject* fade = obj("Fade Overlay");
    SceneObject* enemies = obj("Enemies");
    const auto fade_alpha = [&] { return fade->get_component<engine::Image>()->color().a; };
    frames(60);
    const float opening = fade_alpha();
    ASSERT_GT(opening, 0.5f) << "the level is fading in";
    tap("Play Button");
    EXPECT_EQ(MyGamePlay::screenConter, 1);
    EXPECT_LT(fade_alpha(), opening) << "the opening fade carries on";
    frames(150);
    EXPECT_FALSE(fade->active_self()) << "and is over";

    stand_before(obj("Car Keys"), 4);
    tap("Hand Button");
    ASSERT_EQ(MyGamePlay::screenConter, 4);
    ASSERT_FALSE(enemies->active_self());
    frames(30);
    tap("Play Button");
    frames(2);
    EXPECT_EQ(MyGamePlay::screenConter, 1);
    EXPECT_TRUE(enemies->active_self()) << "the zombies are back";
    EXPECT_FALSE(fade->active_self()) << "no fade";
}

// The first pickup is a short walk up the lane from where the player starts, not within reach of it.
TEST_F(Level02Wiring, TheFirstPickupIsAWalkAway) {
    frames(2);
    tap("Play Button");
    frames(3);
    const Vec3 start = CommonScript::mainPlayer->transform().position();
    const Vec3 keys = obj("Car Keys")->transform().position();
    EXPECT_NEAR(keys.x, start.x, 0.5f) << "straight ahead, as the level opens facing it";
    EXPECT_FALSE(obj("Hand Button")->active_self()) << "not to be taken from the start";
    EXPECT_LT(engine::distance(start, keys), 30) << "a short walk";
}

// The duel shows the taps made against the six it takes beside the stab button, tap by tap; taps of a lost
// duel still count, and the next duel shows them.
TEST_F(Level02Wiring, TheDuelCountsTheTapsOnScreen) {
    frames(2);
    tap("Play Button");
    const auto shown = [&] { return obj("Stab Taps")->get_component<engine::Text>()->text; };
    common->CallZombieBiteAction();
    frames(2);
    ASSERT_TRUE(obj("Stab Button")->active_self());
    EXPECT_TRUE(obj("Stab Taps")->active_in_hierarchy());
    EXPECT_EQ(shown(), "0 / 6");
    for (const char* after : {"1 / 6", "2 / 6", "3 / 6"}) {
        tap("Stab Button");
        EXPECT_EQ(shown(), after);
    }
    frames(60 * 11);  // lost
    ASSERT_EQ(MyGamePlay::screenConter, 5);
    common->CallZombieBiteAction();
    frames(1);
    EXPECT_EQ(shown(), "3 / 6");
}

// The movement, view and health controls belong to play: on the objective screen, in the duel, on the
// caught and failed screens they are neither drawn nor take a tap.
TEST_F(Level02Wiring, ThePlayControlsShowOnlyInPlay) {
    const char* const controls[] = {"Jump Button",   "Run Button",    "Walk Button", "View 1 Button",
                                    "View 2 Button", "View 3 Button", "Health Back"};
    const auto check = [&](const char* stage, bool shown) {
        SCOPED_TRACE(stage);
        for (const char* name : controls)
            EXPECT_EQ(obj(name)->active_in_hierarchy(), shown) << name;
        std::string why;
        EXPECT_EQ(services.input().tap(*obj("Jump Button"), why), shown) << why;
    };
    frames(2);
    ASSERT_EQ(MyGamePlay::screenConter, 4);
    check("objective", false);
    tap("Play Button");
    frames(1);
    check("play", true);
    common->CallZombieBiteAction();
    frames(2);
    check("duel", false);
    frames(60 * 11);
    ASSERT_EQ(MyGamePlay::screenConter, 5);
    check("caught", false);
    frames(60 * 16);
    ASSERT_EQ(MyGamePlay::screenConter, 6);
    check("failed", false);
}

// The duel draws its own copy from the main camera's place with that camera off: the items in hand, hung
// from the main camera, are hidden meanwhile, and the same item is back in hand when play resumes.
TEST_F(Level02Wiring, TheHandIsHiddenWhileTheDuelDraws) {
    frames(2);
    tap("Play Button");
    frames(60);  // the level puts the torch in hand
    engine::Transform* hand = CommonScript::mainCam->transform().find("Hand");
    ASSERT_NE(hand, nullptr);
    const auto held = [&] {
        std::string names;
        for (const engine::Transform* item : hand->children())
            if (item->object().active_self()) names += item->object().name() + " ";
        return names;
    };
    const std::string before = held();
    ASSERT_FALSE(before.empty());
    ASSERT_TRUE(hand->object().active_in_hierarchy());

    common->CallZombieBiteAction();
    frames(2);
    EXPECT_FALSE(hand->object().active_in_hierarchy()) << "the duel's first frames";
    for (int i = 0; i < CommonScript::k_taps_to_win; ++i)
        tap("Stab Button");
    EXPECT_FALSE(hand->object().active_in_hierarchy()) << "the winning stab, still in the duel's view";
    frames(60 * 3);
    ASSERT_EQ(MyGamePlay::screenConter, 1);
    EXPECT_TRUE(hand->object().active_in_hierarchy()) << "back in play";
    EXPECT_EQ(held(), before);

    // Lost: the caught screen shows the duel's view still; another attempt brings the hand back.
    common->CallZombieBiteAction();
    frames(60 * 11);
    ASSERT_EQ(MyGamePlay::screenConter, 5);
    EXPECT_FALSE(hand->object().active_in_hierarchy()) << "caught";
    common->GetOneMoreAttempt();
    frames(2);
    EXPECT_FALSE(hand->object().active_in_hierarchy()) << "the duel's view until the main camera is back";
    frames(60 * 3);
    EXPECT_TRUE(hand->object().active_in_hierarchy()) << "another attempt";
    EXPECT_EQ(held(), before);
}

// The player's body walks, runs and stands as the player does: its clips follow the body's own movement.
TEST_F(Level02Wiring, ThePlayersBodyMovesAsThePlayerDoes) {
    frames(2);
    tap("Play Button");
    engine::Transform* figure = CommonScript::mainPlayer->transform().find("Body");
    ASSERT_NE(figure, nullptr);
    auto* body = figure->object().get_component<engine::AnimationPlayer>();
    ASSERT_NE(body, nullptr);
    const auto stick = [&](float y) {
        std::string why;
        EXPECT_TRUE(services.input().set_stick({0, y}, why)) << why;
    };
    EXPECT_EQ(body->playing_clip(), "Idle");
    stick(1);
    frames(30);
    EXPECT_EQ(body->playing_clip(), "Walk");
    tap("Run Button");
    frames(30);
    EXPECT_EQ(body->playing_clip(), "Run");
    stick(0);
    frames(30);
    EXPECT_EQ(body->playing_clip(), "Idle") << "running, but standing still";
    tap("Walk Button");
    stick(0.4f);
    frames(30);
    EXPECT_EQ(body->playing_clip(), "Walk");
    EXPECT_NEAR(body->speed("Walk"), 0.4f, 0.05f) << "a slow walk at a slight push";
}

// Pulled back behind the player (views 2 and 3), the look ray still reaches a pickup in front: it leaves
// the camera through the view's pivot, clear of the player's own collider.
TEST_F(Level02Wiring, PickupsAreTakenInEveryView) {
    frames(2);
    tap("Play Button");
    auto* steer = CommonScript::mainPlayer->get_component<Controller>();
    ASSERT_NE(steer, nullptr);
    SceneObject* keys = obj("Car Keys");
    const Vec3 at = keys->transform().position();
    for (const char* view : {"View 1 Button", "View 2 Button", "View 3 Button"}) {
        SCOPED_TRACE(view);
        tap(view);
        stand_before(keys, 3);
        // Aim the camera at the keys: its place depends on where it looks, so settle in a few rounds.
        for (int i = 0; i < 6; ++i) {
            const Vec3 to = at - CommonScript::mainCam->transform().position();
            steer->inputRotationX = std::atan2(to.x, to.z) * 180 / 3.14159265f;
            steer->inputRotationY = -std::atan2(to.y, std::hypot(to.x, to.z)) * 180 / 3.14159265f;
            frames(1);
        }
        frames(2);
        EXPECT_TRUE(obj("Hand Button")->active_self());
        steer->inputRotationX = steer->inputRotationY = 0;
    }
}

}  // namespace
