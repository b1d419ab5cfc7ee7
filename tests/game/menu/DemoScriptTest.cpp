// The intro scene on a fixture: the opening chain timed by its clips, the skip at any step, and the patrol
// encounter to its end (the player character's stop, the monster's walk, the crowd's run, fall and vanishing,
// the monster's lift, the hand-over to the stored level), each step at its time after the walk that fires it.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/anim/AnimationPlayer.h"
#include "engine/audio/SoundSource.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/render/RenderTypes.h"
#include "engine/ui/Widgets.h"
#include "game/creatures/PatrolBehavior.h"
#include "game/menu/DemoScript.h"
#include "game/menu/FadeManager.h"
#include "game/state/ProgressKeys.h"
#include "tests/game/TimelineWorld.h"

namespace {

using engine::SceneObject;

// Plays the intro scene through and checks what its steps leave behind: objects on or off, clips
// playing and their speeds, walkers, volumes and the loaded level. The fixture seeds the store,
// loads the scene and hands out clips, whose lengths set some of the delays. Tests then run to a
// given moment, or until a walker switches off, and time the steps that follow from there.
// Progress of the encounter shows in static fields of PatrolBehavior, so these are reset around
// each test.
const std::string k_dir = std::string(MORVANE_TEST_DIR) + "/game/menu";
// One file serves as both level 2 and level 5, so the tests tell the two apart by build index.
const std::string k_marker = std::string(MORVANE_TEST_DIR) + "/game/level/menu_fixture.json";
constexpr int k_intro_index = 12;

// These fields are static and outlive the scene, so values left by one test would reach the next.
// Hence the call in both the constructor and the destructor.
void reset_class_fields() {
    PatrolBehavior::patrolPointIndex = PatrolBehavior::switcherContr = 0;
    PatrolBehavior::triger = PatrolBehavior::footLook = 0;
    FadeManager::fadeIn = FadeManager::fadeOut = 0;
}

class IntroTest : public ::testing::Test, public game_test::TimelineWorld<IntroTest> {
  public:  // the step tables' checks reach the fixture
    IntroTest() {
        engine::register_render_types();
        engine::log::set_quiet(true);
        engine::log::clear_history();
        reset_class_fields();
        engine.scenes().set_build_list(
            {{2, "Level 2", k_marker},
             {5, "Level 5", k_marker},
             {k_intro_index, "Initial Play Scene", k_dir + "/intro_fixture.json"}});
        store.write(keys::MyLevel, 5);
        // Seeded with something other than 0, so that the opening test can see the scene clear it
        // in the first frame.
        store.write(keys::StopBlinks, 3);
        load();
    }
    ~IntroTest() override {
        reset_class_fields();
        engine::log::set_quiet(false);
    }

    // Loads the intro and gives its objects their clips (lengths in seconds); the scene starts with the next
    // frame.
    void load() {
        ASSERT_TRUE(engine.load_scene_now(*engine.scenes().entry(k_intro_index)));
        const struct {
            const char* object;
            std::vector<std::pair<const char*, float>> clips;
        } sets[] = {
            {"First Cam", {{"FirstMove", 14}}},
            {"Second Cam", {{"CamShake1", 3}}},
            {"Sound Fade", {{"Volum down", 4}}},
            {"Zoom Cam", {{"ZoomOut", 5}}},
            {"Backing Parent", {{"MoveBackwardParent", 5}}},
            {"Backing", {{"MoveBackward", 5}}},
            {"Crowd Cam", {{"Idle", 2}}},
            {"Monster", {{"Walk", 1}, {"Mutant Swiping", 2}, {"Lifting", 2}}},
            {"Crowd 1", {{"Walk", 1}, {"Running", 1}, {"Fall", 2}}},
            {"Crowd 2", {{"Walk", 1}, {"Running", 1}, {"Fall", 2}}},
            {"Player Character", {{"Walk", 1}, {"Sit To Stand", 2}, {"Check2", 3}, {"Head Noded", 2}}},
        };
        for (const auto& s : sets)
            for (const auto& [name, length] : s.clips)
                anim(s.object)->add_clip({name, length, engine::WrapMode::loop, {}});
        // Restarts the clock behind now() and run_to(), so times count from the latest load even
        // when one test loads the scene several times.
        mark_start();
    }

    PatrolBehavior* walker(const char* name) const { return obj(name)->get_component<PatrolBehavior>(); }
    float fade_alpha() const { return obj("Fade")->get_component<engine::Image>()->color().a; }
    int scene_index() { return engine.scenes().active_build_index(); }
    bool in_intro() { return scene_index() == k_intro_index; }
};

using Step = game_test::Step<IntroTest>;

TEST_F(IntroTest, TheOpeningIsTimedByItsClips) {
    frame();
    EXPECT_EQ(engine.time().scale(), 1);
    EXPECT_TRUE(active("Demo Running"));
    EXPECT_EQ(store.read(keys::StopBlinks), 0);
    // The speed does not stretch the chain: at 0.1 the 14 s clip would need 140 s, yet the first
    // step comes at 14 - 12 = 2 s.
    EXPECT_FLOAT_EQ(anim("First Cam")->speed("FirstMove"), 0.1f);
    EXPECT_EQ(anim("Crowd Cam")->wrap_mode("Idle"), engine::WrapMode::once);
    // "FirstMove" lasts 14 s: 12 s before its end comes the first step, then 3 s to the stand, the stand's
    // 2 s clip, and the walk's 4 s sound fade less one second.
    play_steps(0, {
                      {5, "Stand", [](IntroTest& t) { return t.playing("Player Character", "Sit To Stand"); },
                       nullptr},
                      {7, "Walk", [](IntroTest& t) { return t.walker("Player Character")->enabled(); },
                       [](IntroTest& t) { EXPECT_TRUE(t.playing("Sound Fade", "Volum down")); }},
                      {10, "FadeIOt", [](IntroTest& t) { return t.active("Fade"); }, nullptr},
                      {13, "CamSwitches", [](IntroTest& t) { return t.active("Second Cam"); },
                       [](IntroTest& t) { EXPECT_FALSE(t.active("First Cam")); }},
                  });
}

TEST_F(IntroTest, SkipFadesAsksForAnAdAndLoadsTheStoredLevelThreeSecondsLaterAtAnyStep) {
    // 0 s is before the first step, 6 s falls within the stand (5 to 7 s) and 12 s between the
    // fade and the camera switch (10 to 13 s); 25 s and 40 s lie after the opening.
    for (const double at : {0.0, 6.0, 12.0, 25.0, 40.0}) {
        SCOPED_TRACE(at);
        load();
        // The extra 1/60 s lets the scene start even in the 0 s case, before Skip() is called on
        // it.
        run_to(at + 1.0 / 60);
        ASSERT_TRUE(in_intro());
        obj("Demo")->get_component<DemoScript>()->Skip();
        EXPECT_TRUE(active("Fade"));
        EXPECT_FALSE(active("Demo Running"));
        frame();
        EXPECT_GT(fade_alpha(), 0) << "fading to black";
        run_to(at + 2.9);
        EXPECT_TRUE(in_intro());
        run_to(at + 3.1);
        EXPECT_EQ(engine.scenes().active_build_index(), 5) << "the stored level";
    }
}

TEST_F(IntroTest, TheFirstOfTwoSkipsEndsTheScene) {
    run_to(1);
    DemoScript* demo = obj("Demo")->get_component<DemoScript>();
    demo->Skip();
    run_to(2);
    demo->Skip();
    // The first skip, at 1 s, loads at 4 s; the second, at 2 s, would load at 5 s. So 4.1 s lies
    // between the two.
    run_to(4.1);
    ASSERT_EQ(engine.scenes().active_build_index(), 5);
    // With the stored level changed to 2, a load from the second skip would show as index 2
    // instead of passing unnoticed as another 5.
    store.write(keys::MyLevel, 2);
    for (int i = 0; i < 120; ++i)
        frame();
    EXPECT_EQ(engine.scenes().active_build_index(), 5) << "the second skip's load went with the intro";
}

TEST_F(IntroTest, TheEncounterPlaysToItsEndAndHandsOverToTheStoredLevel) {
    // The walker only comes on with the Walk step at 7 s, so without the 7.5 s bound the wait
    // could end before the walk had begun.
    const double walked =
        run_until([this] { return now() > 7.5 && !walker("Player Character")->enabled(); }, 30);
    ASSERT_LT(walked, 30) << "the player character walks its points";
    EXPECT_EQ(PatrolBehavior::patrolPointIndex, 2);
    // Times in this table count from the end of the walk: the first step is allowed 0.1 s, and
    // gaps of 6, 3, 3 and 6 s then give 6.1, 9.1, 12.1 and 18.1.
    play_steps(
        walked,
        {
            {0.1, "Stop", [](IntroTest& t) { return t.playing("Player Character", "Check2"); }, nullptr},
            {6.1, "CamShaking", [](IntroTest& t) { return t.active("Tension Sound"); },
             [](IntroTest& t) {
                 EXPECT_FALSE(t.active("Sound Fade"));
                 EXPECT_FLOAT_EQ(t.obj("Tension Sound")->get_component<engine::SoundSource>()->volume(),
                                 0.5f);
                 EXPECT_TRUE(t.playing("Second Cam", "CamShake1"));
                 EXPECT_FLOAT_EQ(t.anim("Second Cam")->speed("CamShake1"), 0.7f);
                 EXPECT_TRUE(t.playing("Player Character", "Head Noded"));
                 EXPECT_FLOAT_EQ(t.anim("Player Character")->speed("Head Noded"), 0.5f);
             }},
            {9.1, "MorvaneScene", [](IntroTest& t) { return t.active("Fade"); }, nullptr},
            {12.1, "MV_Coming", [](IntroTest& t) { return t.active("Monster"); },
             [](IntroTest& t) {
                 EXPECT_FLOAT_EQ(t.obj("Tension Sound")->get_component<engine::SoundSource>()->volume(), 1);
                 EXPECT_FALSE(t.active("Second Cam"));
                 EXPECT_FLOAT_EQ(t.anim("Monster")->speed("Walk"), 0.1f);
                 EXPECT_TRUE(t.obj("Monster")->get_component<engine::SoundSource>()->enabled());
                 EXPECT_FLOAT_EQ(t.anim("Zoom Cam")->speed("ZoomOut"), 0.1f);
                 EXPECT_TRUE(t.walker("Monster")->enabled());
                 // The checks follow switcherContr from 0 at the reset to 1 here, 2 at the
                 // zoom-out and 6 at the swipe.
                 EXPECT_EQ(PatrolBehavior::switcherContr, 1);
             }},
            {18.1, "ZoomOutCam", [](IntroTest&) { return PatrolBehavior::footLook == 1; },
             [](IntroTest& t) {
                 EXPECT_EQ(PatrolBehavior::triger, 1);
                 EXPECT_EQ(PatrolBehavior::switcherContr, 2);
                 EXPECT_TRUE(t.playing("Zoom Cam", "ZoomOut"));
             }},
        });

    const double arrived = run_until([this] { return !walker("Monster")->enabled(); }, 80);
    ASSERT_LT(arrived - walked, 30) << "the monster walks its points";
    EXPECT_TRUE(walker("Crowd 1")->enabled() && walker("Crowd 2")->enabled());
    EXPECT_FALSE(active("Tension Sound") || active("Player Character"));
    EXPECT_TRUE(active("Crowd Shot") && active("Crowd Cam"));
    EXPECT_EQ(PatrolBehavior::triger, 2);
    // Stop, MorvaneScene and MV_Coming come round a second time, now timed from the monster's
    // arrival and with other results: Stop sets the crowd running instead of playing Check2, and
    // MV_Coming starts the lift instead of bringing the monster in.
    play_steps(
        arrived,
        {
            {0.1, "Stop", [](IntroTest& t) { return t.playing("Crowd 1", "Running"); },
             [](IntroTest& t) { EXPECT_TRUE(t.playing("Crowd 2", "Running")); }},
            {4.1, "Swipe", [](IntroTest& t) { return t.playing("Monster", "Mutant Swiping"); },
             [](IntroTest& t) {
                 // At this speed one swipe takes 2 / 0.2 = 10 s, so it is still under way when the
                 // crowd falls 3 s later.
                 EXPECT_FLOAT_EQ(t.anim("Monster")->speed("Mutant Swiping"), 0.2f);
                 EXPECT_TRUE(t.active("Backing Parent"));
                 EXPECT_FLOAT_EQ(t.anim("Backing Parent")->speed("MoveBackwardParent"), 0.03f);
                 EXPECT_FLOAT_EQ(t.anim("Backing")->speed("MoveBackward"), 0.6f);
                 EXPECT_EQ(PatrolBehavior::switcherContr, 6);
             }},
            {7.1, "Falls", [](IntroTest& t) { return t.playing("Crowd 1", "Fall"); },
             [](IntroTest& t) { EXPECT_FLOAT_EQ(t.anim("Crowd 2")->speed("Fall"), 0.5f); }},
            {13.1, "HideCrowd", [](IntroTest& t) { return !t.active("Crowd 1"); },
             [](IntroTest& t) { EXPECT_FALSE(t.active("Crowd 2")); }},
            {39.1, "MorvaneScene", [](IntroTest& t) { return t.active("Fade"); }, nullptr},
            {42.1, "MV_Coming, lifting", [](IntroTest& t) { return t.playing("Monster", "Lifting"); },
             [](IntroTest& t) {
                 EXPECT_FLOAT_EQ(t.anim("Monster")->speed("Lifting"), 0.2f);
                 EXPECT_FALSE(t.active("Backing Parent") || t.active("Zoom Cam"));
                 EXPECT_TRUE(t.active("Lift Shot A") && t.active("Lift Shot B") && t.active("Lift Shot C"));
                 // The speed has gone from 0.03 to 0.7 although the object is off by now, so this
                 // reads the player of an inactive object.
                 EXPECT_FLOAT_EQ(t.anim("Backing Parent")->speed("MoveBackwardParent"), 0.7f);
             }},
            {67.1, "FadeInToPlay", [](IntroTest& t) { return !t.active("Demo Running"); }, nullptr},
            {70.1, "LetsPlay", [](IntroTest& t) { return !t.in_intro(); },
             [](IntroTest& t) { EXPECT_EQ(t.scene_index(), 5); }},
        });
}

TEST_F(IntroTest, TheZoomOutCameraWatchesItsPointUntilTheZoomOut) {
    run_to(8);
    const engine::Transform& cam = obj("Zoom Cam")->transform();
    const engine::Vec3 to = (obj("Zoom Target")->transform().position() - cam.position()).normalized();
    // Both vectors have unit length, so a dot product above 0.9999 means the camera points within
    // about 0.8 degrees of its target.
    EXPECT_GT(cam.forward().dot(to), 0.9999f);
    PatrolBehavior::footLook = 1;
    // Zero angles face along +z. A camera still following its point would be turned back towards
    // it during the next frame, so the exact match below shows that it was left alone.
    obj("Zoom Cam")->transform().set_euler_angles({0, 0, 0});
    frame();
    EXPECT_EQ(obj("Zoom Cam")->transform().forward(), (engine::Vec3{0, 0, 1}));
}

TEST_F(IntroTest, AMonsterWalkShorterThanTheZoomOutLeavesTheCrowdStanding) {
    obj("M1")->transform().set_position({10, 0, 1});
    obj("M2")->transform().set_position({10, 0, 2});
    // Asking for an active monster keeps the wait from ending before MV_Coming has brought it in,
    // when its walker may be off too.
    const double arrived =
        run_until([this] { return active("Monster") && !walker("Monster")->enabled(); }, 60);
    ASSERT_LT(arrived, 60);
    run_to(arrived + 0.2);
    EXPECT_TRUE(playing("Monster", "Lifting"));
    EXPECT_TRUE(engine::log::contains("the walk ended before the zoom-out"));
    // In the full encounter the crowd has run and begun to fall by 7.1 s after the arrival, so 30
    // s is ample to show that it stays put.
    run_to(arrived + 30);
    EXPECT_FALSE(walker("Crowd 1")->enabled() || walker("Crowd 2")->enabled()) << "the crowd never starts";
    EXPECT_TRUE(in_intro()) << "only the skip button ends the intro now";
}

TEST_F(IntroTest, StepsDoNothingWhileStopBlinksIsSet) {
    frame();
    // The scene sets StopBlinks to 0 in its first frame, so the 1 must be written after that frame
    // or it would be lost.
    store.write(keys::StopBlinks, 1);
    const double walked =
        run_until([this] { return now() > 7.5 && !walker("Player Character")->enabled(); }, 30);
    // The opening and the walk still go through. The 20 s then reach past 12.1 s, when MV_Coming
    // would have brought the monster in.
    run_to(walked + 20);
    EXPECT_FALSE(playing("Player Character", "Check2"));
    EXPECT_FALSE(active("Monster")) << "the encounter does not go on";
}

}  // namespace
