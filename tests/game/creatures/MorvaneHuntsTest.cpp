// The monster on a small level with a navigation mesh and the shipped Morvane templates: the exact hunting
// and kill distances, keeping to its home point, the field-of-view swing, the eating scene up to the
// mission-failed and level-failed screens, another attempt, the walk/idle cycle, and a kill with no eating
// scene to play.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/anim/AnimationPlayer.h"
#include "engine/audio/SoundSource.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderTypes.h"
#include "engine/ui/Widgets.h"
#include "game/creatures/AnimalsTurn.h"
#include "game/creatures/MV_EatingPlayer.h"
#include "game/creatures/MorvaneHunts.h"
#include "game/creatures/randommove.h"
#include "game/level/CommonScript.h"
#include "game/level/MyGamePlay.h"
#include "game/menu/FadeManager.h"
#include "game/menu/SelectionDemoScript.h"
#include "game/player/MyPlayer.h"
#include "tests/game/GameTestWorld.h"

namespace {

using engine::SceneObject;
using engine::Vec3;

// Puts the monster at a chosen distance from the player, runs the hunt frame by frame, and checks
// what follows a kill: the eating copy, the black fade, the failed screens and another attempt.
// Scene objects are found again by load(), while the static fields of the menu, level and player
// classes are reset only around a whole test. The timed tests check a moment shortly before and
// shortly after a change, so they fix when it happens as well as that it does.
constexpr float k_dt = 1.0f / 60.0f;
const std::string k_dir = std::string(MORVANE_TEST_DIR) + "/game/creatures";
// The scene is a test fixture, but the templates come from the game's own data, so a change to
// those can change the results here.
const std::string k_templates = std::string(MORVANE_DATA_DIR) + "/scenes/templates";

void reset_class_fields() {
    SelectionDemoScript::isWeaponDemo = 0;
    AnimalsTurn::mvClonCntrolr = 0;
    MorvaneHunts::isRunningAway = 0;
    MyGamePlay::screenConter = 0;
    MyGamePlay::counDownCntroler = 0;
    FadeManager::fadeIn = 0;
    FadeManager::fadeOut = 0;
    MyPlayer::runContr = 0;
    // Back to 4 and not 0: a kill sets the static speed to 0, which would otherwise carry over
    // into the next test.
    MyPlayer::speed = 4;
}

float flat_distance(Vec3 a, Vec3 b) {
    return std::hypot(a.x - b.x, a.z - b.z);
}

class MorvaneHuntsTest : public ::testing::Test, protected game_test::GameTestWorld {
  protected:
    MorvaneHuntsTest() {
        engine::register_render_types();
        engine::log::set_quiet(true);
        reset_class_fields();
        EXPECT_TRUE(library.load_templates(k_templates).empty());
        load();
    }
    ~MorvaneHuntsTest() override {
        reset_class_fields();
        engine::log::set_quiet(false);
    }

    // Replaces the scene and looks up the pointers again; those from the scene before must not be
    // used afterwards. The static fields are not reset here, so what a kill leaves in them lasts
    // through a reload within the same test.
    void load() {
        ASSERT_TRUE(engine.load_scene_now({-1, "Hunt Fixture", k_dir + "/hunt_fixture.json"}));
        monster = engine.find_by_name_any("Morvane");
        hunt = monster->get_component<MorvaneHunts>();
        player = engine.find_by_name_any("Player");
        common = engine.find_object_of_type<CommonScript>();
        frames(1);  // level start: the player is far out of range
    }
    void frames(int n) { GameTestWorld::frames(n, k_dt); }
    // Rounds to the nearest frame, because a float quotient such as 11.9 / k_dt can fall just
    // short of a whole number and a plain cast would lose a frame.
    void seconds(float s) { frames(static_cast<int>(std::lround(s / k_dt))); }
    // The monster `z` units from the player down the z axis, for the next frame's hunt step.
    void put_monster(float z) { monster->transform().set_position({0, 0, z}); }

    SceneObject* named(const char* name) const { return engine.find_by_name_any(name); }
    engine::SoundSource* sound(const char* name) const {
        return named(name)->get_component<engine::SoundSource>();
    }
    engine::nav::NavMeshAgent* agent() const { return monster->get_component<engine::nav::NavMeshAgent>(); }
    engine::AnimationPlayer* anim() const { return monster->get_component<engine::AnimationPlayer>(); }
    engine::Camera* camera() const { return named("Main Camera")->get_component<engine::Camera>(); }
    float fov() const { return camera()->field_of_view; }
    engine::Image* fade() const { return named("Fade Image")->get_component<engine::Image>(); }

    // Kills the player from the monster's reach.
    void kill() {
        // 9 is inside the reach of 10, so a single frame is enough. That frame is the zero point
        // for the times counted after a kill.
        put_monster(9);
        frames(1);
        ASSERT_FALSE(monster->active_self());
    }

    // Borrowed from the loaded scene and good until the next load().
    SceneObject* monster = nullptr;
    MorvaneHunts* hunt = nullptr;
    SceneObject* player = nullptr;
    CommonScript* common = nullptr;
};

TEST_F(MorvaneHuntsTest, HuntsInsideItsRadiusAndKillsAtItsReach) {
    enum Outcome { away, hunting, killed };
    const struct {
        const char* name;
        float z;  // from the player at the origin
        Outcome outcome;
    } cases[] = {
        {"beyond ActivationDistance", 20.5f, away},
        {"exactly at ActivationDistance", 20, hunting},
        {"just beyond attackDist", 10.5f, hunting},
        {"exactly at attackDist", 10, killed},
    };
    // Both limits are inclusive: 20 hunts and 10 kills. The killed row comes last, so the static
    // fields it changes reach no other row.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        load();
        // The player is given a velocity and a running state, so the zeros checked in the killed
        // row show that the kill stopped it.
        named("Player")->get_component<engine::RigidBody>()->set_velocity({1, 0, 2});
        MyPlayer::runContr = 1;
        // Set after load() has run its frame, so exactly one step is measured: 60.85 when hunting,
        // 59.15 when away.
        camera()->field_of_view = 60;
        put_monster(c.z);
        frames(1);

        EXPECT_EQ(monster->active_self(), c.outcome != killed);
        if (c.outcome != killed) {
            EXPECT_EQ(named("Ambience")->active_self(), c.outcome == away);
        }
        if (c.outcome == away) {
            EXPECT_LT(flat_distance(agent()->destination(), {0, 0, 40}), 0.5f) << "heads for its home point";
            EXPECT_FLOAT_EQ(fov(), 60 - 0.85f);
            EXPECT_FALSE(sound("Monster Chase")->enabled());
        }
        if (c.outcome == hunting) {
            EXPECT_TRUE(sound("Monster Chase")->enabled());
            EXPECT_FALSE(sound("Monster Walk")->enabled());
            EXPECT_FLOAT_EQ(agent()->speed, 3) << "localSpeed";
            EXPECT_TRUE(anim()->is_playing("Run"));
            EXPECT_LT(flat_distance(agent()->destination(), {0, 0, 0}), 0.5f) << "runs at the player";
            EXPECT_FLOAT_EQ(fov(), 60 + 0.85f);
            EXPECT_NEAR(std::remainder(monster->transform().euler_angles().x, 360.0f), 0, 1e-3f)
                << "yaw only";
        }
        if (c.outcome == killed) {
            EXPECT_EQ(AnimalsTurn::mvClonCntrolr, 1);
            EXPECT_FALSE(named("Main Camera")->active_self());
            SceneObject* copy = common->MV_Clone.get();
            ASSERT_NE(copy, nullptr);
            EXPECT_TRUE(copy->active_self());
            EXPECT_NE(copy->get_component<MV_EatingPlayer>(), nullptr);
            // The monster was killing from z 10 in this row, so that is where its copy must
            // appear.
            EXPECT_LT(engine::distance(copy->transform().position(), {0, 0, 10}), 1e-3f)
                << "placed where the monster stood";
            for (const char* s : {"Monster Sound 0", "Monster Chase", "Monster Walk"})
                EXPECT_FALSE(sound(s)->enabled()) << s;
            EXPECT_EQ(MyGamePlay::screenConter, 0);
            EXPECT_EQ(MyPlayer::runContr, 0);
            EXPECT_EQ(MyPlayer::speed, 0);
            EXPECT_EQ(named("Player")->get_component<engine::RigidBody>()->velocity().length(), 0);
            EXPECT_FALSE(named("Zombie")->active_self()) << "the enemies are put away";
        }
    }
}

TEST_F(MorvaneHuntsTest, OutOfRangeItKeepsToItsHomePointWhateverItsWandererPicks) {
    // The wanderer is switched on to compete for the agent's destination, and the home point at z
    // 40 must win.
    monster->get_component<randommove>()->set_enabled(true);
    put_monster(40);
    // Eight units to the side of home, and still about 40.8 from the player, so no hunt begins. To
    // end within 1 unit, it must cover at least 7 in the six seconds.
    monster->transform().set_position({8, 0, 40});
    seconds(6);
    EXPECT_LT(flat_distance(monster->transform().position(), {0, 0, 40}), 1.0f);
    EXPECT_TRUE(monster->active_self());
}

TEST_F(MorvaneHuntsTest, FieldOfViewWidensWhileHuntingAndNarrowsAwayByAFixedStepPerFrame) {
    // Inside the hunting radius of 20 and far enough out not to kill: at speed 3, 40 frames bring
    // the monster only about 2 units nearer, to 17.
    put_monster(19);
    frames(40);  // 36 steps of 0.85 reach 90
    EXPECT_GT(fov(), 90);
    // Widening goes on until 90 is passed, so the last step starts at 90 or less and ends at 90.85
    // at most. From 60, 35 steps give 89.75 and the 36th gives 90.6.
    EXPECT_LE(fov(), 90.85f);
    ASSERT_TRUE(monster->active_self());
    // Now about 47 units away, well outside the radius, so the view narrows from the next frame.
    player->transform().set_position({0, 0, -30});
    frames(40);
    // The lower end works the same way: the last step starts at 60 or more, so it cannot end below
    // 60 - 0.85 = 59.15.
    EXPECT_GE(fov(), 59.15f);
    EXPECT_LT(fov(), 60);
}

TEST_F(MorvaneHuntsTest, TheEatingSceneEndsOnScreenFiveThenScreenSixWhenTheCountdownRunsOut) {
    kill();
    SceneObject* copy = common->MV_Clone.get();
    frames(1);  // the copy's first frame
    EXPECT_FLOAT_EQ(copy->get_component<engine::AnimationPlayer>()->speed("MV Eating"), 0.3f);

    // The camera circles the player's figure: 0.13 along its own x each frame, looking at the figure.
    SceneObject* cam = named("Eating Camera");
    SceneObject* figure = named("Victim");
    const Vec3 before = cam->transform().position();
    frames(1);
    // The step is per frame and not per second, so it is compared with 0.13 without the frame
    // time.
    EXPECT_NEAR(engine::distance(cam->transform().position(), before), 0.13f, 1e-3f);
    const Vec3 to_figure = (figure->transform().position() - cam->transform().position()).normalized();
    // A dot product of 0.99 allows about 8 degrees between the camera's view and the direction to
    // the figure.
    EXPECT_GT(cam->transform().forward().dot(to_figure), 0.99f);

    const struct {
        float at;  // game seconds since the kill
        bool black;
        int screen;
    } timeline[] = {{11.9f, false, 0}, {12.1f, true, 0}, {17.9f, true, 0},
                    {18.1f, true, 5},  {32.9f, true, 5}, {33.1f, true, 6}};
    // Two frames have already run since the kill, one for the copy's start and one for the camera
    // step. Each row then advances by the difference to its own time.
    float now = 2 * k_dt;
    for (const auto& t : timeline) {
        SCOPED_TRACE(t.at);
        // The rows stand 0.1 seconds, six frames, either side of a change: black at 12, screen 5
        // at 18 and screen 6 at 33, which is a countdown of 15 seconds.
        seconds(t.at - now);
        now = t.at;
        EXPECT_EQ(fade()->object().active_self(), t.black);
        if (t.black) {
            EXPECT_FLOAT_EQ(fade()->color().a, 1);
        }
        EXPECT_EQ(MyGamePlay::screenConter, t.screen);
        if (t.screen == 5) {
            EXPECT_EQ(MyGamePlay::counDownCntroler, 1);
            EXPECT_TRUE(sound("Failed Sound")->enabled());
        }
    }
    // The fader's image at full strength is black, as the fader's own fade-in leaves it.
    EXPECT_FLOAT_EQ(fade()->color().r + fade()->color().g + fade()->color().b, 0);
}

TEST_F(MorvaneHuntsTest, AnotherAttemptPutsTheMonsterBackAtItsRespawnPointAndItHuntsAgain) {
    kill();
    // Just past the 18 seconds at which the eating scene gives way to screen 5, from where another
    // attempt is asked for.
    seconds(18.2f);
    ASSERT_EQ(MyGamePlay::screenConter, 5);
    SceneObject* copy = common->MV_Clone.get();

    common->GetOneMoreAttempt();
    seconds(2.9f);
    EXPECT_FALSE(monster->active_self()) << "three seconds later, not before";
    seconds(0.2f);
    EXPECT_TRUE(monster->active_self());
    // The respawn point at z 35 is not the home point at z 40. The tolerance leaves room for the
    // few frames the monster has been moving since it came back.
    EXPECT_LT(flat_distance(monster->transform().position(), {0, 0, 35}), 0.6f);
    EXPECT_LT(flat_distance(player->transform().position(), {0, 0, -45}), 0.1f);
    EXPECT_FALSE(copy->active_self()) << "the eating copy is hidden";
    EXPECT_TRUE(named("Main Camera")->active_self());
    EXPECT_EQ(AnimalsTurn::mvClonCntrolr, 1) << "never set back";

    // About 15 units from the monster, between the reach of 10 and the radius of 20, so it must
    // hunt and not kill. Until now the player stood some 80 units off.
    player->transform().set_position({0, 0, 20});
    frames(2);
    EXPECT_TRUE(sound("Monster Chase")->enabled());
    EXPECT_LT(flat_distance(agent()->destination(), {0, 0, 20}), 0.5f);
}

TEST_F(MorvaneHuntsTest, WalkAndIdleTakeTurnsFiveAndTenSeconds) {
    // Far out of range, so no hunt cuts into the cycle.
    player->transform().set_position({0, 0, -60});
    hunt->PlayingWalkAnim();
    const struct {
        float at;
        bool walking;
    } timeline[] = {{0, true}, {4.9f, true}, {5.1f, false}, {14.9f, false}, {15.1f, true}};
    float now = 0;
    for (const auto& t : timeline) {
        SCOPED_TRACE(t.at);
        // The first row advances by no frames and so checks what the call itself does at once. The
        // others stand 0.1 seconds either side of the change to idle at 5 and back to walking at
        // 15.
        seconds(t.at - now);
        now = t.at;
        EXPECT_EQ(anim()->is_playing("Walk"), t.walking);
        EXPECT_EQ(anim()->is_playing("Idle"), !t.walking);
        EXPECT_FLOAT_EQ(agent()->speed, t.walking ? 8 : 0);
        EXPECT_EQ(monster->get_component<randommove>()->enabled(), t.walking);
        EXPECT_EQ(sound("Monster Walk")->enabled(), t.walking);
    }
}

TEST_F(MorvaneHuntsTest, AKillWithNoEatingSceneGoesStraightToTheMissionFailedScreen) {
    // Emptied before the kill, so there is no copy to place and no eating scene to wait for.
    hunt->MV_Ragdol = {};
    kill();
    EXPECT_EQ(common->MV_Clone.get(), nullptr);
    // The same values that the eating scene reaches after 18 seconds, here already set within the
    // single frame of the kill.
    EXPECT_EQ(MyGamePlay::screenConter, 5);
    EXPECT_EQ(MyGamePlay::counDownCntroler, 1);
}

}  // namespace
