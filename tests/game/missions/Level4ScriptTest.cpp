// The story levels' events on one fixture level (build index 10 of a small build list), with "MyLevel" set
// per case: the trigger by level (once, only for the player), the car drive and crash back to the menu,
// the timed zombie attack, bomb planting, the defence's bar and the planter's health in frame time, the
// lost defence, the final scene and the any-action trigger. Stepped at 60 frames a second unless told.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/anim/AnimationPlayer.h"
#include "engine/audio/SoundSource.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/effects/CameraShake.h"
#include "engine/physics/Colliders.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderTypes.h"
#include "engine/ui/Button.h"
#include "engine/ui/Widgets.h"
#include "game/creatures/AnimalsTurn.h"
#include "game/level/CommonScript.h"
#include "game/level/MyGamePlay.h"
#include "game/menu/FadeManager.h"
#include "game/menu/SelectionDemoScript.h"
#include "game/missions/CarAccidentL10.h"
#include "game/missions/Level4Script.h"
#include "game/missions/LevelScript.h"
#include "game/player/MyPlayer.h"
#include "game/state/ProgressKeys.h"
#include "tests/game/TimelineWorld.h"

namespace {

using engine::SceneObject;
using engine::Vec3;

// Each test stores a level number and loads the same fixture scene through load(), which adds the
// clips, runs the first frame and sets the timeline's zero. An event is then set off by moving a
// body into a trigger, by calling a script's method or by setting its static counters. The moment
// it began is the base for play_steps(), which takes a table of steps, each with a delay, a
// condition that has to come true then and an optional check. The static counters outlive a scene,
// so they are reset before and after each test.
const std::string k_dir = std::string(MORVANE_TEST_DIR) + "/game";
const std::string k_marker = k_dir + "/level/menu_fixture.json";
constexpr int k_story_index = 10;

void reset_class_fields() {
    SelectionDemoScript::isWeaponDemo = 0;
    AnimalsTurn::isBombPlanting = 0;
    Level4Script::zombAtckrConter = Level4Script::progressBarConter = 0;
    MyGamePlay::screenConter = MyGamePlay::counDownCntroler = 0;
    FadeManager::fadeIn = FadeManager::fadeOut = 0;
    MyPlayer::runContr = 0;
}

// The fixture passes itself to TimelineWorld, so the step callbacks receive a StoryTest& and can
// use its helpers, run further frames and read the scene.
class StoryTest : public ::testing::Test, public game_test::TimelineWorld<StoryTest> {
  public:  // the case tables' checks reach the fixture
    StoryTest() {
        engine::register_render_types();
        engine::log::set_quiet(true);
        // The log is shared between tests, so entries of an earlier one are dropped here.
        engine::log::clear_history();
        reset_class_fields();
        EXPECT_TRUE(library.load_templates(k_dir + "/level/templates").empty());
        EXPECT_TRUE(library.load_templates(k_dir + "/creatures/templates").empty());
        // The crash test ends in a load of the menu, so index 0 needs a scene of its own; the
        // fixture level sits at k_story_index, the entry that load() looks up.
        engine.scenes().set_build_list(
            {{0, "Menu", k_marker},
             {k_story_index, "Story Fixture", k_dir + "/missions/story_fixture.json"}});
        store.write(keys::Torches, 4);
    }
    ~StoryTest() override {
        reset_class_fields();
        engine::log::set_quiet(false);
    }

    // Loads the level as level `level` and runs its start, with the clips the events play.
    void load(int level, float dt = 1.0f / 60) {
        dt_ = dt;
        // Stored before the scene is loaded, so the level's scripts find the number when they
        // start.
        store.write(keys::MyLevel, level);
        ASSERT_TRUE(engine.load_scene_now(*engine.scenes().entry(k_story_index)));
        const struct {
            const char* object;
            const char* clip;
        } clips[] = {{"Car", "Car Drive"},
                     {"Portal View Demo", "Portal View"},
                     {"Bomb Planting", "Bomb Planting"},
                     {"Bomb Planter", "Planting Bomb"},
                     {"Portal Destruction View", "PortalDestructionViewL9"},
                     {"Any Action Scene", "Any Action"},
                     {"Any Action Scene", "Any Action Animation"}};
        // Added before the first frame below, because the start of a level sets speeds on some of
        // these clips, such as 0.075 for "Car Drive". They play once and last 4 s at normal speed.
        for (const auto& c : clips)
            anim(c.object)->add_clip({c.clip, 4, engine::WrapMode::once, {}});
        story = obj("Story Trigger")->get_component<Level4Script>();
        // Runs the new scene's start before the zero is marked. A step of play_steps(0, ...) is
        // therefore counted from a level that has already started.
        frame();
        mark_start();
    }
    // Puts `name` at `where` and runs until a physics step has seen it there.
    void put(const char* name, Vec3 where) {
        obj(name)->transform().set_position(where);
        const double t = now();
        run_to(t + 0.05);
    }
    // Walks the player into the story trigger; the time it fired.
    double enter_trigger() {
        // Serves as a probe: the story event sets it to 0, so a 1 written here shows when the
        // trigger fires. The wait also ends after a second without it, so a caller has to check
        // the field before it relies on the returned time.
        MyPlayer::runContr = 1;
        obj("Player")->transform().set_position({0, 0, 0});
        return run_until([] { return MyPlayer::runContr == 0; }, now() + 1);
    }

    engine::SoundSource* sound(const char* name) const {
        return obj(name)->get_component<engine::SoundSource>();
    }
    bool common_sound(int i) const { return sound(("Common Sound " + std::to_string(i)).c_str())->enabled(); }
    engine::Image* image(const char* name) const { return obj(name)->get_component<engine::Image>(); }
    float fade_alpha() const { return image("Fade")->color().a; }
    bool text_on(const char* name) const { return obj(name)->get_component<engine::Text>()->enabled(); }
    int scene_index() { return engine.scenes().active_build_index(); }
    int coins() { return store.read(keys::Coins); }
    bool faces(const engine::Transform& t, const char* at) const {
        const Vec3 to = (obj(at)->transform().position() - t.position()).normalized();
        // A cosine of 0.9999 allows an error of about 0.8 degrees.
        return t.forward().dot(to) > 0.9999f;
    }

    Level4Script* story = nullptr;
};

using Step = game_test::Step<StoryTest>;

// The common branch's and level 7's return to play: the next task, its enemies and sounds, the objective
// screen; the screen fades back only up to level 6.
Step return_to_play(double at, bool fades_back) {
    // The condition marks the moment of the return, and the check then looks at what came with it.
    // fades_back is captured by value because the step is used after this function has returned.
    return {at, "FadeOutSingle", [](StoryTest&) { return LevelScript::objContr == 2; },
            [fades_back](StoryTest& t) {
                EXPECT_EQ(LevelScript::disContr, 2);
                EXPECT_TRUE(t.active("Enemies"));
                EXPECT_TRUE(t.common_sound(10));
                EXPECT_FALSE(t.common_sound(1));
                EXPECT_TRUE(t.text_on("Task 1"));
                EXPECT_EQ(MyGamePlay::screenConter, 4);
                EXPECT_TRUE(t.active("Hint Button"));
                EXPECT_FALSE(t.active("Pointer 1"));
                // A fade back needs time to show: after a second its alpha has to be under 0.8,
                // while a screen left black still has exactly 1.
                t.run_to(t.now() + 1);
                if (fades_back) {
                    EXPECT_LT(t.fade_alpha(), 0.8f) << "fading back from black";
                } else {
                    EXPECT_FLOAT_EQ(t.fade_alpha(), 1) << "left black";
                }
            }};
}

// Delays count from the frame in which the trigger fired. Level 3, for example, turns on common
// sound 1 after 3 s and returns to play after 15 s, when sound 1 is off and sound 10 is on. Levels
// 6 and 9 share the 15 s return and differ in the fade; level 7 returns after 3 s.
TEST_F(StoryTest, TheTriggerPlaysTheEventOfItsLevelOnceAndOnlyForThePlayer) {
    const struct {
        int level;
        std::vector<Step> steps;
    } cases[] = {
        {3,
         {{3, "Dialip", [](StoryTest& t) { return t.common_sound(1); },
           [](StoryTest& t) { EXPECT_FALSE(t.common_sound(10)); }},
          return_to_play(15, true)}},
        {6, {return_to_play(15, true)}},
        {9, {return_to_play(15, false)}},
        {7, {return_to_play(3, false)}},
        {8,
         {{8, "TaskComplete", [](StoryTest&) { return MyGamePlay::screenConter == 2; },
           [](StoryTest& t) {
               EXPECT_EQ(t.coins(), 100);
               EXPECT_EQ(LevelScript::turnLighTime, 3);
           }}}},
        {10,
         {{3, "DriveCarScene", [](StoryTest& t) { return t.active("Car"); },
           [](StoryTest& t) {
               EXPECT_FALSE(t.active("Main Camera"));
               EXPECT_TRUE(t.active("Final Camera"));
               EXPECT_FALSE(t.active("Enemies"));
               t.run_to(t.now() + 1);
               EXPECT_LT(t.fade_alpha(), 0.8f) << "fading back from black";
               for (int i = 0; i < 5; ++i)
                   EXPECT_EQ(t.sound(("Ambience " + std::to_string(i)).c_str())->volume(), 0);
           }}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "level " << c.level);
        load(c.level);
        // The store keeps its values from case to case, so the coins are zeroed for level 8's
        // check of exactly 100.
        store.write(keys::Coins, 0);
        MyPlayer::runContr = 1;
        // The other body goes in first, while the trigger is still unused. Afterwards the event
        // would have been spent and its silence would prove nothing.
        put("Stranger", {0, 0, 0});
        EXPECT_EQ(MyPlayer::runContr, 1) << "another body passes unheard";
        EXPECT_TRUE(active("Enemies"));

        const double entered = enter_trigger();
        ASSERT_EQ(MyPlayer::runContr, 0);
        EXPECT_FALSE(active("Distance Panel"));
        EXPECT_FALSE(text_on("Task 1"));
        EXPECT_FALSE(obj("Story Trigger")->get_component<engine::SphereCollider>()->enabled());
        EXPECT_TRUE(active("Fade"));
        EXPECT_EQ(MyGamePlay::screenConter, 0);
        EXPECT_FALSE(active("Enemies"));
        // The checks above read what changes in the very frame of the entry; the table covers what
        // follows by timer.
        play_steps(entered, c.steps);

        // Out and in again: nothing more.
        put("Player", {0, 0, -30});
        // The event switches its own collider off. It is switched on again so that the second
        // entry reaches the trigger, and the refusal has to come from the script and not from a
        // missing contact.
        obj("Story Trigger")->get_component<engine::SphereCollider>()->set_enabled(true);
        const int objective = LevelScript::objContr;
        MyPlayer::runContr = 1;
        put("Player", {0, 0, 0});
        // One second longer than the latest step in the table, at 15 s, so a repeated event would
        // have had time to show.
        run_to(now() + 16);
        EXPECT_EQ(MyPlayer::runContr, 1) << "the event ran once";
        EXPECT_EQ(LevelScript::objContr, objective);
    }
}

TEST_F(StoryTest, TheCarCrashesWithinFiveUnitsAndTheMenuLoadsThirteenSecondsLater) {
    load(10);
    EXPECT_FLOAT_EQ(CarAccidentL10::AcidentDist, 5);
    EXPECT_FLOAT_EQ(anim("Car")->speed("Car Drive"), 0.075f);
    const double entered = enter_trigger();
    run_to(entered + 3.1);
    ASSERT_TRUE(active("Car"));
    // The clip is started here so that finding it stopped later says something. At speed 0.075 its
    // 4 s last about 53 s, so it can't have run out by itself before the crash.
    anim("Car")->play("Car Drive");
    SceneObject* car = obj("Car");
    // At z -5.01 the car is just out of range and at -5 just within it, so a distance of exactly 5
    // already counts as a crash.
    car->transform().set_position({100, 0, -5.01f});
    frame();
    EXPECT_FLOAT_EQ(CarAccidentL10::AcidentDist, 5) << "not yet";
    car->transform().set_position({100, 0, -5});
    frame();
    const double crashed = now();
    EXPECT_FLOAT_EQ(CarAccidentL10::AcidentDist, -1);
    EXPECT_FALSE(anim("Car")->is_playing("Car Drive"));
    EXPECT_FALSE(sound("Car")->enabled());
    EXPECT_TRUE(common_sound(1));
    EXPECT_TRUE(obj("Car Camera")->get_component<engine::CameraShake>()->enabled());

    // The task number is kept from before the timers run, as "End" is recognised by its rise of
    // one. Both delays count from the crash: "End" at 7 s and the menu's scene at 13 s.
    const int task = LevelScript::disContr;
    play_steps(crashed,
               {{7, "End", [task](StoryTest&) { return LevelScript::disContr == task + 1; }, nullptr},
                {13, "BackToMenu", [](StoryTest& t) { return t.scene_index() == 0; }, nullptr}});
}

TEST_F(StoryTest, TheCrashRunsOnceAndTheScenesOwnCrashHasNoTimers) {
    load(10);
    SceneObject* car = obj("Car");
    car->transform().set_position({100, 0, -1});
    frame();
    ASSERT_FLOAT_EQ(CarAccidentL10::AcidentDist, -1);
    auto* marker = obj("Crash Marker")->get_component<CarAccidentL10>();
    EXPECT_TRUE(marker->is_invoking(&CarAccidentL10::End));
    // Clears the timer of the first crash. If the car's second approach crashed again, a new "End"
    // would be pending and the next check would see it.
    marker->cancel_all_invokes();
    car->transform().set_position({100, 0, 0});
    frame();
    EXPECT_FALSE(marker->is_invoking(&CarAccidentL10::End)) << "disarmed, however close";

    load(10);
    // Turned on by hand, so the check after the call shows that CarAccident() itself switches it
    // off.
    sound("Car")->set_enabled(true);
    story->CarAccident();
    EXPECT_FALSE(sound("Car")->enabled());
    EXPECT_TRUE(common_sound(1));
    EXPECT_TRUE(obj("Car Camera")->get_component<engine::CameraShake>()->enabled());
    EXPECT_FALSE(obj("Crash Marker")->get_component<CarAccidentL10>()->is_invoking(&CarAccidentL10::End));
}

TEST_F(StoryTest, TheZombieAttackFollowsItsTimerAndATimerLeftRunningDiesWithItsScene) {
    for (const bool attacker : {true, false}) {
        SCOPED_TRACE(attacker);
        load(8);
        // An empty reference stands for a level without an attacker: the cutscene and the enemies
        // still have to come at the same times.
        if (!attacker) story->l7ZombAttckr = engine::ObjectRef();
        // The enemies are switched off first, so their return 12 s after the call can be put down
        // to the attack's timer.
        obj("Enemies")->set_active(false);
        story->EnableZombiesForL8();
        const double from = now();
        play_steps(from, {{10, "CallLevel7Failed",
                           [](StoryTest& t) { return t.anim("Any Action Scene")->is_playing(); }, nullptr},
                          {12, "enemies", [](StoryTest& t) { return t.active("Enemies"); }, nullptr}});
        EXPECT_EQ(active("Attacker"), attacker);
        EXPECT_EQ(Level4Script::zombAtckrConter, 0);
    }
    story->EnableZombiesForL8();
    run_to(now() + 5);
    load(8);
    obj("Enemies")->set_active(false);
    run_to(6);
    EXPECT_FALSE(active("Enemies")) << "the new level's start stopped the old timer";
}

TEST_F(StoryTest, ABoughtPremiumItemMakesTheLevelsZombiesShootableAndTheStabButtonUsable) {
    // The 2 shows that the value has to be exactly 1: another number above zero counts as not
    // purchased.
    for (const int purchased : {1, 0, 2}) {
        SCOPED_TRACE(purchased);
        store.write(keys::IsAnyWeaponPurchased, purchased);
        load(7);
        const bool on = purchased == 1;
        EXPECT_EQ(obj("Level Zombie 0")->tag(), on ? "Zombie" : "Untagged");
        // Zombies 17 and 18 lie on either side of the change of tag: up to 17 the checked ones
        // become "Zombie", and from 18 on "PickUps".
        EXPECT_EQ(obj("Level Zombie 17")->tag(), on ? "Zombie" : "Untagged");
        EXPECT_EQ(obj("Level Zombie 18")->tag(), on ? "PickUps" : "Untagged");
        EXPECT_EQ(obj("Level Zombie 19")->tag(), on ? "PickUps" : "Untagged");
        EXPECT_EQ(image("Stab Button")->enabled(), on);
        EXPECT_EQ(obj("Stab Button")->get_component<engine::Button>()->enabled(), on);
        EXPECT_EQ(image("Stab Icon")->enabled(), on);
        EXPECT_EQ(image("Stab Text")->enabled(), on);
    }
    store.write(keys::IsAnyWeaponPurchased, 0);
}

TEST_F(StoryTest, LevelTenOpensWithItsDescriptionBoxBehindAFade) {
    load(10);
    EXPECT_FLOAT_EQ(image("Progress Bar")->fill_amount(), 0) << "emptied: an image starts full";
    EXPECT_FLOAT_EQ(anim("Portal View Demo")->speed("Portal View"), 0.2f);
    EXPECT_FLOAT_EQ(anim("Bomb Planting")->speed("Bomb Planting"), 0.13f);
    // No trigger is entered here, so the delays count from the level's start. The fade begins one
    // second before the box appears and hides its arrival.
    play_steps(0,
               {{25, "FadeIn_Single", [](StoryTest& t) { return t.active("Fade"); }, nullptr},
                {26, "description box", [](StoryTest& t) { return t.active("Description Box"); }, nullptr}});
}

TEST_F(StoryTest, BombPlantingReachesTheDefenceTwentySixSecondsAfterThePickup) {
    load(10);
    story->stop_all_routines();  // level 10's own opening fade would hide the planting's
    run_to(4);                   // the level's fade-in is over
    LevelScript* level = obj("Level Script")->get_component<LevelScript>();
    // PickUps() takes no argument and is called directly, so the hit that the level script keeps
    // from its camera ray has to be the pickup already. The frames run up to second 4 have filled
    // it in.
    ASSERT_TRUE(level->hit.object.get() == obj("Portal Destruction")) << "the camera ray sees the pickup";
    level->PickUps();
    const double from = now();
    EXPECT_EQ(AnimalsTurn::isBombPlanting, 2);
    EXPECT_EQ(MyGamePlay::screenConter, 0);
    EXPECT_FALSE(active("Enemies") || active("Army Follower"));
    EXPECT_TRUE(active("Fade"));
    play_steps(
        from,
        {{3, "the cutscene", [](StoryTest& t) { return t.active("Bomb Planting"); },
          [](StoryTest& t) {
              EXPECT_FALSE(t.active("Fog 1") || t.active("Fog 2") || t.active("Main Camera"));
              // The cutscene's objects have only just been switched on; one more frame lets the
              // camera turn to its look point before its direction is read.
              t.frame();
              EXPECT_TRUE(t.faces(t.obj("Planting Camera")->transform(), "Planting Look Point"));
          }},
         {23, "FadeInOut", [](StoryTest& t) { return t.active("Fade"); }, nullptr},
         {26, "the defence", [](StoryTest&) { return Level4Script::progressBarConter == 1; },
          [](StoryTest& t) {
              EXPECT_FALSE(t.active("Bomb Planting"));
              EXPECT_EQ(MyGamePlay::screenConter, 1);
              EXPECT_TRUE(t.active("Fog 1") && t.active("Fog 2") && t.active("Main Camera"));
              EXPECT_TRUE(t.active("Enemies") && t.active("Progress Frame") && t.active("Bomb Planter"));
              EXPECT_EQ(AnimalsTurn::isBombPlanting, 1);
              // load() adds this clip to play once, so a looping mode here shows that the defence
              // changed it. Otherwise the planter would stop after one pass.
              EXPECT_EQ(t.anim("Bomb Planter")->wrap_mode("Planting Bomb"), engine::WrapMode::loop);
          }}});
}

// The defence as it begins: the planter out, every chaser on it, the bar filling.
void begin_defence(StoryTest& t) {
    // Skips the 26 s of planting by setting the same three things that the planting test finds at
    // its end. Only these are set; a test places the chasers itself where it needs them.
    t.obj("Bomb Planter")->set_active(true);
    AnimalsTurn::isBombPlanting = 1;
    Level4Script::progressBarConter = 1;
}

TEST_F(StoryTest, TheBarAndThePlantersHealthMoveWithFrameTime) {
    const struct {
        int attackers;
        float dt;
        double empty_at;
    } cases[] = {{1, 1.0f / 60, 100}, {1, 1.0f / 30, 100}, {2, 1.0f / 60, 50}, {2, 1.0f / 30, 50}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.attackers << " attackers at " << 1 / c.dt << " fps");
        // The same case is run at 60 and 30 frames a second and has to give the same times, which
        // a change by a fixed amount per frame would not.
        load(10, c.dt);
        const Vec3 planter = obj("Bomb Planter")->transform().position();
        obj("Chaser 1")->transform().set_position(planter + Vec3{0, 0, 3});
        obj("Chaser 2")->transform().set_position(planter + Vec3{3, 0, 0});
        // With the second chaser off, a single attacker takes 0.01 of the health a second and
        // needs 100 s; two take twice as much and need 50 s.
        obj("Chaser 2")->set_active(c.attackers == 2);
        begin_defence(*this);
        const double from = now();
        run_to(from + c.empty_at / 2);
        EXPECT_NEAR(image("Planter Health")->fill_amount(), 0.5f, 0.002f);
        // The bar gains 0.01 a second whatever the number of attackers. Half of the time is 50 s
        // with one, so 100 / 200 = 0.5, and 25 s with two, so 50 / 200 = 0.25.
        EXPECT_NEAR(image("Progress Bar")->fill_amount(), c.empty_at / 200, 0.002f);
        if (c.attackers == 1) Level4Script::progressBarConter = 0;  // the bar would end the defence first
        // The two runs to 0.1 s before and after the expected moment bracket it: some health is
        // left at the first and none at the second.
        run_to(from + c.empty_at - 0.1);
        EXPECT_GT(image("Planter Health")->fill_amount(), 0);
        run_to(from + c.empty_at + 0.1);
        EXPECT_EQ(image("Planter Health")->fill_amount(), 0);
    }
}

TEST_F(StoryTest, ThePlantersFallEndsTheDefenceInTheDuelAndTheMissionFailedScreen) {
    load(10);
    const Vec3 planter = obj("Bomb Planter")->transform().position();
    obj("Chaser 1")->transform().set_position(planter + Vec3{0, 0, 3});
    obj("Chaser 2")->transform().set_position(planter + Vec3{3, 0, 0});
    begin_defence(*this);
    // Two attackers need about 50 s, so the limit of 60 is reached only if the health doesn't run
    // out, and the next line then ends the test.
    const double fell = run_until([this] { return image("Planter Health")->fill_amount() == 0; }, 60);
    ASSERT_LT(fell, 60);
    const float bar = image("Progress Bar")->fill_amount();
    EXPECT_EQ(AnimalsTurn::isBombPlanting, 2);
    EXPECT_TRUE(active("Stab Button")) << "the duel began";
    EXPECT_FALSE(image("Stab Button")->enabled()) << "and cannot be won";
    play_steps(fell, {{11, "mission failed", [](StoryTest&) { return MyGamePlay::screenConter == 5; },
                       [](StoryTest&) { EXPECT_EQ(MyGamePlay::counDownCntroler, 1); }}});
    // Long enough for a defence that wrongly went on. The bar stands near 0.5 and would be full 50
    // s later, the final scene would follow after 3 s more, and TaskComplete 69 s after the full
    // bar, at about 119 s.
    run_to(fell + 120);
    EXPECT_EQ(Level4Script::progressBarConter, 0);
    EXPECT_NEAR(image("Progress Bar")->fill_amount(), bar, 0.001f) << "the bar stopped with the planter";
    EXPECT_FALSE(active("Portal Destruction View")) << "no final scene after a lost defence";
    EXPECT_NE(MyGamePlay::screenConter, 2);
}

TEST_F(StoryTest, AFullBarPlaysTheFinalSceneAndTheAnyActionCutsceneSixtyThreeSecondsLater) {
    load(10);
    begin_defence(*this);
    // At 0.01 a second the missing hundredth takes about one second, instead of the 100 s of a
    // whole defence.
    image("Progress Bar")->set_fill_amount(0.99f);
    const double full = run_until([] { return Level4Script::progressBarConter == 0; }, 5);
    ASSERT_LT(full, 5);
    // Compared exactly: the bar has to stop at 1, without the overshoot of its last frame.
    EXPECT_EQ(image("Progress Bar")->fill_amount(), 1);
    EXPECT_EQ(AnimalsTurn::isBombPlanting, 2);
    EXPECT_FALSE(active("Bomb Planter"));
    EXPECT_EQ(MyGamePlay::screenConter, 0);
    store.write(keys::Coins, 0);
    play_steps(
        full,
        {{3, "the portal's destruction", [](StoryTest& t) { return t.active("Portal Destruction View"); },
          [](StoryTest& t) {
              EXPECT_FALSE(t.active("Portal Start View") || t.active("Portal"));
              EXPECT_TRUE(t.anim("Portal Destruction View")->is_playing("PortalDestructionViewL9"));
              EXPECT_FLOAT_EQ(t.anim("Portal Destruction View")->speed("PortalDestructionViewL9"), 0.5f);
          }},
         {63, "CallAnyActionScene", [](StoryTest& t) { return t.active("Any Action Scene"); }, nullptr},
         {69, "TaskComplete", [](StoryTest&) { return MyGamePlay::screenConter == 2; },
          [](StoryTest& t) { EXPECT_EQ(t.coins(), 100); }}});
}

TEST_F(StoryTest, TheAnyActionTriggerFiresOnceAndOnlyForThePlayer) {
    load(5);
    put("Stranger", {0, 0, 50});
    EXPECT_FALSE(active("Any Action Scene"));
    put("Player", {0, 0, 50});
    EXPECT_TRUE(active("Any Action Scene"));
    EXPECT_FALSE(obj("Any Action Trigger")->get_component<engine::BoxCollider>()->enabled());
    // Both traces of the first firing are undone, the scene switched off and the collider on, so a
    // second firing would be visible.
    obj("Any Action Scene")->set_active(false);
    obj("Any Action Trigger")->get_component<engine::BoxCollider>()->set_enabled(true);
    // The player has to leave the trigger before coming back, since only a new entry could set it
    // off again.
    put("Player", {0, 0, -30});
    put("Player", {0, 0, 50});
    EXPECT_FALSE(active("Any Action Scene"));
}

}  // namespace
