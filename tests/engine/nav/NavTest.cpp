// Navigation: baking from triangles and from a scene's static colliders, agents walking around a wall,
// avoiding each other, stopping, being disabled and moved by code, nearest-point queries, and the cache.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/nav/NavMesh.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/nav/NavTypes.h"
#include "engine/nav/NavWorld.h"
#include "engine/physics/Colliders.h"
#include "engine/physics/PhysicsTypes.h"
#include "engine/physics/RigidBody.h"
#include "tests/engine/core/CoreTestSupport.h"

namespace engine::nav {
namespace {

// Triangles are gathered as a plain list: each quad brings four vertices of its own, and none are
// shared between faces. The vertex count therefore grows by 4 and the index count by 6 per quad.
struct Geometry {
    std::vector<Vec3> vertices;
    std::vector<int> indices;

    // Corners in order (-x,-z) (-x,+z) (+x,+z) (+x,-z) give an upward face.
    void quad(Vec3 a, Vec3 b, Vec3 c, Vec3 d) {
        // The base must be read before the insert, since it numbers the first new vertex. The
        // second quad gets base 4 and so the triangles 4-5-6 and 4-6-7.
        const int base = static_cast<int>(vertices.size());
        vertices.insert(vertices.end(), {a, b, c, d});
        indices.insert(indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    }
    void ground(float half) { quad({-half, 0, -half}, {-half, 0, half}, {half, 0, half}, {half, 0, -half}); }
    // Builds five outward-facing sides and no bottom, as the boxes here stand on the ground at y =
    // 0. The corner order differs from side to side because it decides which way each face looks.
    void box(Vec3 lo, Vec3 hi) {
        quad({lo.x, hi.y, lo.z}, {lo.x, hi.y, hi.z}, {hi.x, hi.y, hi.z}, {hi.x, hi.y, lo.z});  // top
        quad({lo.x, lo.y, lo.z}, {lo.x, hi.y, lo.z}, {hi.x, hi.y, lo.z}, {hi.x, lo.y, lo.z});  // -z
        quad({lo.x, lo.y, hi.z}, {hi.x, lo.y, hi.z}, {hi.x, hi.y, hi.z}, {lo.x, hi.y, hi.z});  // +z
        quad({lo.x, lo.y, lo.z}, {lo.x, lo.y, hi.z}, {lo.x, hi.y, hi.z}, {lo.x, hi.y, lo.z});  // -x
        quad({hi.x, lo.y, lo.z}, {hi.x, hi.y, lo.z}, {hi.x, hi.y, hi.z}, {hi.x, lo.y, hi.z});  // +x
    }
};

// A flat 40 x 40 ground with a wall 1 m thick and 16 m long across the middle, standing between
// (-8, 0, 0) and (8, 0, 0).
constexpr Vec3 k_wall_lo{-0.5f, 0, -8}, k_wall_hi{0.5f, 3, 8};
constexpr Vec3 k_start{-8, 0, 0}, k_goal{8, 0, 0};

// The ground reaches z = 20 and the wall only z = 8, so 12 m stay open at either end for an agent
// to pass.
Geometry walled_ground() {
    Geometry g;
    g.ground(20);
    g.box(k_wall_lo, k_wall_hi);
    return g;
}

// Height is ignored, so a point on top of the wall counts as inside too. A point exactly on a face
// does not, since the comparisons are strict.
bool inside_wall(Vec3 p) {
    return p.x > k_wall_lo.x && p.x < k_wall_hi.x && p.z > k_wall_lo.z && p.z < k_wall_hi.z;
}

// Measured in the ground plane, because the mesh surface may lie slightly above or below y = 0 and
// that offset should not count as distance to a goal.
float flat_distance(Vec3 a, Vec3 b) {
    return std::hypot(a.x - b.x, a.z - b.z);
}

class NavTest : public ::testing::Test {
  protected:
    // The nav types are registered before any test adds an agent component. The value set_quiet
    // returns is kept so that the destructor can put the log back as it was for the tests that
    // follow.
    NavTest() {
        register_nav_types();
        log::clear_history();
        was_quiet_ = log::set_quiet(true);
        engine.add_service(&nav);
    }
    // The service is taken out while both objects are still alive. The members are destroyed only
    // after this body, nav first, and the engine would otherwise be left with a pointer to a
    // destroyed service.
    ~NavTest() override {
        engine.remove_service(&nav);
        log::set_quiet(was_quiet_);
    }

    // A failed ASSERT leaves only this helper, not the test that called it; the test is marked as
    // failed but carries on with its next line.
    void bake(const Geometry& g) { ASSERT_TRUE(nav.bake(g.vertices, g.indices)); }

    // The position is set before the component is added, so the agent already stands at its spot
    // when it looks for the mesh. With a mesh baked it is on it as soon as this returns.
    NavMeshAgent* make_agent(const std::string& name, Vec3 at) {
        SceneObject* o = engine.create_object(name);
        o->transform().set_position(at);
        return o->add_component<NavMeshAgent>();
    }
    // Steps 60 Hz frames until `done` holds or `seconds` of game time pass; `each` sees every frame.
    bool run_until(float seconds, const std::function<bool()>& done, const std::function<void()>& each = {}) {
        // The frame comes first, then `each`, then `done`. At least one frame runs even if `done`
        // already holds, and `each` also sees the frame that ends the loop. 20 seconds give at
        // most 1200 frames.
        for (int i = 0; i < static_cast<int>(seconds * 60); ++i) {
            engine.step_frame(1.0f / 60.0f);
            if (each) each();
            if (done()) return true;
        }
        return false;
    }
    // The condition is never true, so every frame of the given time is run and the false result
    // means nothing here.
    void run_for(float seconds, const std::function<void()>& each = {}) {
        run_until(
            seconds, [] { return false; }, each);
    }
    static Vec3 at(const NavMeshAgent* a) { return a->transform().position(); }

    // The engine is declared before nav because nav is constructed from it. Members are destroyed
    // in reverse order, so nav also goes while the engine still exists.
    Engine engine;
    NavWorld nav{engine};

  private:
    bool was_quiet_ = false;
};

TEST_F(NavTest, AgentWalksAroundTheWallToItsDestination) {
    bake(walled_ground());
    NavMeshAgent* agent = make_agent("walker", k_start);
    ASSERT_TRUE(agent->is_on_mesh());
    ASSERT_TRUE(agent->set_destination(k_goal));
    EXPECT_TRUE(agent->has_path());
    EXPECT_LT(flat_distance(agent->destination(), k_goal), 0.01f);

    // One frame is needed before the distance can be read: a new destination is accepted at once,
    // but its path is worked out while the engine steps.
    engine.step_frame(1.0f / 60.0f);
    // Around either end of the wall: longer than the 16 m straight line through it.
    const float planned = agent->remaining_distance();
    // Touching the wall's corners at (-0.5, 8) and (0.5, 8), the way is 10.97 + 1 + 10.97, about
    // 22.9 m. Keeping clear of the wall adds a little, which the upper bound leaves room for.
    EXPECT_GT(planned, 21.0f);
    EXPECT_LT(planned, 26.0f);

    int frames_inside = 0;
    float widest = 0;
    bool faced_motion = true;
    const bool arrived = run_until(
        20.0f, [&] { return flat_distance(at(agent), k_goal) < 0.5f; },
        [&] {
            const Vec3 p = at(agent);
            if (inside_wall(p)) ++frames_inside;
            widest = std::max(widest, std::abs(p.z));
            EXPECT_NEAR(p.y, 0.0f, 0.25f);  // kept on the ground's surface
            const Vec3 v = agent->velocity();
            // Facing is judged only above 2.5 m/s, since a slow agent's direction of motion says
            // little while it starts, turns or arrives. A dot product of 0.8 allows about 37
            // degrees between facing and motion.
            if (std::hypot(v.x, v.z) > 2.5f && agent->transform().forward().dot(v.normalized()) < 0.8f)
                faced_motion = false;
        });
    EXPECT_TRUE(arrived);
    EXPECT_EQ(frames_inside, 0);
    // Having been beyond z = 8 shows that the agent went round an end of the wall.
    EXPECT_GT(widest, k_wall_hi.z);
    EXPECT_TRUE(faced_motion);
    EXPECT_LT(agent->remaining_distance(), 0.5f);
}

// Three walls to weave between: more corners than the crowd keeps ahead of an agent.
TEST_F(NavTest, RemainingDistanceFollowsTheWholePath) {
    // The outer walls leave a gap only at z > 4 and the middle one only at z < -4, so the path has
    // to swing from side to side. Touching the corners it measures 6.8 + 1 + 9.4 + 1 + 9.4 + 1 +
    // 6.8, about 35.5 m.
    Geometry g;
    g.ground(20);
    g.box({-6.5f, 0, -20}, {-5.5f, 3, 4});
    g.box({-0.5f, 0, -4}, {0.5f, 3, 20});
    g.box({5.5f, 0, -20}, {6.5f, 3, 4});
    bake(g);
    NavMeshAgent* agent = make_agent("walker", {-12, 0, 0});
    ASSERT_TRUE(agent->set_destination({12, 0, 0}));
    // Until the path is ready the distance is infinite, not zero, so a check such as "closer than
    // 0.5 m" cannot take an agent that has not set out for one that has arrived.
    EXPECT_TRUE(agent->path_pending());
    EXPECT_TRUE(std::isinf(agent->remaining_distance()));

    // An independent measure of what is left: asks the mesh for a fresh path from where the agent
    // stands now and adds up its straight pieces. The agent's own figure is then held against it.
    auto path_length = [&] {
        std::vector<Vec3> corners;
        EXPECT_TRUE(nav.mesh().find_path(at(agent), agent->destination(), corners));
        float length = 0;
        for (size_t i = 1; i < corners.size(); ++i)
            length += distance(corners[i - 1], corners[i]);
        return length;
    };
    ASSERT_TRUE(run_until(1, [&] { return !agent->path_pending(); }));
    const float whole = path_length();
    EXPECT_GT(whole, 35.0f);  // 24 m as the crow flies
    EXPECT_NEAR(agent->remaining_distance(), whole, whole * 0.05f);
    // The second comparison is made part of the way along, where some corners are already behind
    // the agent. The check for 5 m less makes sure it really moved, so the same numbers are not
    // compared twice.
    run_for(3);
    const float rest = path_length();
    EXPECT_LT(rest, whole - 5.0f);
    EXPECT_NEAR(agent->remaining_distance(), rest, rest * 0.05f);
}

TEST_F(NavTest, DestinationsOffTheMesh) {
    bake(walled_ground());
    struct Case {
        const char* name;
        Vec3 target;
        bool accepted;
    };
    const Case cases[] = {
        {"inside the wall: the nearest walkable point beside it", {0, 1, 0}, true},
        {"just past the ground's edge", {21, 0, 0}, true},
        {"far outside the level", {100, 0, 100}, false},
        {"high above the ground", {5, 30, 5}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NavMeshAgent* agent = make_agent(c.name, k_start);
        // A valid destination is set first so that a refusal has something to preserve. Without
        // it, keeping the old path could not be told from having none.
        ASSERT_TRUE(agent->set_destination({-8, 0, 5}));
        EXPECT_EQ(agent->set_destination(c.target), c.accepted);
        if (c.accepted) {
            EXPECT_FALSE(inside_wall(agent->destination()));
            Vec3 check;
            // The agent stores the point on the mesh that was found for the target, not the target
            // itself. That is why a search of only 5 cm around the stored destination must
            // succeed, even for a target inside the wall.
            EXPECT_TRUE(nav.nearest_point(agent->destination(), 0.05f, check));
        } else {
            EXPECT_LT(flat_distance(agent->destination(), {-8, 0, 5}), 0.01f);  // the old one is kept
            EXPECT_TRUE(agent->has_path());
        }
        // Lets this agent walk on before the next case creates another one at the same k_start;
        // the earlier agents stay in the crowd.
        run_for(0.5f);
    }
}

TEST_F(NavTest, NearestPointWithinDistance) {
    bake(walled_ground());
    struct Case {
        const char* name;
        Vec3 p;
        float max_distance;
        bool found;
    };
    // The distances follow from the level. The ground ends at x = 20, so x = 22 is a little over 2
    // m from the mesh and x = 30 at least 10 m. The wall's faces are 0.5 m from its middle, so 0.3
    // m cannot get out of it while 1.5 m can.
    const Case cases[] = {
        {"just above open ground", {5, 0.5f, 5}, 1.0f, true},
        {"too high above the ground", {5, 3, 5}, 1.0f, false},
        {"past the edge, within reach", {22, 0, 0}, 3.0f, true},
        {"past the edge, out of reach", {30, 0, 0}, 5.0f, false},
        {"inside the wall, out of reach", {0, 0, 0}, 0.3f, false},
        {"inside the wall, within reach", {0, 0, 0}, 1.5f, true},
        {"a negative distance", {5, 0, 5}, -1.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts far from every case, so a query that reports success without writing the point
        // fails the distance check below.
        Vec3 out{99, 99, 99};
        // This is the free function, which takes no world and has to find the fixture's nav by
        // itself.
        EXPECT_EQ(nearest_point(c.p, c.max_distance, out), c.found);
        if (c.found) {
            EXPECT_LE(distance(out, c.p), c.max_distance + 1e-3f);
            EXPECT_NEAR(out.y, 0.0f, 0.25f);
            EXPECT_FALSE(inside_wall(out));
        }
    }
    // After clearing, even a point on open ground with a reach of 10 m finds nothing.
    nav.clear();
    Vec3 out;
    EXPECT_FALSE(nearest_point({5, 0, 5}, 10, out));
}

// Both agents use the same line in opposite directions, so the direct paths would take them
// straight through each other. Only steering aside lets both arrive without overlapping.
TEST_F(NavTest, AgentsCrossingPathsKeepApart) {
    Geometry g;
    g.ground(20);
    bake(g);
    NavMeshAgent* a = make_agent("a", {-5, 0, 0});
    NavMeshAgent* b = make_agent("b", {5, 0, 0});
    ASSERT_TRUE(a->set_destination({5, 0, 0}));
    ASSERT_TRUE(b->set_destination({-5, 0, 0}));
    // Agents touch when their centres are one sum of radii apart. A frame counts as an overlap
    // only below 80 % of that, so brushing past each other is allowed.
    const float too_close = (a->radius + b->radius) * 0.8f;
    int frames = 0, overlapping = 0;
    float closest = 1e9f;
    const bool both = run_until(
        20.0f,
        [&] {
            return flat_distance(at(a), {5, 0, 0}) < 0.5f && flat_distance(at(b), {-5, 0, 0}) < 0.5f;
        },
        [&] {
            const float d = flat_distance(at(a), at(b));
            closest = std::min(closest, d);
            ++frames;
            if (d < too_close) ++overlapping;
        });
    EXPECT_TRUE(both);
    EXPECT_LT(closest, 3.0f);  // they did meet on the way
    // Up to one frame in twenty may overlap: in a run of 300 frames that is 15.
    EXPECT_LE(overlapping, frames / 20) << "closest " << closest;
}

TEST_F(NavTest, StoppingDistanceAndStop) {
    bake(walled_ground());
    // At z = 12 the way passes the end of the wall, which stops at z = 8, so the path is a
    // straight 16 m and the stopping distance can be read off directly.
    NavMeshAgent* agent = make_agent("walker", {-8, 0, 12});
    agent->stopping_distance = 3;
    ASSERT_TRUE(agent->set_destination({8, 0, 12}));
    run_for(8);
    // Bounded on both sides: above 2 m the agent did not walk on to the end, below 3.5 m it did
    // not give up early. The 3 m asked for lies between, with room for braking.
    EXPECT_GT(flat_distance(at(agent), {8, 0, 12}), 2.0f);
    EXPECT_LT(flat_distance(at(agent), {8, 0, 12}), 3.5f);
    EXPECT_FALSE(agent->has_path()) << "an agent that arrived has no path any more";
    EXPECT_LE(agent->remaining_distance(), 3.5f);
    EXPECT_LT(agent->velocity().length(), 0.05f);

    agent->stopping_distance = 0;
    ASSERT_TRUE(agent->set_destination({-8, 0, 12}));
    run_for(1);
    // Stopping differs from arriving: the agent halts but keeps its path, so resume() alone sets
    // it going again without a new destination.
    agent->stop();
    EXPECT_TRUE(agent->is_stopped());
    run_for(1);  // slows to a halt
    // Taken only after a second of slowing down; the next second must then add less than 1 cm.
    const Vec3 halted = at(agent);
    run_for(1);
    EXPECT_LT(flat_distance(at(agent), halted), 0.01f);
    EXPECT_TRUE(agent->has_path());
    agent->resume();
    // Coming within 0.5 m happens before the agent itself counts as arrived, so a second wait
    // follows for the path to be dropped before the final position is checked.
    EXPECT_TRUE(run_until(10, [&] { return flat_distance(at(agent), {-8, 0, 12}) < 0.5f; }));
    // Without a stopping distance it arrives at the end itself, and then has no path either.
    EXPECT_TRUE(run_until(5, [&] { return !agent->has_path(); }));
    EXPECT_LT(flat_distance(at(agent), {-8, 0, 12}), 0.15f);
}

TEST_F(NavTest, DisabledAgentStaysAndRejoinsWhereItStands) {
    bake(walled_ground());
    NavMeshAgent* agent = make_agent("walker", k_start);
    ASSERT_TRUE(agent->set_destination({-8, 0, 10}));
    run_for(0.5f);
    // Disabling takes the agent out of the crowd and drops its path. From then on destinations are
    // refused, and two seconds of frames must leave the transform exactly equal, not just close.
    agent->set_enabled(false);
    EXPECT_FALSE(agent->is_on_mesh());
    EXPECT_EQ(nav.crowd_agent_count(), 0);
    EXPECT_FALSE(agent->set_destination({-8, 0, -10}));
    EXPECT_FALSE(agent->has_path());
    const Vec3 left = at(agent);
    run_for(2);
    EXPECT_EQ(at(agent), left);

    // Moved while disabled, the agent must join again at its transform's position and not where it
    // left the crowd. The old destination does not come back, so the following second must not
    // move it.
    agent->transform().set_position({10, 0, -10});
    agent->set_enabled(true);
    EXPECT_TRUE(agent->is_on_mesh());
    EXPECT_FALSE(agent->has_path());
    run_for(1);
    EXPECT_LT(flat_distance(at(agent), {10, 0, -10}), 0.01f);
    ASSERT_TRUE(agent->set_destination({10, 0, 10}));
    EXPECT_TRUE(run_until(10, [&] { return flat_distance(at(agent), {10, 0, 10}) < 0.5f; }));

    agent->object().set_active(false);  // an inactive object counts as disabled
    EXPECT_EQ(nav.crowd_agent_count(), 0);
}

TEST_F(NavTest, AgentMovedByCodeIsWarpedAndKeepsItsDestination) {
    bake(walled_ground());
    NavMeshAgent* agent = make_agent("walker", k_start);
    ASSERT_TRUE(agent->set_destination(k_goal));
    run_for(0.5f);
    // Writes the transform directly instead of calling warp(). The next frame has to notice the
    // jump, take the new place over and plan again from there, or the agent would be pulled back
    // to its old path.
    agent->transform().set_position({12, 0, -15});
    engine.step_frame(1.0f / 60.0f);
    // The tolerance is wider than for a plain warp because the agent may already take a step in
    // that same frame.
    EXPECT_LT(flat_distance(at(agent), {12, 0, -15}), 0.2f);
    EXPECT_TRUE(agent->has_path());
    EXPECT_TRUE(run_until(10, [&] { return flat_distance(at(agent), k_goal) < 0.5f; }));

    // Warping off the mesh is refused and leaves the agent where it is.
    const Vec3 before = at(agent);
    EXPECT_FALSE(agent->warp({200, 0, 0}));
    EXPECT_EQ(at(agent), before);
    // The point given is 1 m above the ground; the agent lands on the mesh surface below it, not
    // at the height asked for.
    EXPECT_TRUE(agent->warp({-15, 1, 15}));
    EXPECT_LT(flat_distance(at(agent), {-15, 0, 15}), 0.01f);
    EXPECT_NEAR(at(agent).y, 0.0f, 0.25f);
}

TEST_F(NavTest, CrowdGrowsPastItsFirstSize) {
    Geometry g;
    g.ground(20);
    bake(g);
    // Twenty more agents than the crowd first has room for, so it must grow while agents are
    // already in it and keep them.
    const int count = NavWorld::k_initial_capacity + 20;
    // Spreads the agents over a 1 m grid in rows of 37, so that each gets its own spot on the
    // ground. Agent 40 is number 3 of the second row: x = 3 - 18 = -15, z = 1 - 18 = -17.
    for (int i = 0; i < count; ++i)
        make_agent("a", {static_cast<float>(i % 37) - 18.0f, 0, static_cast<float>(i / 37) - 18.0f});
    EXPECT_EQ(nav.crowd_agent_count(), count);
    EXPECT_GE(nav.crowd_capacity(), count);
    // A frame is stepped on the grown crowd, as agents lost in the move to the larger one could
    // otherwise go unnoticed.
    engine.step_frame(1.0f / 60.0f);
    EXPECT_EQ(nav.crowd_agent_count(), count);
}

TEST_F(NavTest, NoMeshMeansNoPath) {
    NavMeshAgent* agent = make_agent("walker", k_start);
    EXPECT_FALSE(nav.has_mesh());
    EXPECT_FALSE(agent->set_destination(k_goal));
    EXPECT_FALSE(agent->has_path());
    // Without a path the distance is 0, unlike the infinity reported while a path is pending. Code
    // that tests for arrival has to look at has_path() or path_pending() as well.
    EXPECT_EQ(agent->remaining_distance(), 0.0f);
    run_for(0.2f);
    EXPECT_EQ(at(agent), k_start);

    // Baking later takes in the agents already enabled.
    bake(walled_ground());
    EXPECT_TRUE(agent->is_on_mesh());
    EXPECT_TRUE(agent->set_destination(k_goal));

    // Index 2 names a third vertex that does not exist, so the bake has to fail. A failed bake
    // does not keep the mesh that was there before: it goes, and the agent's path with it.
    Geometry bad;
    bad.vertices = {{0, 0, 0}, {1, 0, 0}};
    bad.indices = {0, 1, 2};
    EXPECT_FALSE(nav.bake(bad.vertices, bad.indices));
    EXPECT_FALSE(nav.has_mesh());
    EXPECT_FALSE(agent->has_path());
}

// Uses no fixture, because NavTest creates its nav before any agent can exist. Here the world
// comes last and must find the enabled agent by itself; the disabled one is not counted.
TEST(NavWorldStart, TakesInAgentsEnabledBeforeIt) {
    register_nav_types();
    Engine engine;
    SceneObject* o = engine.create_object("early");
    o->add_component<NavMeshAgent>();
    engine.create_object("disabled")->add_component<NavMeshAgent>()->set_enabled(false);
    NavWorld nav(engine);
    EXPECT_EQ(nav.agent_count(), 1);
    Geometry g;
    g.ground(10);
    ASSERT_TRUE(nav.bake(g.vertices, g.indices));
    EXPECT_TRUE(o->get_component<NavMeshAgent>()->is_on_mesh());
}

// ---- the cache -------------------------------------------------------------------------------------------

class NavCacheTest : public ::testing::Test {
  protected:
    NavCacheTest() {
        was_quiet_ = log::set_quiet(true);
        // The test's name keeps the directories of different tests apart, but the whole name can
        // repeat in a later run. Leftovers are removed first, since an old cache file would be
        // loaded where a test expects a mesh to be built.
        dir_ = (std::filesystem::temp_directory_path() /
                ("morvane-nav-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name()))
                   .string();
        std::filesystem::remove_all(dir_);
    }
    ~NavCacheTest() override {
        std::filesystem::remove_all(dir_);
        log::set_quiet(was_quiet_);
    }

    // The whole mesh as bytes, so that two meshes can be compared completely and not just by
    // counts. EXPECT is used because ASSERT cannot stand in a function that returns a value.
    static std::vector<uint8_t> blob(const NavMesh& m) {
        std::vector<uint8_t> b;
        EXPECT_TRUE(m.serialize(b));
        return b;
    }
    // The same answers to a grid of point and path queries.
    static void expect_same_answers(const NavMesh& a, const NavMesh& b) {
        for (float x = -19; x <= 19; x += 3.8f)
            for (float z = -19; z <= 19; z += 3.8f) {
                Vec3 pa, pb;
                const bool fa = a.nearest_point({x, 0.3f, z}, 1.0f, pa);
                // Whether a point was found is compared first, and the points only if both found
                // one. They must be exactly equal, as the same mesh data leads to the same
                // arithmetic.
                ASSERT_EQ(fa, b.nearest_point({x, 0.3f, z}, 1.0f, pb));
                if (fa) {
                    EXPECT_EQ(pa, pb);
                }
                std::vector<Vec3> ca, cb;
                ASSERT_EQ(a.find_path({-15, 0, -15}, {x, 0, z}, ca),
                          b.find_path({-15, 0, -15}, {x, 0, z}, cb));
                EXPECT_EQ(ca, cb);
            }
    }

    std::string dir_;
    Geometry geometry_ = walled_ground();
    NavBuildSettings settings_;

  private:
    bool was_quiet_ = false;
};

TEST_F(NavCacheTest, RoundTripGivesTheSameMesh) {
    NavMesh built;
    // The first call finds an empty cache, builds and saves; the second, with the same input, must
    // load that file. source() tells the two apart, since both simply return true.
    ASSERT_TRUE(built.build_cached(geometry_.vertices, geometry_.indices, settings_, dir_));
    EXPECT_EQ(built.source(), NavMeshSource::built);
    // The key comes from the input alone, so the file's name is known before anything is built.
    const uint64_t key = NavMesh::key_of(geometry_.vertices, geometry_.indices, settings_);
    EXPECT_EQ(built.key(), key);
    EXPECT_TRUE(std::filesystem::exists(NavMesh::cache_file(dir_, key)));

    NavMesh loaded;
    ASSERT_TRUE(loaded.build_cached(geometry_.vertices, geometry_.indices, settings_, dir_));
    EXPECT_EQ(loaded.source(), NavMeshSource::cache);
    EXPECT_EQ(loaded.polygon_count(), built.polygon_count());
    EXPECT_EQ(loaded.tile_count(), built.tile_count());
    EXPECT_EQ(blob(loaded), blob(built));
    expect_same_answers(built, loaded);

    // The path around the wall is a real answer, not two empty ones.
    std::vector<Vec3> corners;
    ASSERT_TRUE(loaded.find_path(k_start, k_goal, corners));
    // Two corners would be a straight line from start to goal; more than two mean the path bends
    // around the wall.
    EXPECT_GT(corners.size(), 2u);

    // A mesh handed on leaves an empty one behind, still safe to ask.
    NavMesh taken = std::move(loaded);
    EXPECT_FALSE(taken.empty());
    EXPECT_TRUE(loaded.empty());  // NOLINT(bugprone-use-after-move)
    Vec3 out;
    EXPECT_FALSE(loaded.nearest_point(k_start, 1.0f, out));  // NOLINT(bugprone-use-after-move)
}

TEST_F(NavCacheTest, KeyFollowsGeometryAndSettings) {
    const uint64_t key = NavMesh::key_of(geometry_.vertices, geometry_.indices, settings_);
    NavBuildSettings other = settings_;
    other.agent_radius = 0.6f;
    EXPECT_NE(NavMesh::key_of(geometry_.vertices, geometry_.indices, other), key);
    Geometry moved = geometry_;
    // Vertices 0 to 3 belong to the ground, so number 5 is a corner of the wall's top. Moving it
    // by 1 cm must already change the key.
    moved.vertices[5].x += 0.01f;
    EXPECT_NE(NavMesh::key_of(moved.vertices, moved.indices, settings_), key);
    NavBuildSettings threads = settings_;
    // The thread count must stay out of the key, or machines with different settings could not
    // share a file for the same mesh.
    threads.build_threads = 1;
    EXPECT_EQ(NavMesh::key_of(geometry_.vertices, geometry_.indices, threads), key);

    // The thread count does not change what is built.
    NavMesh one, many;
    ASSERT_TRUE(one.build(geometry_.vertices, geometry_.indices, threads));
    NavBuildSettings small_tiles = settings_;
    small_tiles.tile_size = 32;  // 40 m at 0.25 m: 5 x 5 tiles, built on several threads
    small_tiles.build_threads = 4;
    NavBuildSettings small_single = small_tiles;
    small_single.build_threads = 1;
    ASSERT_TRUE(many.build(geometry_.vertices, geometry_.indices, small_tiles));
    NavMesh single;
    ASSERT_TRUE(single.build(geometry_.vertices, geometry_.indices, small_single));
    // Makes sure there is more than one tile to share out; with a single one the comparison of
    // thread counts would prove nothing. Equal bytes then show that the order in which threads
    // finish leaves no trace in the result.
    EXPECT_GT(many.tile_count(), 1);
    EXPECT_EQ(blob(many), blob(single));
}

TEST_F(NavCacheTest, CorruptOrMismatchingCacheIsRebuilt) {
    NavMesh reference;
    ASSERT_TRUE(reference.build(geometry_.vertices, geometry_.indices, settings_));
    const std::vector<uint8_t> good = blob(reference);
    const uint64_t key = reference.key();
    const std::string path = NavMesh::cache_file(dir_, key);

    // Another level's cache file, put where this one's belongs.
    Geometry other;
    other.ground(10);
    NavMesh other_mesh;
    // This blob is intact in itself and wrong only in its key, so it shows that the cache checks
    // which level a file belongs to, not just whether it is damaged.
    ASSERT_TRUE(other_mesh.build(other.vertices, other.indices, settings_));
    const std::vector<uint8_t> foreign = blob(other_mesh);

    struct Case {
        const char* name;
        std::function<void(std::vector<uint8_t>&)> spoil;
    };
    const Case cases[] = {
        {"empty", [](std::vector<uint8_t>& b) { b.clear(); }},
        {"cut in half", [](std::vector<uint8_t>& b) { b.resize(b.size() / 2); }},
        {"one tile byte flipped", [](std::vector<uint8_t>& b) { b[b.size() - 40] ^= 0x10; }},
        {"wrong magic", [](std::vector<uint8_t>& b) { b[0] = 'X'; }},
        {"a byte too many", [](std::vector<uint8_t>& b) { b.push_back(0); }},
        {"another level's mesh", [&](std::vector<uint8_t>& b) { b = foreign; }},
        {"noise",
         [](std::vector<uint8_t>& b) {
             // Fills the blob with a fixed pattern (7, 138, 13, ...) and keeps its length, so a
             // check of the size alone would not reject it.
             for (size_t i = 0; i < b.size(); ++i)
                 b[i] = static_cast<uint8_t>(i * 131 + 7);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> spoilt = good;
        c.spoil(spoilt);
        std::filesystem::create_directories(dir_);
        {
            // The inner block closes the stream, and so flushes it, before build_cached reads the
            // same path.
            std::ofstream f(path, std::ios::binary | std::ios::trunc);
            f.write(reinterpret_cast<const char*>(spoilt.data()),
                    static_cast<std::streamsize>(spoilt.size()));
        }
        NavMesh m;
        ASSERT_TRUE(m.build_cached(geometry_.vertices, geometry_.indices, settings_, dir_));
        // A spoilt file is no error for the caller: the call still succeeds, but by building, and
        // gives the same bytes as the reference.
        EXPECT_EQ(m.source(), NavMeshSource::built);
        EXPECT_EQ(blob(m), good);
        // The rebuilt mesh replaced the spoilt file.
        NavMesh again;
        ASSERT_TRUE(again.build_cached(geometry_.vertices, geometry_.indices, settings_, dir_));
        EXPECT_EQ(again.source(), NavMeshSource::cache);
        EXPECT_EQ(blob(again), good);
    }
    // Here the bytes are intact and only the expected key is off by one, which must be enough to
    // refuse them.
    EXPECT_FALSE(NavMesh().deserialize(good.data(), good.size(), key + 1));
}

// Processes that bake the same level at once on an empty cache each publish a whole file, and a reader
// among them finds either no file or a whole one, never a half-written mesh.
TEST_F(NavCacheTest, WritersThatStartTogetherEachPublishAWholeFile) {
    NavMesh mesh;
    // Built before any fork, so every child inherits the same mesh and all writers publish
    // identical bytes.
    ASSERT_TRUE(mesh.build(geometry_.vertices, geometry_.indices, settings_));
    const std::string path = NavMesh::cache_file(dir_, mesh.key());
    std::filesystem::create_directories(dir_);
    // The pipe is a starting gate. Nothing is ever written to it: the children block in read()
    // until the last write end is closed, and then all see the end of the stream together.
    int start[2];
    ASSERT_EQ(pipe(start), 0);
    std::vector<pid_t> children;
    const auto spawn = [&](const std::function<bool()>& body) {
        const pid_t child = fork();
        if (child == 0) {
            // Each child has to close its own copy of the write end, or that copy would keep the
            // pipe open and the child would wait for itself forever.
            close(start[1]);
            char c;
            if (::read(start[0], &c, 1) != 0) _exit(2);  // the parent closing its end starts everyone
            // _exit ends the child here. If it returned into the test, it would go on to run the
            // fixture's destructor and delete the directory the others are using. The status tells
            // a failed body (1) from a failed start (2).
            _exit(body() ? 0 : 1);
        }
        children.push_back(child);
    };
    // Six writers with twenty saves each replace the same path 120 times.
    for (int writer = 0; writer < 6; ++writer) {
        spawn([&] {
            for (int i = 0; i < 20; ++i)
                if (!mesh.save(path)) return false;
            return true;
        });
    }
    // The reader polls while the writers work. A missing file is fine, but once exists() says yes,
    // the load must succeed, which holds only if a finished file takes the old one's place in one
    // step.
    spawn([&] {
        for (int i = 0; i < 2000; ++i) {
            if (!std::filesystem::exists(path)) continue;  // once there, it is only ever replaced
            NavMesh read;
            if (!read.load(path, mesh.key())) return false;
        }
        return true;
    });
    close(start[0]);
    close(start[1]);
    // All children are waited for before the directory is listed, since a writer still at work
    // could have its temporary file there.
    for (const pid_t child : children) {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        // The exit status has a meaning only if the child exited by itself, so one killed by a
        // signal fails here too.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
    }
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(dir_))
        left.push_back(entry.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{std::filesystem::path(path).filename().string()})
        << "no temporary file is left behind";
    NavMesh loaded;
    ASSERT_TRUE(loaded.load(path, mesh.key()));
    EXPECT_EQ(blob(loaded), blob(mesh));
}

TEST_F(NavCacheTest, ALaterWriterRemovesTemporariesThatKilledWritersLeft) {
    namespace fs = std::filesystem;
    fs::create_directories(dir_);
    const auto make = [&](const std::string& name, std::chrono::seconds age) {
        const fs::path p = fs::path(dir_) / name;
        // The temporary stream is closed at the end of this statement, before the time is set
        // back; a later write would make the file new again.
        std::ofstream(p) << "half a mesh";
        fs::last_write_time(p, fs::file_time_type::clock::now() - age);
        return p;
    };
    // Two files have a temporary's form of name and differ in age, 120 s against 5 s, on either
    // side of the one-minute limit. The third is as old as the first, so only its name can save
    // it.
    const fs::path stale = make("00000000000000aa.navmesh.Ab3xYz", std::chrono::seconds(120));
    const fs::path writing = make("00000000000000bb.navmesh.Qr7tUv", std::chrono::seconds(5));
    const fs::path other = make("notes.navmesh.txt", std::chrono::seconds(120));
    NavMesh mesh;
    // The cleanup is part of saving to the cache; the test makes no separate call for it.
    ASSERT_TRUE(mesh.build_cached(geometry_.vertices, geometry_.indices, settings_, dir_));
    EXPECT_FALSE(fs::exists(stale)) << "a minute old: its writer is gone";
    EXPECT_TRUE(fs::exists(writing)) << "its writer may still be at work";
    EXPECT_TRUE(fs::exists(other)) << "not a writer's temporary";
    EXPECT_TRUE(fs::exists(NavMesh::cache_file(dir_, mesh.key())));
}

// ---- baking from a scene's colliders ----------------------------------------------------------------------

class NavSceneTest : public NavTest {
  protected:
    NavSceneTest() {
        register_physics_types();
        engine.set_scene_builder(&scenes_);
        // The same level as walled_ground(), made of boxes. The ground is centred at y = -0.5 and
        // 1 m thick, so its top is at 0; the wall is centred at 1.5 and 3 m high, so it stands
        // from 0 to 3.
        scenes_.scenes["Walled"] = [](Engine& e) {
            SceneObject* ground = e.create_object("Ground");
            ground->transform().set_position({0, -0.5f, 0});
            ground->add_component<BoxCollider>()->size = {40, 1, 40};
            SceneObject* wall = e.create_object("Wall");
            wall->transform().set_position({0, 1.5f, 0});
            wall->add_component<BoxCollider>()->size = {1, 3, 16};
            SceneObject* trigger = e.create_object("Trigger");  // triggers are not walls
            trigger->transform().set_position({-4, 1, 0});
            // The trigger covers x from -5 to -3 and z from -15 to 15, right across the way from
            // the start to the wall, so it would be a second obstacle if it were baked.
            auto* t = trigger->add_component<BoxCollider>();
            t->size = {2, 2, 30};
            t->is_trigger = true;
            SceneObject* walker = e.create_object("Walker");
            walker->transform().set_position(k_start);
            walker->add_component<NavMeshAgent>();
        };
        // A creature: a kinematic body with its own collider that walks the mesh.
        scenes_.scenes["Creature"] = [](Engine& e) {
            SceneObject* ground = e.create_object("Ground");
            ground->transform().set_position({0, -0.5f, 0});
            ground->add_component<BoxCollider>()->size = {40, 1, 40};
            SceneObject* walker = e.create_object("Walker");
            walker->transform().set_position(k_start);
            auto* capsule = walker->add_component<CapsuleCollider>();
            capsule->center = {0, 1, 0};
            capsule->radius = 0.4f;
            capsule->height = 2;
            // The kinematic body is what sets this capsule apart from the ground's collider: the
            // collider of a body that moves is left out of the bake.
            walker->add_component<RigidBody>()->set_kinematic(true);
            walker->add_component<NavMeshAgent>();
        };
        scenes_.scenes["Empty"] = [](Engine& e) {
            SceneObject* walker = e.create_object("Walker");
            walker->transform().set_position(k_start);
            walker->add_component<NavMeshAgent>();
        };
    }
    // Looks the walker up anew on each call, because loading a scene replaces its objects and a
    // pointer from the previous scene must not be used. A scene with a "Walker" has to be loaded
    // first.
    NavMeshAgent* walker() { return engine.find_by_name("Walker")->get_component<NavMeshAgent>(); }

    test::FunctionScenes scenes_;
};

TEST_F(NavSceneTest, ABodyThatWalksTheMeshIsNoPartOfIt) {
    ASSERT_TRUE(engine.load_scene_now({-1, "Creature", ""}));
    ASSERT_TRUE(nav.has_mesh());
    // Baked in, its capsule would cut a hole where it stands and the agent would start off its spot.
    Vec3 out;
    // The capsule's radius is 0.4 m, so a hole of its shape would leave no mesh within the 0.3 m
    // searched here.
    ASSERT_TRUE(nearest_point(k_start, 0.3f, out));
    EXPECT_LT(flat_distance(out, k_start), 0.05f);
    engine.step_frame(1.0f / 60);
    EXPECT_LT(flat_distance(at(walker()), k_start), 0.05f);
}

TEST_F(NavSceneTest, SceneLoadBakesFromStaticColliders) {
    // The test never calls bake(): loading the scene must do it, and the walker created by the
    // scene must be on the mesh when the load returns.
    ASSERT_TRUE(engine.load_scene_now({-1, "Walled", ""}));
    ASSERT_TRUE(nav.has_mesh());
    NavMeshAgent* agent = walker();
    ASSERT_TRUE(agent->is_on_mesh());
    ASSERT_TRUE(agent->set_destination(k_goal));
    int frames_inside = 0;
    EXPECT_TRUE(run_until(
        20.0f, [&] { return flat_distance(at(agent), k_goal) < 0.5f; },
        [&] { frames_inside += inside_wall(at(agent)) ? 1 : 0; }));
    EXPECT_EQ(frames_inside, 0);

    // A scene without colliders has no mesh: its agents find no path.
    ASSERT_TRUE(engine.load_scene_now({-1, "Empty", ""}));
    EXPECT_FALSE(nav.has_mesh());
    EXPECT_FALSE(walker()->set_destination(k_goal));
    EXPECT_FALSE(walker()->has_path());
    Vec3 out;
    EXPECT_FALSE(nearest_point(k_start, 5, out));

    // Back to the walled scene: its mesh is back (kept, not rebuilt) and the new agent joins the crowd.
    ASSERT_TRUE(engine.load_scene_now({-1, "Walled", ""}));
    EXPECT_TRUE(nav.has_mesh());
    EXPECT_TRUE(walker()->is_on_mesh());
    // One agent, after three loads that each created a walker: those of the earlier scenes have
    // left the crowd.
    EXPECT_EQ(nav.crowd_agent_count(), 1);
}

}  // namespace
}  // namespace engine::nav
