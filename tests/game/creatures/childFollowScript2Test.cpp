// The companion soldier as shipped, on a small level with a navigation mesh: where it stops beside the
// player, which zombies it shoots and when, that it never shoots on the run, and that its hits knock down
// and kill by the chasers' own rule, with the player's effects and the level's removal count.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/anim/AnimationPlayer.h"
#include "engine/audio/SoundSource.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/render/RenderTypes.h"
#include "game/creatures/AnimalsTurn.h"
#include "game/creatures/childFollowScript2.h"
#include "game/level/CommonScript.h"
#include "game/menu/MyMenuScript.h"
#include "game/menu/SelectionDemoScript.h"
#include "tests/game/GameTestWorld.h"

namespace {

using engine::SceneObject;
using engine::Vec3;

constexpr float k_dt = 1.0f / 60.0f;
constexpr float k_fire_clip = 0.6f;  // the soldier's "Firing Rifle": one shot each
const std::string k_dir = std::string(MORVANE_TEST_DIR) + "/game/creatures";
const std::string k_templates = std::string(MORVANE_DATA_DIR) + "/scenes/templates";

// Leaves height out, so a destination on the mesh and a player's origin above it still compare as
// close: (0, 2, 0) and (3, 9, 4) are 5 apart.
float flat_distance(Vec3 a, Vec3 b) {
    return std::hypot(a.x - b.x, a.z - b.z);
}

// Loading is kept out of the constructor so that a test can set statics first and can reload for
// each row of its table. Each load() replaces all the pointers below, so none may be kept across
// it.
class CompanionTest : public ::testing::Test, protected game_test::GameTestWorld {
  protected:
    CompanionTest() {
        engine::register_render_types();
        engine::log::set_quiet(true);
        SelectionDemoScript::isWeaponDemo = 0;
        EXPECT_TRUE(library.load_templates(k_templates).empty());
    }
    ~CompanionTest() override {
        // ItsKillsCountTowardTheLevelsRemovals changes these two statics, and they would otherwise
        // carry over into the next test.
        AnimalsTurn::damageRounds = 0;
        MyMenuScript::charContr = 0;
        engine::log::set_quiet(false);
    }

    // A failed ASSERT here returns from load() alone, not from the test that called it. The
    // closing frame lets the scene's first updates run before a test moves anything.
    void load() {
        ASSERT_TRUE(engine.load_scene_now({-1, "Companion Fixture", k_dir + "/companion_fixture.json"}));
        soldier = engine.find_by_name_any("Army Follower");
        follow = soldier->get_component<childFollowScript2>();
        player = engine.find_by_name_any("Player");
        zombie = engine.find_by_name_any("Zombie 1");
        common = engine.find_object_of_type<CommonScript>();
        frames(1);
    }
    void frames(int n) { GameTestWorld::frames(n, k_dt); }
    // Rounds instead of truncating: 0.6 s should be 36 frames, but a float quotient just under 36
    // would be cut to 35.
    void seconds(float s) { frames(static_cast<int>(std::lround(s / k_dt))); }
    engine::nav::NavMeshAgent* agent() const { return soldier->get_component<engine::nav::NavMeshAgent>(); }
    engine::AnimationPlayer* anim() const { return soldier->get_component<engine::AnimationPlayer>(); }
    // The zombie `d` units straight ahead of the soldier, measured as the soldier measures it.
    void zombie_ahead(float d) {
        const Vec3 at = soldier->transform().position();
        // x and y are the soldier's own, so the full distance is exactly d, which the ten-unit
        // limit case depends on.
        zombie->transform().set_position({at.x, at.y, at.z + d});
    }
    int hits_taken() const { return zombie->get_component<AnimalsTurn>()->passDamageRounds; }
    int copies(const char* name) const {
        int n = 0;
        // An object already marked as destroyed can still be in the list, so it is left out of the
        // count.
        for (const SceneObject* o : engine.objects())
            if (!o->destroyed() && o->name() == name) ++n;
        return n;
    }

    SceneObject* soldier = nullptr;
    childFollowScript2* follow = nullptr;
    SceneObject* player = nullptr;
    SceneObject* zombie = nullptr;
    CommonScript* common = nullptr;
};

TEST_F(CompanionTest, StopsAtExactlyThreeUnitsFromThePlayerAndRunsToCatchUpBeyond) {
    const struct {
        float z;
        bool runs;
    } cases[] = {{3, false}, {3.05f, true}, {8, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.z);
        load();
        // Disarmed, so that the speed and the clip checked below come from following alone and not
        // from shooting.
        follow->isAttacking = 0;
        const Vec3 at = soldier->transform().position();
        // Moved along one axis from the soldier's present position, which makes the gap exactly
        // c.z; 3 is the last distance at which it stands still.
        player->transform().set_position({at.x, at.y, at.z - c.z});
        frames(1);
        EXPECT_FLOAT_EQ(agent()->speed, c.runs ? 6 : 0);
        EXPECT_TRUE(anim()->is_playing(c.runs ? "Running" : "Idle"));
        if (c.runs) {
            EXPECT_LT(flat_distance(agent()->destination(), player->transform().position()), 0.5f);
        }
    }
}

TEST_F(CompanionTest, ShootsAZombieAtExactlyTenUnitsOncePerFiringClip) {
    const struct {
        float d;
        bool shoots;
    } cases[] = {{10, true}, {10.05f, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.d);
        load();
        zombie_ahead(c.d);
        frames(1);
        EXPECT_TRUE(anim()->is_playing(c.shoots ? "Firing Rifle" : "Idle"));
        // One frame plus 0.5 s is 31 frames, about 0.52 s and short of the 0.6 s clip. The next
        // 0.15 s brings it to 40 frames, about 0.67 s: past the first shot but well before a
        // second one at 1.2 s.
        seconds(k_fire_clip - 0.1f);
        EXPECT_EQ(hits_taken(), 0) << "not before the clip has played";
        seconds(0.15f);
        EXPECT_EQ(hits_taken(), c.shoots ? 1 : 0);
        EXPECT_EQ(zombie->active_self(), !c.shoots) << "knocked down";
        EXPECT_EQ(copies("Knocked Down Zombie"), c.shoots ? 1 : 0);
        if (!c.shoots) continue;
        EXPECT_TRUE(
            engine.find_by_name_any("Rifle Sound")->get_component<engine::SoundSource>()->is_playing());
        // The hit fell at most 0.67 s in, so the zombie is back by 2.2 s at the latest. This wait
        // ends near 2.27 s, too soon for another firing clip to have played and knocked it down
        // again.
        seconds(1.6f);
        EXPECT_TRUE(zombie->active_self()) << "back after 1.533 s";
    }
}

TEST_F(CompanionTest, NeverShootsWhileCatchingUpNorWhenNotArmed) {
    const struct {
        const char* name;
        bool catching_up;
        int armed;
    } cases[] = {{"catching up", true, 1}, {"not armed", false, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        load();
        follow->isAttacking = c.armed;
        // Four units is well inside the shooting range, so distance cannot be what holds the fire
        // in either case.
        zombie_ahead(4);
        // The player walks off faster than the soldier runs: it stays more than 3 units behind.
        if (c.catching_up) player->transform().set_position({0, 0, -3});
        // About three seconds, time for several firing clips of 0.6 s.
        for (int i = 0; i < static_cast<int>(3 / k_dt); ++i) {
            // 0.2 units a frame is 12 units a second, twice the soldier's running speed of 6, so
            // the gap keeps growing. The move comes before the frame, so the soldier sees the new
            // position in that same update.
            if (c.catching_up)
                player->transform().set_position(player->transform().position() + Vec3{0.2f, 0, 0});
            frames(1);
        }
        if (c.catching_up) {
            // Confirms that the soldier was still behind at the end; had it caught up, the absence
            // of hits would prove nothing about running.
            EXPECT_GT(engine::distance(soldier->transform().position(), player->transform().position()), 3);
        }
        EXPECT_EQ(hits_taken(), 0);
        EXPECT_TRUE(zombie->active_self());
    }
}

TEST_F(CompanionTest, ItsKillsCountTowardTheLevelsRemovals) {
    AnimalsTurn::damageRounds = 3;  // the weapon's starting count: the first hit kills
    MyMenuScript::charContr = 2;
    load();
    // Read after loading, so the checks compare against what the level starts with and not against
    // an assumed zero.
    const int removals = common->lvl8ZombieLenght;
    const int wave = CommonScript::zomRespawnCounter;
    // The reference turns false once its object is destroyed, whereas the raw zombie pointer could
    // no longer be asked.
    engine::ObjectRef target = zombie;
    zombie_ahead(6);
    seconds(k_fire_clip + 0.05f);
    EXPECT_FALSE(target) << "destroyed";
    EXPECT_EQ(copies("Dead Zombie"), 1);
    // Exactly one more in each counter: the kill is neither missed nor counted twice.
    EXPECT_EQ(common->lvl8ZombieLenght, removals + 1);
    EXPECT_EQ(CommonScript::zomRespawnCounter, wave + 1);
}

}  // namespace
