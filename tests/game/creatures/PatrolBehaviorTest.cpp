// The patrol walkers on a fixture of bare points: when a point counts as reached, the one index every
// scripted walker shares, facing with pitch, the walk clip, a walker with no point at the shared index, and
// the plain walker's endless loop.
#include <gtest/gtest.h>

#include <string>

#include "engine/anim/AnimationPlayer.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "game/creatures/PatrolBehavior.h"
#include "game/creatures/PatrolBehaviorMereWala.h"
#include "tests/game/GameTestWorld.h"

namespace {

using engine::SceneObject;
using engine::Vec3;
using State = PatrolBehavior::PatrolBehaviorState;

const std::string k_dir = std::string(MORVANE_TEST_DIR) + "/game/creatures";

// The scripted walkers read static members of PatrolBehavior, so the fixture sets those statics
// before the scene loads and puts them back after each test. The clips go in before the first
// frame, so that "Walk" can be found by name once a walker starts it.
class PatrolTest : public ::testing::Test, protected game_test::GameTestWorld {
  protected:
    PatrolTest() {
        engine::log::set_quiet(true);
        engine::log::clear_history();
        PatrolBehavior::footLook = 1;  // no intro camera to aim here
        PatrolBehavior::triger = 2;
        EXPECT_TRUE(engine.load_scene_now({-1, "Patrol Fixture", k_dir + "/patrol_fixture.json"}));
        for (const char* name : {"Walker A", "Walker B", "Short Walker"})
            obj(name)->get_component<engine::AnimationPlayer>()->add_clip(
                {"Walk", 1, engine::WrapMode::loop, {}});
        a = walker("Walker A");
        b = walker("Walker B");
    }
    ~PatrolTest() override {
        // Statics outlive the engine and the fixture, so a leftover index of 1 would send the next
        // test's walkers to their second points.
        PatrolBehavior::footLook = PatrolBehavior::triger = PatrolBehavior::patrolPointIndex = 0;
        engine::log::set_quiet(false);
    }

    // Hides the base helper and fixes the step at 1/60 s, so 30 frames are half a second.
    void frames(int n) { GameTestWorld::frames(n, 1.0f / 60); }
    SceneObject* obj(const char* name) const { return engine.find_by_name_any(name); }
    PatrolBehavior* walker(const char* name) const { return obj(name)->get_component<PatrolBehavior>(); }
    // Both vectors have length one, so their dot product is the cosine of the angle between them;
    // 0.9999 allows about 0.8 degrees. Height counts too. The object must not stand on p itself,
    // where there is no direction to compare.
    static bool heads_for(const SceneObject& o, Vec3 p) {
        const Vec3 to = (p - o.transform().position()).normalized();
        return o.transform().forward().dot(to) > 0.9999f;
    }

    PatrolBehavior* a = nullptr;
    PatrolBehavior* b = nullptr;
};

TEST_F(PatrolTest, APointIsReachedBelowHalfAUnit) {
    // With no speed the walker stays where the test puts it, so the distance it measures is the
    // one in the table.
    a->patrolWalkSpeed = 0;
    // Exactly 0.5 still counts as walking, as the limit is strict. The order matters: the state
    // carries over from case to case, and the second one leaves the walker waiting for the checks
    // after the loop.
    const struct {
        float distance;
        State state;
    } cases[] = {{0.5f, State::MovingToNextPatrolPoint}, {0.499f, State::WaitingForNextMove}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.distance);
        a->transform().set_position(obj("A0")->transform().position() - Vec3{0, 0, c.distance});
        frames(1);
        EXPECT_EQ(a->state(), c.state);
    }
    frames(1);
    EXPECT_EQ(PatrolBehavior::patrolPointIndex, 1) << "it leaves on the first waiting frame";
    EXPECT_EQ(a->state(), State::MovingToNextPatrolPoint);
}

TEST_F(PatrolTest, WhenOneWalkerReachesAPointEveryWalkerHeadsForItsNext) {
    frames(1);
    EXPECT_TRUE(heads_for(b->object(), obj("B0")->transform().position()));
    int n = 0;
    // The cap of 600 frames is ten seconds; running into it leaves the index at 0, which the next
    // assertion reports.
    while (PatrolBehavior::patrolPointIndex == 0 && ++n < 600)
        frames(1);
    ASSERT_EQ(PatrolBehavior::patrolPointIndex, 1) << "Walker A reached its first point";
    EXPECT_GT(engine::distance(b->transform().position(), obj("B0")->transform().position()), 5)
        << "Walker B did not reach its own";
    // The index may change after Walker B has had its turn in that frame; one more frame gives B
    // an update with the new index in either order.
    frames(1);
    EXPECT_TRUE(heads_for(b->object(), obj("B1")->transform().position()));
    EXPECT_NEAR(engine::distance(a->transform().position(), obj("A0")->transform().position()), 0.5f, 0.05f)
        << "at the point, about to leave it: 2 units a second";
}

TEST_F(PatrolTest, AWalkerFacesItsPointPitchIncludedAndWalksItsOneClip) {
    frames(1);
    EXPECT_TRUE(a->object().get_component<engine::AnimationPlayer>()->is_playing("Walk"));
    SceneObject* s = obj("Short Walker");
    s->get_component<PatrolBehavior>()->set_enabled(true);
    frames(2);
    EXPECT_TRUE(heads_for(*s, obj("S0")->transform().position()));
    // The y of a unit forward vector is the sine of the pitch, so 0.2 is about 11.5 degrees.
    // Without this, a point level with the walker would also pass the check above.
    EXPECT_GT(s->transform().forward().y, 0.2f) << "tilted up towards the higher point";
    EXPECT_TRUE(s->get_component<engine::AnimationPlayer>()->is_playing("Walk"));
}

TEST_F(PatrolTest, AWalkerWithNoPointAtTheSharedIndexStandsUntilTheIndexComesBack) {
    SceneObject* s = obj("Short Walker");
    PatrolBehavior* short_walker = s->get_component<PatrolBehavior>();
    short_walker->set_enabled(true);
    frames(1);
    // Written directly, as if another walker had arrived. This walker has one entry, so 0 is its
    // one valid index.
    PatrolBehavior::patrolPointIndex = 1;
    const Vec3 at = s->transform().position();
    frames(30);
    // Compared without a tolerance: even a single small step would show.
    EXPECT_EQ(s->transform().position(), at);
    EXPECT_EQ(short_walker->GetCurrentDestination(), at);
    EXPECT_TRUE(short_walker->enabled()) << "its end of patrol does not fire";
    EXPECT_TRUE(engine::log::contains("patrolPoints has no point 1 (1 entries)"));
    // No re-enabling is needed; a valid index alone gets the walker going again.
    PatrolBehavior::patrolPointIndex = 0;
    frames(1);
    EXPECT_NE(s->transform().position(), at);
}

TEST_F(PatrolTest, ThePlainWalkerLoopsItsPointsForEver) {
    // With both scripted walkers off, a change of the shared index could not be blamed on them in
    // the last check.
    a->set_enabled(false);
    b->set_enabled(false);
    auto* plain = obj("Plain Walker")->get_component<PatrolBehaviorMereWala>();
    int visits[3] = {};
    int last = plain->point_index();
    for (int i = 0; i < 60 * 20; ++i) {
        frames(1);
        // The assignment inside the brackets updates last and picks the slot: going from 0 to 1
        // sets last to 1 and raises visits[1]. The starting point is therefore not counted until
        // the walker returns to it.
        if (plain->point_index() != last) ++visits[last = plain->point_index()];
    }
    EXPECT_GE(visits[0], 3) << "back to the first point after the last, again and again";
    EXPECT_GE(visits[1], 3);
    EXPECT_GE(visits[2], 3);
    EXPECT_EQ(PatrolBehavior::patrolPointIndex, 0) << "its index is its own";
}

}  // namespace
