// The wanderer on a baked ground: it picks reachable points within 50 units only while enabled and armed,
// walks on to a new point once it arrives, and with no mesh at all keeps still and says so once.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/data/SceneData.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/nav/NavWorld.h"
#include "engine/runtime/ServiceSet.h"
#include "game/GameTypes.h"
#include "game/creatures/randommove.h"
#include "tests/game/GameTestWorld.h"

namespace {

using engine::Vec3;

constexpr float k_dt = 1.0f / 60.0f;
const std::string k_dir = std::string(MORVANE_TEST_DIR) + "/game/creatures";

float flat_distance(Vec3 a, Vec3 b) {
    return std::hypot(a.x - b.x, a.z - b.z);
}

// Picks are random, so the constructor seeds the generator with a fixed number and each run gets
// the same points. The log history is cleared as well, because the last test counts lines in it.
class RandomMoveTest : public ::testing::Test, protected game_test::GameTestWorld {
  protected:
    RandomMoveTest() {
        engine::log::set_quiet(true);
        engine::log::clear_history();
        engine::random::seed(3);
    }
    ~RandomMoveTest() override {
        randommove::randScrptControlr = 1;
        engine::log::set_quiet(false);
    }

    // No frame is run here, unlike in a fixture that settles its scene first, so a test can still
    // change the enabled flag and the control before the wanderer's first update.
    void load(const char* file) {
        ASSERT_TRUE(engine.load_scene_now({-1, "Wander Fixture", k_dir + "/" + file}));
        engine::SceneObject* o = engine.find_by_name_any("Wanderer");
        agent = o->get_component<engine::nav::NavMeshAgent>();
        wanderer = o->get_component<randommove>();
    }
    void frames(int n) { GameTestWorld::frames(n, k_dt); }
    Vec3 position() const { return agent->object().transform().position(); }

    engine::nav::NavMeshAgent* agent = nullptr;
    randommove* wanderer = nullptr;
};

TEST_F(RandomMoveTest, PicksAReachablePointOnlyWhileEnabledAndArmed) {
    const struct {
        const char* name;
        bool enabled;
        int control;
        bool picks;
    } cases[] = {
        {"enabled and armed", true, 1, true},
        {"disabled", false, 1, false},
        {"not armed", true, 0, false},
    };
    for (const auto& c : cases) {
        load("wander_fixture.json");
        EXPECT_EQ(randommove::randScrptControlr, 1) << "every wanderer arms the walk when created";
        wanderer->set_enabled(c.enabled);
        // Has to come after load(): creating the wanderer sets this static to 1 and would
        // overwrite a 0 written earlier.
        randommove::randScrptControlr = c.control;
        // Taken before any walking, since the 50-unit limit is checked from where the pick is
        // made.
        const Vec3 start = position();
        frames(3);
        ASSERT_EQ(agent->has_path(), c.picks) << c.name;

        if (!c.picks) {  // switched back on, it walks as soon as the agent has nowhere to go
            wanderer->set_enabled(true);
            randommove::randScrptControlr = 1;
            frames(2);
            ASSERT_TRUE(agent->has_path()) << c.name << ": resumed";
        }
        const Vec3 goal = agent->destination();
        EXPECT_LE(flat_distance(goal, start), 50.5f) << c.name;
        Vec3 on_mesh;
        // Only success matters: a mesh point must lie within 0.05 of the goal. The point written
        // to on_mesh is not looked at.
        EXPECT_TRUE(services.navigation().nearest_point(goal, 0.05f, on_mesh))
            << c.name << ": a walkable point";
    }
}

TEST_F(RandomMoveTest, WalksOnToANewPointOnceItArrives) {
    load("wander_fixture.json");
    // Quick enough to keep the test short: full speed takes 12 / 40 = 0.3 s, and a straight 50
    // units then takes a little over 4 s, far below the 30 s cap of the loop.
    agent->speed = 12;
    agent->acceleration = 40;
    frames(2);
    ASSERT_TRUE(agent->has_path());
    const Vec3 first = agent->destination();
    int n = 0;
    // A new destination is the sign of arrival; the small tolerance keeps float noise from passing
    // as one.
    while (flat_distance(agent->destination(), first) < 1e-3f && n < 60 * 30) {
        frames(1);
        ++n;
    }
    ASSERT_GT(flat_distance(agent->destination(), first), 1e-3f) << "it never moved on";
    // On the frame the goal changes the wanderer is still beside the old one, as it covers at most
    // 0.2 units a frame. A larger gap would mean it had given up the walk halfway.
    EXPECT_LT(flat_distance(position(), first), 1.0f) << "it moved on from the point it reached";
}

TEST_F(RandomMoveTest, WithoutAMeshItKeepsStillAndLogsOnce) {
    load("wander_nomesh_fixture.json");
    // Two seconds of updates give a message repeated in each frame plenty of chances to show up in
    // the count.
    frames(120);
    EXPECT_FALSE(agent->has_path());
    int lines = 0;
    for (const std::string& line : engine::log::recent())
        if (line.find("no walkable point") != std::string::npos) ++lines;
    EXPECT_EQ(lines, 1);
}

}  // namespace
