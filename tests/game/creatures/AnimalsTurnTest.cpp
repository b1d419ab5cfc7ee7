// The chaser on a small level with a navigation mesh: what a hit does by the count, the exact bite and chase
// radii, the monster double's sounds and shake, the bomb modes (run, drain, end), creation resetting the
// mode, and a chase over the mesh that ends in the bite duel run by the level's CommonScript.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/anim/AnimationPlayer.h"
#include "engine/audio/SoundSource.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/data/SceneData.h"
#include "engine/effects/CameraShake.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/render/RenderTypes.h"
#include "engine/runtime/ServiceSet.h"
#include "engine/store/ProgressStore.h"
#include "engine/ui/Button.h"
#include "engine/ui/Widgets.h"
#include "game/GameTypes.h"
#include "game/creatures/AnimalsTurn.h"
#include "game/creatures/randommove.h"
#include "game/level/CommonScript.h"
#include "game/level/MyGamePlay.h"
#include "game/menu/FadeManager.h"
#include "game/menu/MyMenuScript.h"
#include "game/menu/SelectionDemoScript.h"
#include "tests/game/GameTestWorld.h"

namespace {

using engine::SceneObject;
using engine::Vec3;

// Puts chasers at measured distances from the player or the bomb planter, runs a frame or more at
// a fixed step, and reads the outcome from animation, agent speed, sounds, planter health and the
// duel's controls. The fixture loads the templates once and the level through load(), which a test
// calls again when it needs an untouched scene. Modes and counters are static class fields shared
// by the chasers, so a test sets them after loading, and the fixture clears them around the test.
constexpr float k_dt = 1.0f / 60.0f;
const std::string k_dir = std::string(MORVANE_TEST_DIR) + "/game";

// Static fields outlive the engine and its scene, so a mode left by one test would steer the next
// one in the same process. The constructor and the destructor both call this.
void reset_class_fields() {
    SelectionDemoScript::isWeaponDemo = 0;
    AnimalsTurn::isBombPlanting = 0;
    AnimalsTurn::damageRounds = 0;
    AnimalsTurn::mvClonCntrolr = 0;
    MyGamePlay::screenConter = 0;
    MyGamePlay::counDownCntroler = 0;
    FadeManager::fadeIn = 0;
    FadeManager::fadeOut = 0;
}

// Leaves height out, so a point on the navigation mesh and an object's origin compare by their
// place on the ground.
float flat_distance(Vec3 a, Vec3 b) {
    return std::hypot(a.x - b.x, a.z - b.z);
}
// An angle in degrees as the nearest value to 0 (359.9 is -0.1).
float wrapped(float degrees) {
    // std::remainder rounds the quotient to the nearest whole number, so the result lies from -180
    // to 180: 270 becomes -90.
    return std::remainder(degrees, 360.0f);
}

class AnimalsTurnTest : public ::testing::Test, protected game_test::GameTestWorld {
  protected:
    AnimalsTurnTest() {
        engine::register_render_types();
        engine::log::set_quiet(true);
        reset_class_fields();
        EXPECT_TRUE(library.load_templates(k_dir + "/level/templates").empty());
        EXPECT_TRUE(library.load_templates(k_dir + "/creatures/templates").empty());
        load();
    }
    ~AnimalsTurnTest() override {
        reset_class_fields();
        engine::log::set_quiet(false);
    }

    // The pointers are looked up again because the earlier ones belong to the scene being
    // replaced; a test must not keep its own across this call. The closing frame runs with the
    // player out of reach and leaves relaxingConter at 0, which the distance test relies on.
    // ASSERT_TRUE needs a function returning void, so it could not stand in the constructor
    // itself.
    void load() {
        ASSERT_TRUE(engine.load_scene_now({-1, "Chase Fixture", k_dir + "/creatures/chase_fixture.json"}));
        c1 = engine.find_by_name_any("Chaser 1")->get_component<AnimalsTurn>();
        c2 = engine.find_by_name_any("Chaser 2")->get_component<AnimalsTurn>();
        player = engine.find_by_name_any("Player");
        stab = engine.find_by_name_any("Stab Button");
        health = engine.find_by_name_any("Planter Health")->get_component<engine::Image>();
        shake = engine.find_by_name_any("Main Camera")->get_component<engine::CameraShake>();
        frames(1);  // level start
    }
    void frames(int n) { GameTestWorld::frames(n, k_dt); }
    static engine::nav::NavMeshAgent* agent(AnimalsTurn* c) {
        return c->object().get_component<engine::nav::NavMeshAgent>();
    }
    static engine::AnimationPlayer* anim(AnimalsTurn* c) {
        return c->object().get_component<engine::AnimationPlayer>();
    }
    static randommove* wanderer(AnimalsTurn* c) { return c->object().get_component<randommove>(); }
    static void put(AnimalsTurn* c, Vec3 p) { c->object().transform().set_position(p); }
    // Takes 0, 1 or 2 as an index into the names: 1 is the chase sound and 2 the walking sound.
    engine::SoundSource* mv_sound(int i) {
        static const char* names[] = {"Monster Sound 0", "Monster Chase", "Monster Walk"};
        return engine.find_by_name_any(names[i])->get_component<engine::SoundSource>();
    }
    // The bite duel began: CommonScript shows the stab controls and hides the panels.
    bool duel_began() const { return stab->active_self() && MyGamePlay::screenConter == 0; }

    // Borrowed from the loaded scene and good until the next load().
    AnimalsTurn* c1 = nullptr;
    AnimalsTurn* c2 = nullptr;
    SceneObject* player = nullptr;
    SceneObject* stab = nullptr;
    engine::Image* health = nullptr;
    engine::CameraShake* shake = nullptr;
};

TEST_F(AnimalsTurnTest, CreationResetsTheChaser) {
    // Both fields are set before the chaser is made, and no frame runs before the checks, so what
    // they see is the work of creation alone: damageRounds is taken over as passDamageRounds, and
    // a running bomb mode is left as it is.
    AnimalsTurn::damageRounds = 2;
    AnimalsTurn::isBombPlanting = 1;
    SceneObject* spawned = engine.instantiate(library.find_template("Chaser"), {10, 0, -10});
    ASSERT_TRUE(spawned);
    auto* c = spawned->get_component<AnimalsTurn>();
    EXPECT_EQ(AnimalsTurn::isBombPlanting, 1) << "a zombie respawned during the defence joins it";
    EXPECT_EQ(c->passDamageRounds, 2);
    EXPECT_EQ(c->localSpeed, 4) << "whatever the scene holds";
    EXPECT_EQ(c->relaxingConter, 1);
    EXPECT_EQ(c->_me.get(), spawned);
    EXPECT_EQ(c->playerForDist.get(), player);
    EXPECT_EQ(CommonScript::mainPlayer.get(), player);
    EXPECT_EQ(c->cmnObj.get(), engine.find_object_of_type<CommonScript>());

    load();
    EXPECT_EQ(AnimalsTurn::isBombPlanting, 0)
        << "the chasers of a newly loaded level start in the normal chase";
}

TEST_F(AnimalsTurnTest, HitsKnockDownUntilTheCountReachesThreeThenKill) {
    using enum ChaserHit;
    const struct {
        int hits_taken;  // passDamageRounds before the hit
        ChaserHit outcome;
        int after;
    } cases[] = {{-1, knocked_down, 0}, {0, knocked_down, 1}, {1, knocked_down, 2}, {2, knocked_down, 3},
                 {3, killed, 5},        {4, killed, 5},       {40, killed, 5}};
    // The hit outcomes are checked with a charContr other than 0. It is put back by hand below
    // because reset_class_fields does not cover this field.
    MyMenuScript::charContr = 5;
    // A knock-down adds one to the count, so 2 becomes 3, and the next hit kills. A kill sets the
    // count to 5 whatever it was: 3 and 40 both end there.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hits_taken);
        c1->passDamageRounds = c.hits_taken;
        EXPECT_EQ(c1->take_hit(), c.outcome);
        EXPECT_EQ(c1->passDamageRounds, c.after);
    }
    MyMenuScript::charContr = 0;

    // From the weapon's starting count: the chosen weapon's index, so a stronger weapon needs fewer hits.
    for (int start : {0, 1, 2, 3}) {
        SCOPED_TRACE(start);
        c1->passDamageRounds = start;
        int hits = 1;
        // The limit of 10 ends the loop should the kill not come. From a start of 2, the first hit
        // knocks down and makes the count 3, the second kills, and hits is 2, which is 4 - 2.
        while (c1->take_hit() == knocked_down && hits < 10)
            ++hits;
        EXPECT_EQ(hits, 4 - start);
    }
}

TEST_F(AnimalsTurnTest, BitesAtAttackDistAndChasesAtActivationDistance) {
    const struct {
        const char* name;
        float z;  // from the player, who stands at the origin
        bool bites;
        bool chases;
    } cases[] = {
        {"exactly at attackDist", 10, true, false},
        {"just beyond attackDist", 10.5f, false, true},
        {"exactly at ActivationDistance", 20, false, true},
        {"beyond ActivationDistance", 20.5f, false, false},
    };
    for (const auto& c : cases) {
        // A fresh level for each row, since a bite leaves the chaser inactive and the duel under
        // way.
        load();
        put(c1, {0, 0, c.z});
        frames(1);
        EXPECT_EQ(duel_began(), c.bites) << c.name;
        EXPECT_EQ(!c1->object().active_self(), c.bites) << c.name;
        // 0 from the load frame (the player out of reach), 1 again only by chasing.
        EXPECT_EQ(c1->relaxingConter, c.chases ? 1 : 0) << c.name;
        if (c.chases) {
            EXPECT_FLOAT_EQ(agent(c1)->speed, 4) << c.name;
            EXPECT_TRUE(anim(c1)->is_playing("Run")) << c.name;
            EXPECT_TRUE(wanderer(c1)->enabled()) << c.name;
            // The agent's destination may be moved onto the mesh, so it is compared with a small
            // tolerance.
            EXPECT_LT(flat_distance(agent(c1)->destination(), {0, 0, 0}), 0.3f) << c.name;
            EXPECT_NEAR(wrapped(c1->object().transform().euler_angles().x), 0, 1e-3f)
                << c.name << ": yaw only";
        }
        if (!c.bites && !c.chases) {
            EXPECT_FALSE(anim(c1)->is_playing("Run")) << c.name;
        }
    }
}

TEST_F(AnimalsTurnTest, TurnsTowardsThePlayerBySlerpKeepingTheYaw) {
    // With the reach cut to 1 the chaser can turn for the whole test without biting. At 4 units a
    // second the 121 frames cover about 8 of the 15 units, which would already be inside the usual
    // reach of 10.
    c1->attackDist = 1;
    put(c1, {15, 0, 0});  // the player lies along -x: a yaw of 270
    c1->object().transform().set_euler_angles({30, 0, 10});
    frames(1);
    const float first = c1->object().transform().euler_angles().y;
    // From a yaw of 0, the short way to 270 is 90 degrees down through 360, so the first step
    // lands a little below 360. A value under 180 would mean the long way round, and one of 359.9
    // or more that it had hardly turned.
    EXPECT_GT(first, 180) << "turning the short way, towards 270";
    EXPECT_LT(first, 359.9f);
    const Vec3 e = c1->object().transform().euler_angles();
    EXPECT_NEAR(wrapped(e.x), 0, 1e-3f);
    EXPECT_NEAR(wrapped(e.z), 0, 1e-3f);
    frames(120);
    EXPECT_NEAR(c1->object().transform().euler_angles().y, 270, 1.0f) << "settled on the player";
}

TEST_F(AnimalsTurnTest, MonsterDoubleSwitchesSoundsAndShakeAsItChasesLosesAndBites) {
    c1->is_MV = 1;
    // 15 lies between the bite radius of 10 and the chase radius of 20, and the 25 used below lies
    // beyond both, so no bite interferes.
    put(c1, {0, 0, 15});
    frames(1);
    EXPECT_TRUE(mv_sound(1)->enabled()) << "chase sound on";
    EXPECT_FALSE(mv_sound(2)->enabled()) << "walking sound off";
    EXPECT_TRUE(shake->enabled());

    put(c1, {0, 0, 25});
    frames(1);
    EXPECT_FALSE(mv_sound(1)->enabled()) << "the player got away";
    EXPECT_TRUE(mv_sound(2)->enabled());
    EXPECT_FALSE(shake->enabled());
    EXPECT_EQ(c1->relaxingConter, 0);
}

TEST_F(AnimalsTurnTest, OnlyAMonsterDoubleSilencesTheMonsterWhenItBites) {
    for (int is_mv : {0, 1}) {
        load();
        // The sounds and the shake are switched on by hand, so finding them off afterwards can
        // only come from the frame with the bite. An ordinary chaser must leave them on.
        for (int i = 0; i < 3; ++i)
            mv_sound(i)->set_enabled(true);
        shake->set_enabled(true);
        c1->is_MV = is_mv;
        put(c1, {0, 0, 5});
        frames(1);
        ASSERT_TRUE(duel_began()) << is_mv;
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(mv_sound(i)->enabled(), is_mv == 0) << "is_MV " << is_mv << " sound " << i;
        EXPECT_EQ(shake->enabled(), is_mv == 0) << is_mv;
    }
}

TEST_F(AnimalsTurnTest, BombModeRunsAtThePlanterUntilStrictlyWithinReach) {
    const Vec3 planter = engine.find_by_name_any("Bomb Planter")->transform().position();
    AnimalsTurn::isBombPlanting = 1;
    // Switched on first, so that finding it off shows the bomb mode stopped the wandering.
    wanderer(c1)->set_enabled(true);
    put(c1, planter + Vec3{0, 0, 10});  // exactly attackDist
    frames(1);
    EXPECT_TRUE(anim(c1)->is_playing("Run"));
    EXPECT_FLOAT_EQ(agent(c1)->speed, 4);
    EXPECT_FALSE(wanderer(c1)->enabled());
    EXPECT_FLOAT_EQ(health->fill_amount(), 1) << "no attack at exactly attackDist";
    EXPECT_LT(flat_distance(agent(c1)->destination(), planter), 0.3f);

    // Here the limit is exclusive, unlike the bite on the player: 10 still runs, 9.5 attacks.
    put(c1, planter + Vec3{0, 0, 9.5f});
    frames(1);
    EXPECT_TRUE(anim(c1)->is_playing("Attack"));
    EXPECT_FLOAT_EQ(agent(c1)->speed, 0);
    // The drain is 0.01 of the bar per second, about 0.000167 in one frame, so a single attacker
    // would need 100 seconds for a full bar. The chaser stays active, because an attack on the
    // planter is not the bite that starts the duel.
    EXPECT_NEAR(health->fill_amount(), 1 - 0.01f * k_dt, 1e-6f);
    EXPECT_TRUE(c1->object().active_self());
}

TEST_F(AnimalsTurnTest, EveryAttackingChaserDrainsThePlanter) {
    const Vec3 planter = engine.find_by_name_any("Bomb Planter")->transform().position();
    for (int attackers : {1, 2}) {
        load();
        // Set after load(), since the chasers created by loading put the mode back to 0.
        AnimalsTurn::isBombPlanting = 1;
        health->set_fill_amount(0.5f);
        put(c1, planter + Vec3{0, 0, 2});
        // At 30 units the second chaser is out of reach and drains nothing; at 2 it doubles the
        // loss, to about 0.000333 in the frame.
        put(c2, planter + Vec3{attackers == 2 ? 2.0f : 30.0f, 0, 0});
        frames(1);
        EXPECT_NEAR(health->fill_amount(), 0.5f - static_cast<float>(attackers) * 0.01f * k_dt, 1e-6f)
            << attackers;
    }
}

TEST_F(AnimalsTurnTest, PlanterHealthAtZeroEndsTheDefenceInTheDuel) {
    const Vec3 planter = engine.find_by_name_any("Bomb Planter")->transform().position();
    AnimalsTurn::isBombPlanting = 1;
    // Less than one frame's drain of about 0.000167, so the first attack uses it up, and the bar
    // must then read exactly 0 and not a negative amount.
    health->set_fill_amount(0.0001f);
    put(c1, planter + Vec3{0, 0, 2});
    put(c2, planter + Vec3{2, 0, 0});
    frames(1);
    EXPECT_EQ(health->fill_amount(), 0);
    EXPECT_EQ(AnimalsTurn::isBombPlanting, 2);
    // Both stand within reach, but the one that empties the bar also changes the mode to 2, and
    // the other no longer attacks. The check does not depend on which of them is updated first.
    EXPECT_NE(c1->object().active_self(), c2->object().active_self()) << "one bites; the other then stands";
    EXPECT_TRUE(stab->active_self()) << "the duel began";
    // The stab controls are shown but cannot be pressed.
    EXPECT_FALSE(stab->get_component<engine::Image>()->enabled());
    EXPECT_FALSE(stab->get_component<engine::Button>()->enabled());
    EXPECT_FALSE(stab->transform().find("Stab Icon")->object().get_component<engine::Image>()->enabled());
    EXPECT_FALSE(engine.find_by_name_any("Stab Text")->get_component<engine::Image>()->enabled());

    // Mode 2: the chasers stand, whoever comes near.
    engine.find_by_name_any("Enemies")->set_active(true);
    // Takes whichever chaser did not bite. It is then put 3 units from the player, where the
    // normal chase would bite at once.
    AnimalsTurn* standing = c1->object().active_self() ? c1 : c2;
    const float speed = agent(standing)->speed;
    put(standing, {0, 0, 3});
    frames(1);
    EXPECT_TRUE(standing->object().active_self());
    EXPECT_FLOAT_EQ(agent(standing)->speed, speed);
}

TEST_F(AnimalsTurnTest, WalkIdleCycle) {
    c1->is_MV = 1;
    mv_sound(2)->set_enabled(false);
    c1->PlayingWalkAnim();
    EXPECT_TRUE(mv_sound(2)->enabled());
    EXPECT_FLOAT_EQ(agent(c1)->speed, 0.7f);
    EXPECT_TRUE(anim(c1)->is_playing("Walk"));
    EXPECT_TRUE(wanderer(c1)->enabled());
    // The walk lasts 5 seconds, 300 frames. The two extra frames cover the cast cutting off a
    // fraction and the rounding of summed time steps; the 10 seconds of idling below are counted
    // the same way.
    frames(static_cast<int>(5 / k_dt) + 2);
    EXPECT_FALSE(mv_sound(2)->enabled());
    EXPECT_TRUE(anim(c1)->is_playing("Idle"));
    EXPECT_FLOAT_EQ(agent(c1)->speed, 0);
    EXPECT_FALSE(wanderer(c1)->enabled());
    frames(static_cast<int>(10 / k_dt) + 2);
    EXPECT_TRUE(anim(c1)->is_playing("Walk")) << "and round again";
}

TEST_F(AnimalsTurnTest, ChaserReachesThePlayerOverTheMeshAndTheDuelOutlivesIt) {
    // With the other chaser out of play, the duel can only be this one's doing.
    c2->object().set_active(false);
    c1->attackDist = 1.5f;
    // Raised above the starting distance of 30, so the chase begins on the first frame.
    c1->ActivationDistance = 40;
    put(c1, {0, 0, 30});
    SceneObject* task = engine.find_by_name_any("Task 1");
    ASSERT_TRUE(task->get_component<engine::Text>()->enabled());

    int frames_run = 0;
    // Stops after 1200 frames, 20 seconds, so a chaser that gets stuck fails the assertion below
    // and does not hang the test. The run should take 28.5 / 4, about 7.1 seconds or 428 frames;
    // the lower bound of 360 rules out a jump to the player.
    while (c1->object().active_self() && frames_run < 20 * 60) {
        frames(1);
        ++frames_run;
    }
    ASSERT_FALSE(c1->object().active_self()) << "the chaser never reached the player";
    EXPECT_GT(frames_run, 60 * 6) << "28.5 m at 4 m/s takes about seven seconds";
    EXPECT_TRUE(duel_began());
    EXPECT_FALSE(task->get_component<engine::Text>()->enabled()) << "descriptions hidden for the duel";
    EXPECT_TRUE(engine.find_object_of_type<CommonScript>()->getInfoZombieBiteAttck);

    // The duel is CommonScript's routine: the chaser's object being inactive does not stop it.
    frames(static_cast<int>(11 / k_dt) + 2);
    EXPECT_EQ(MyGamePlay::screenConter, 5);
    EXPECT_EQ(MyGamePlay::counDownCntroler, 1);
}

}  // namespace
