// The monster's defeat figure on a small level with the shipped monster and return marker: how long the
// monster stays hidden by what hit it, measured in game time from the swap; the slow motion and its end;
// a figure that goes before its normalisation; the flight after the strongest weapon and where it ends.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "engine/anim/AnimationPlayer.h"
#include "engine/anim/AnimationService.h"
#include "engine/audio/SoundSource.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/render/RenderTypes.h"
#include "game/creatures/AnimalsTurn.h"
#include "game/creatures/MorvaneHunts.h"
#include "game/creatures/ReturnToThePlayer.h"
#include "game/level/CommonScript.h"
#include "game/level/MyGamePlay.h"
#include "game/menu/SelectionDemoScript.h"
#include "game/player/Controller.h"
#include "game/player/MyPlayer.h"
#include "game/state/ProgressKeys.h"
#include "tests/game/GameTestWorld.h"

namespace {

using engine::SceneObject;
using engine::Vec3;

// Each test opens the fixture level, hits the monster by a shot, the torch or a direct call, then
// steps fixed frames of 1/60 s and watches two signs: the defeat figure appearing, which marks the
// swap, and the monster being active again, which marks its return. Durations are differences of
// the engine's game clock, so slow motion stretches the number of frames but not the measured
// time. The hit's settings live in static fields that outlive a scene, so the cases reset them
// before open() loads the level again. The scene pointers are null until open() has run and belong
// to the level it loaded last.
constexpr float k_frame = 1.0f / 60;
// Has to match the Holster and Draw clips that open() adds. The waits of k_switch + 0.1f then come
// to one second, 60 frames at normal speed, and end after the draw.
constexpr float k_switch = 0.4f + 0.5f;  // the fixture's holster and draw
const std::string k_dir = std::string(MORVANE_TEST_DIR) + "/game/missions";
const std::string k_templates = std::string(MORVANE_DATA_DIR) + "/scenes/templates";

void reset_class_fields() {
    SelectionDemoScript::isWeaponDemo = 0;
    MyPlayer::camBoundFromMyPlayer = 1;
    Controller::camBoundFromContrlor = 1;
    MyGamePlay::isFromLit = 0;
    MorvaneHunts::isRunningAway = 0;
    // The flight test ends its cases with this at -1, so without the reset the next case would
    // start from that value.
    ReturnToThePlayer::resetDist = 3;
}

// Leaves height out, so an offset in y doesn't count: {0, 5, 0} and {3, 0, 4} are 5 apart.
float flat_distance(Vec3 a, Vec3 b) {
    return std::hypot(a.x - b.x, a.z - b.z);
}

class DefeatTest : public ::testing::Test, protected game_test::GameTestWorld {
  protected:
    DefeatTest() {
        engine::register_render_types();
        engine::log::set_quiet(true);
        reset_class_fields();
        // EXPECT and not ASSERT, because gtest's ASSERT macros return from the function and can't
        // be used in a constructor.
        EXPECT_TRUE(library.load_templates(k_templates).empty());
        EXPECT_TRUE(library.load_templates(k_dir + "/defeat_templates").empty());
    }
    ~DefeatTest() override {
        reset_class_fields();
        // The time scale is set on the engine as a whole, so a test that stops during the slow
        // motion would otherwise hand 0.15 to the next one.
        engine::set_time_scale(1);
        engine::log::set_quiet(false);
    }

    // The level with the torch in hand, the defeat figure's "Hit" lasting `hit` seconds.
    void open(float hit) {
        // These two clips go into the shared library before the scene is loaded; the weapon and
        // camera clips below are added to players that can be found only once the scene exists.
        engine::ClipLibrary& clips = engine.find_service<engine::AnimationService>()->clips();
        clips.add({"Hit", hit, engine::WrapMode::clamp, {}});
        clips.add({"Defeated", 2.4f, engine::WrapMode::clamp, {}});
        store.write(keys::Torches, 7);
        ASSERT_TRUE(engine.load_scene_now({-1, "Defeat Fixture", k_dir + "/defeat_fixture.json"}));
        gp = engine.find_object_of_type<MyGamePlay>();
        common = engine.find_object_of_type<CommonScript>();
        monster = named("Morvane");
        for (int i = 0; i < 8; ++i) {
            engine::AnimationPlayer* p = gp->weaponSelected[static_cast<size_t>(i)].get();
            p->add_clip({"Holster", 0.4f, engine::WrapMode::once, {}});
            p->add_clip({"Draw", 0.5f, engine::WrapMode::once, {}});
            p->add_clip({"Idle", 2, engine::WrapMode::loop, {}});
            if (i < 4) p->add_clip({"Fire", 0.25f, engine::WrapMode::once, {}});
        }
        named("Main Camera")
            ->get_component<engine::AnimationPlayer>()
            ->add_clip({"CamShakeOnFire", 0.3f, engine::WrapMode::once, {}});
        seconds(k_switch + 0.1f);
    }
    void frames(int n) { GameTestWorld::frames(n, k_frame); }
    // Game seconds at the current time scale.
    void seconds(float s) { frames(static_cast<int>(std::lround(s / engine.time().scale() / k_frame))); }
    double now() const { return engine.time().time(); }
    // Frames until `done`, at most `limit`; false when it never came.
    bool run_until(const std::function<bool()>& done, int limit = 20000) {
        // The condition is tested before a frame is run, so one that already holds costs no frame.
        // The default limit of 20000 frames is about 333 s of game time at normal speed, but only
        // 50 s at scale 0.15.
        for (int i = 0; i < limit && !done(); ++i)
            frames(1);
        return done();
    }

    // Finds inactive objects too: the slow-motion test reads "Camera Collections" through it while
    // that object is switched off.
    SceneObject* named(const char* name) const { return engine.find_by_name_any(name); }
    SceneObject* figure() const { return engine.find_by_name("Defeat Figure"); }
    bool sound_on(const char* name) const {
        return named(name)->get_component<engine::SoundSource>()->enabled();
    }
    engine::nav::NavMeshAgent* agent() const { return monster->get_component<engine::nav::NavMeshAgent>(); }

    // A shot of `weapon` at the monster, the weapon drawn first.
    void shoot(int weapon) {
        store.write(keys::Weapons, weapon);
        gp->OnClickWeaponSwitch(0);
        seconds(k_switch + 0.1f);
        SceneObject* cam = named("Main Camera");
        // Aimed after the weapon switch, since the monster may move during that second. No frame
        // runs between the aim and the shot, so the camera still points at the chest when it is
        // fired.
        const Vec3 chest = monster->transform().position() + Vec3{0, 1.5f, 0};
        cam->transform().set_rotation(engine::Quat::look_rotation(chest - cam->transform().position()));
        gp->OnClickFire();
    }
    // What the torch ray does on the monster.
    void torch_stun() {
        // This flag sets the torch apart from the table's bound swap, which makes the same call
        // with the flag at 0 and expects 1.8 s away instead of 10.
        MyGamePlay::isFromLit = 1;
        gp->CallLH_Stunned();
    }
    // Play as the defeat figure's normalisation leaves it.
    void expect_normal_play() const {
        EXPECT_FLOAT_EQ(engine.time().scale(), 1);
        EXPECT_EQ(MyGamePlay::screenConter, 1);
        EXPECT_FLOAT_EQ(MyGamePlay::hitDistance, 9);
        EXPECT_TRUE(named("Camera Collections")->active_self());
        EXPECT_FALSE(sound_on("Monster Hit Sound"));
        EXPECT_EQ(MyPlayer::camBoundFromMyPlayer, 1);
        EXPECT_EQ(Controller::camBoundFromContrlor, 1);
    }
    // Game seconds from the swap to the monster's return, and where it came back.
    float hidden_for(Vec3& back_at) {
        // The figure has to be awaited first: the monster is still active until the swap, so
        // waiting for it alone would end at once. Both moments are seen to within a frame, about
        // 0.017 s at normal speed, which the callers' tolerance of 0.05 s covers.
        EXPECT_TRUE(run_until([&] { return figure() != nullptr; })) << "the defeat figure is placed";
        const double swapped = now();
        EXPECT_TRUE(run_until([&] { return monster->active_self(); })) << "the monster comes back";
        back_at = monster->transform().position();
        return static_cast<float>(now() - swapped);
    }

    MyGamePlay* gp = nullptr;
    CommonScript* common = nullptr;
    SceneObject* monster = nullptr;
};

// With a "Hit" of 1.8 s, weapon 1 hides the monster for the clip alone, and weapons 2 and 3 for
// the clip plus 10 s, 11.8 in all. The torch gives a flat 10 s, and a stun before the shot makes
// weapons 2 and 3 follow the torch's time, without the flight.
TEST_F(DefeatTest, TheMonsterStaysHiddenByWhatHitItAndComesBackWhereItWasSwappedOut) {
    enum Cause { torch, shot, bound_call };
    const struct {
        const char* name;
        bool torch_first;  // a torch stun, played out, before this
        Cause cause;
        int weapon;
        float hidden;
        bool flees;
    } cases[] = {
        {"torch ray", false, torch, 0, 10, false},
        {"weapon 1", false, shot, 1, 1.8f, false},
        {"weapon 2", false, shot, 2, 11.8f, false},
        {"weapon 3", false, shot, 3, 11.8f, true},
        {"weapon 2 after a torch stun", true, shot, 2, 10, false},
        {"weapon 3 after a torch stun", true, shot, 3, 10, false},
        {"a bound swap with weapon 0", false, bound_call, 0, 1.8f, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        reset_class_fields();
        open(1.8f);
        Vec3 back_at;
        if (c.torch_first) {
            torch_stun();
            hidden_for(back_at);
            // Lets the first figure go, so that the next hidden_for() can't take it for the figure
            // of the second hit.
            frames(2);
            ASSERT_EQ(figure(), nullptr);
        }
        // Read before the shot, whose weapon switch takes a second, so the bound of 0.05 also
        // needs the monster to stand still in that time.
        const Vec3 swapped_at = monster->transform().position();
        if (c.cause == torch) torch_stun();
        if (c.cause == shot) shoot(c.weapon);
        if (c.cause == bound_call) {
            store.write(keys::Weapons, c.weapon);
            gp->CallLH_Stunned();
        }

        EXPECT_NEAR(hidden_for(back_at), c.hidden, 0.05f);
        EXPECT_LT(flat_distance(back_at, swapped_at), 0.05f);
        frames(1);
        EXPECT_EQ(figure(), nullptr) << "the figure is gone";
        EXPECT_EQ(MorvaneHunts::isRunningAway, c.flees ? 1 : 0);
        if (c.flees) {
            EXPECT_FLOAT_EQ(agent()->speed, 12);
            EXPECT_TRUE(agent()->enabled());
            EXPECT_TRUE(monster->get_component<MorvaneHunts>()->enabled());
            EXPECT_TRUE(monster->get_component<engine::AnimationPlayer>()->is_playing("Run"));
            EXPECT_TRUE(sound_on("Monster Chase"));
        }
    }
}

TEST_F(DefeatTest, SlowMotionUnderTheDefeatCameraEndsOneAndAHalfGameSecondsAfterTheSwap) {
    for (int weapon : {2, 3}) {
        SCOPED_TRACE(weapon);
        reset_class_fields();
        open(1.8f);
        shoot(weapon);
        frames(1);
        EXPECT_FLOAT_EQ(engine.time().scale(), 0.15f);
        EXPECT_EQ(MyGamePlay::screenConter, 0);
        EXPECT_FALSE(named("Camera Collections")->active_self());
        ASSERT_TRUE(run_until([&] { return figure() != nullptr; }));
        EXPECT_TRUE(sound_on("Monster Hit Sound"));

        // At scale 0.15 this is 1.45 / 0.15 * 60 = 580 frames, which stops 0.05 game seconds short
        // of the end of the slow motion.
        seconds(1.45f);
        EXPECT_FLOAT_EQ(engine.time().scale(), 0.15f) << "still slowed";
        // The frame count is fixed from the scale at the call: 40 frames. About 20 of them reach
        // the 1.5 s mark, and the rest run at normal speed, far from the monster's return at 11.8
        // s.
        seconds(0.1f);
        expect_normal_play();
        EXPECT_FALSE(monster->active_self()) << "normal play, the monster still away";
    }
}

TEST_F(DefeatTest, AFigureThatGoesBeforeItsNormalisationNeverLeavesTheGameSlowed) {
    // "Hit" shorter than the 1.5 s before the normalisation: the weapon-1 return comes first.
    const struct {
        const char* name;
        int shot_with;
    } cases[] = {{"weapon 1", 1}, {"slowed by weapon 2, then read as weapon 1", 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        reset_class_fields();
        open(0.5f);
        shoot(c.shot_with);
        // No frame has run since the shot. In the second case the game is therefore slowed by
        // weapon 2, but the return is weapon 1's, after 0.5 s.
        store.write(keys::Weapons, 1);
        Vec3 back_at;
        EXPECT_NEAR(hidden_for(back_at), 0.5f, 0.05f);
        expect_normal_play();
    }
}

TEST_F(DefeatTest, TheFlightEndsOnlyAtAnArmedReturnMarkerThenTheMonsterRoamsFromHome) {
    const struct {
        const char* name;
        bool disarm_during_defeat;
        bool swapped_at_the_marker;
        bool ends;
    } cases[] = {
        {"armed by the hit", false, false, true},
        {"disarmed before the flight", true, false, false},
        {"swapped out next to the marker", false, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        reset_class_fields();
        open(1.8f);
        if (c.swapped_at_the_marker) {
            // One unit from the retreat at {30, 0, 12}. The monster roams there by itself, and is
            // then swapped out well within the marker's 3 units.
            named("Home Point")->transform().set_position({29, 0, 12});
            ASSERT_TRUE(run_until([&] {
                return flat_distance(monster->transform().position(), {29, 0, 12}) < 0.3f;
            }));
        }
        shoot(3);
        ASSERT_TRUE(run_until([&] { return figure() != nullptr; }));
        // Done after the swap and before the return, so the flight starts with the marker
        // disarmed.
        if (c.disarm_during_defeat) ReturnToThePlayer::resetDist = -1;
        ASSERT_TRUE(run_until([&] { return monster->active_self(); }));
        EXPECT_EQ(MorvaneHunts::isRunningAway, 1) << "the marker waits while the monster is hidden";

        // 30 units at 12 a second, with time to spare.
        run_until([] { return MorvaneHunts::isRunningAway == 0; }, static_cast<int>(6 / k_frame));
        // The wait's result is dropped because the disarmed case is meant to use up its 6 s. An
        // armed marker ends the flight about 3 units out, hence 3.1; without it the monster runs
        // on to within 1 unit.
        EXPECT_LT(flat_distance(monster->transform().position(), {30, 0, 12}), c.ends ? 3.1f : 1.0f)
            << "at its retreat";
        EXPECT_EQ(MorvaneHunts::isRunningAway, c.ends ? 0 : 1);
        EXPECT_FLOAT_EQ(ReturnToThePlayer::resetDist, -1);
        if (c.ends) {
            frames(1);
            EXPECT_FLOAT_EQ(agent()->speed, 6.5f);
            EXPECT_TRUE(monster->get_component<engine::AnimationPlayer>()->is_playing("Walk"));
            EXPECT_FALSE(sound_on("Monster Chase"));
            const Vec3 home = named("Home Point")->transform().position();
            // In the last case home is the point moved next to the marker, so it is read from the
            // scene and not written as a constant.
            EXPECT_LT(flat_distance(agent()->destination(), home), 0.5f) << "roaming from home again";
        } else {
            EXPECT_FLOAT_EQ(agent()->speed, 12);
        }
    }
}

}  // namespace
