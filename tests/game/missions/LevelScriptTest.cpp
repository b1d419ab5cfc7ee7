// The level's missions on a small fixture scene: a camera looking down +z from (0, 1, 0), pickups, zombies
// and the monster parked out of view until a test puts one in front of the camera, objective markers,
// descriptions, the screen set, the fader and the torch-effect templates; stepped at 60 frames a second.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

#include "engine/anim/AnimationPlayer.h"
#include "engine/audio/SoundSource.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/data/SceneData.h"
#include "engine/physics/Colliders.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/runtime/ServiceSet.h"
#include "engine/store/ProgressStore.h"
#include "engine/ui/Widgets.h"
#include "game/GameTypes.h"
#include "game/level/CommonScript.h"
#include "game/level/MyGamePlay.h"
#include "game/menu/FadeManager.h"
#include "game/menu/SelectionDemoScript.h"
#include "game/missions/LevelScript.h"
#include "game/missions/LightTrigerAction.h"
#include "game/state/ProgressKeys.h"
#include "tests/game/GameTestWorld.h"

namespace {

using engine::SceneObject;
using engine::Vec3;

// The scene file, and the "templates" folder read once in the constructor, are both found under
// this directory; the macro has to be a string literal supplied by the build.
const std::string k_dir = std::string(MORVANE_TEST_DIR) + "/game/missions";
constexpr float k_frame = 1.0f / 60.0f;
// Slightly more than a true sixth, so six uses take 1.0002 from a full charge of 1. Expected
// values that go that far have to be clamped at 0.
constexpr float k_sixth = 0.1667f;

// Matches by substring in the log's recent history, so callers clear the history just before the
// action they measure. Otherwise lines from loading or the level start would be counted too.
int count_log_lines(const std::string& text) {
    const auto lines = engine::log::recent();
    return static_cast<int>(std::count_if(
        lines.begin(), lines.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; }));
}

// The scripts keep much of their state in static members, which outlive a scene and a test, so
// this class resets the ones it knows of around each load and at the end. The helpers must stay
// public: a check lambda receives a LevelScriptTest&, and C++ does not let a class derived from
// this one reach protected members through a reference to the base type.
class LevelScriptTest : public ::testing::Test, protected game_test::GameTestWorld {
  public:  // the case tables' checks reach the fixture from outside the test bodies
    // The store is filled before load() so that the level start already sees these values. The
    // ASSERT lines sit in load() because gtest's fatal assertions need a function returning void;
    // when one fails it leaves load() only, and the constructor carries on.
    LevelScriptTest() {
        engine::log::set_quiet(true);
        engine::log::clear_history();
        SelectionDemoScript::isWeaponDemo = 0;
        store.write(keys::MyLevel, 3);
        store.write(keys::Torches, 4);
        // A base amount for the reward checks: one completion adds 100, so 350 means the level was
        // completed once and 450 would mean twice.
        store.write(keys::Coins, 250);
        EXPECT_TRUE(library.load_templates(k_dir + "/templates").empty());
        load();
    }
    // Clears the statics a test may have left set, so that the next test in the same process does
    // not start with a torch in hand or a fade under way.
    ~LevelScriptTest() override {
        LevelScript::isAnyTorchEnabled = 0;
        MyGamePlay::isFromLit = 0;
        FadeManager::fadeIn = 0;
        FadeManager::fadeOut = 0;
        engine::log::set_quiet(false);
    }

    // Loads (or reloads) the fixture; the level start runs with the first frame.
    void load() {
        // Several tests reload in the middle of a run. These flags are static and would carry a
        // half-finished fade or a monster encounter into the new scene.
        MyGamePlay::isFromLit = 0;
        FadeManager::fadeIn = 0;
        FadeManager::fadeOut = 0;
        ASSERT_TRUE(engine.load_scene_now({3, "Mission Fixture", k_dir + "/mission_fixture.json"}));
        // Looked up again on each load, so that the three pointers refer to the scene just loaded.
        // A pointer a test took from an earlier load must not be used after this.
        level = engine.find_object_of_type<LevelScript>();
        gameplay = engine.find_object_of_type<MyGamePlay>();
        common = engine.find_object_of_type<CommonScript>();
        ASSERT_TRUE(level && gameplay && common);
        // The two clips are added in code with empty content. Their names have to match what the
        // scripts play, because the tests ask the players about "Open" and "Any Action Animation"
        // by name.
        obj("Fence Door")
            ->get_component<engine::AnimationPlayer>()
            ->add_clip({"Open", 1, engine::WrapMode::once, {}});
        obj("Any Action Scene")
            ->get_component<engine::AnimationPlayer>()
            ->add_clip({"Any Action Animation", 6, engine::WrapMode::once, {}});
    }
    // The level start, then long enough for its fade from black to end and the torch to come into hand.
    void begin() { seconds(3.2f); }

    // Hides the base class's version to fix the step at a sixtieth of a second; the timings in the
    // tests rely on that step.
    void frames(int n) { GameTestWorld::frames(n, k_frame); }
    // Rounds to the nearest whole frame. 0.2 s is 12 frames, but the float division may land just
    // under 12, and plain truncation would then lose a frame.
    void seconds(float s) { frames(static_cast<int>(std::lround(s / k_frame))); }

    // Also finds inactive objects, which is what lets active() report false for a hidden one. A
    // missing name records a failure and yields null, and most callers use the result at once, so
    // the name has to exist in the scene.
    SceneObject* obj(const char* name) const {
        SceneObject* o = engine.find_by_name_any(name);
        EXPECT_TRUE(o) << name;
        return o;
    }
    // Reads the object's own flag, so a hidden parent does not make this false.
    bool active(const char* name) const { return obj(name)->active_self(); }
    // Puts `o` on the camera's line of sight, its centre `distance` ahead; or takes it out of view.
    void show(SceneObject* o, float distance) {
        // x = 0 and y = 1 are the camera's own, so only the distance along +z varies. The sync
        // afterwards hands the new position to the physics world, which is what the ray is cast
        // against.
        o->transform().set_position({0, 1, distance});
        services.physics().sync_transforms();
    }
    void park(SceneObject* o) {
        // Far to the side of a ray that runs along +z, so a parked object can neither be hit nor
        // stand in front of another target.
        o->transform().set_position({-100, 1, 0});
        services.physics().sync_transforms();
    }
    // One frame with a physics step in it: the step brings colliders moved by code into the ray's reach.
    void ray_frame() { engine.step_frame(engine::Time::k_fixed_delta); }
    // Shows the object and lets the camera ray see it.
    void look_at(const char* name, float distance = 5) {
        // The object has to be in place before the frame runs, since the ray is cast during that
        // frame. The default distance of 5 is well within the ray's reach of ten.
        show(obj(name), distance);
        ray_frame();
    }
    float charge() const { return gameplay->torch_Health->fill_amount(); }
    // Whether the text component is enabled, which is separate from whether its object is active.
    // The description counter switches objects, while the hide and show calls switch texts, so the
    // tests check the two apart.
    bool text_enabled(const char* name) const { return obj(name)->get_component<engine::Text>()->enabled(); }
    float fade_alpha() const { return obj("Fade")->get_component<engine::Image>()->color().a; }

    LevelScript* level = nullptr;
    MyGamePlay* gameplay = nullptr;
    CommonScript* common = nullptr;
};

// ---- level start
// ---------------------------------------------------------------------------------------------

TEST_F(LevelScriptTest, LevelStartResetsTheCountersAndFadesIn) {
    // Only level 8 with a weapon already purchased starts on description 2. The other two rows
    // each lack one of the two conditions and start on 1.
    const struct {
        int level;
        int purchased;
        int dis;
    } cases[] = {{3, 1, 1}, {8, 0, 1}, {8, 1, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "level " << c.level << ", purchased " << c.purchased);
        store.write(keys::MyLevel, c.level);
        store.write(keys::IsAnyWeaponPurchased, c.purchased);
        load();
        // Odd values are planted after the load but before the first frame, which is when the
        // level start runs. If they read 1, 1 or 2, and 8 afterwards, the start itself must have
        // set them.
        LevelScript::objContr = 7;
        LevelScript::disContr = 7;
        LevelScript::turnLighTime = 3;
        engine::set_time_scale(0.5f);
        frames(1);
        EXPECT_EQ(engine.time().scale(), 1);
        EXPECT_EQ(LevelScript::objContr, 1);
        EXPECT_EQ(LevelScript::disContr, c.dis);
        EXPECT_EQ(LevelScript::turnLighTime, 8);
        EXPECT_TRUE(level->mygp.get() == gameplay && level->cmnObj.get() == common && level->lghtAction);
        frames(1);
        EXPECT_TRUE(active("Fade")) << "fading in from black";
        EXPECT_TRUE(active(c.dis == 2 ? "Task 2" : "Task 1"));
    }
    // Refers to the scene of the last case, since each pass of the loop loads a new one.
    auto* monster = obj("Morvane")->get_component<engine::AnimationPlayer>();
    EXPECT_FLOAT_EQ(monster->speed("Walk"), 0.35f);
    EXPECT_FLOAT_EQ(monster->speed("Run"), 0.75f);
    seconds(3.1f);
    EXPECT_FALSE(active("Fade")) << "the fade image goes once the scene shows";
}

TEST_F(LevelScriptTest, LevelWithoutAMonsterStartsQuietly) {
    // Has to happen between the load and the first frame, because the level start is what would
    // look for the monster.
    common->main_MV = {};
    begin();
    EXPECT_EQ(LevelScript::objContr, 1);
    EXPECT_EQ(count_log_lines("LevelScript"), 0);
}

// ---- looking at pickups
// --------------------------------------------------------------------------------------

TEST_F(LevelScriptTest, HandShowsWhileAPickupIsWithinTenUnits) {
    begin();
    // The rows run in order on one scene and build on each other. The hand changes only when the
    // ray hits something: a pickup shows it, anything else hides it, and a miss leaves it as it
    // was. So after the Medkit at 9 it stays shown with nothing in view, until the Crate hides it.
    const struct {
        const char* target;  // null: nothing in view
        float distance;
        bool hand;
        bool hit;
    } steps[] = {
        {"Crate", 5, false, true},     // something that is no pickup
        {"Medkit", 12, false, false},  // beyond the ray: nothing hit, the hand keeps its state
        {"Medkit", 9, true, true},    {nullptr, 0, true, false},  // nothing in view: still shown
        {"Crate", 3, false, true},    {nullptr, 0, false, false},
    };
    SceneObject* shown = nullptr;
    for (const auto& s : steps) {
        SCOPED_TRACE(testing::Message() << (s.target ? s.target : "nothing") << " at " << s.distance);
        // The previous target leaves before the next one appears; a Crate left at 5 would stop the
        // ray before it reached the Medkit at 9.
        if (shown) park(shown);
        shown = s.target ? obj(s.target) : nullptr;
        if (shown) show(shown, s.distance);
        ray_frame();
        EXPECT_EQ(active("Hand"), s.hand);
        EXPECT_EQ(static_cast<bool>(level->hit.object), s.hit);
    }
}

TEST_F(LevelScriptTest, PressingTheHandTakesThePickupInView) {
    begin();
    // Only the difference matters below, so sounds started before the press do not disturb the
    // check.
    const int sounds_before = obj("Pickup Sound")->get_component<engine::SoundSource>()->one_shots_started();
    look_at("Medkit");
    ASSERT_TRUE(active("Hand"));
    // Called directly, as a press of the hand would do. It acts on what the last ray hit, so a
    // frame with the pickup in view has to come first. The checks up to the next frame cover what
    // the call does by itself.
    level->PickUps();

    EXPECT_FALSE(active("Hand"));
    EXPECT_FALSE(active("Medkit")) << "the pickup is gone";
    EXPECT_EQ(LevelScript::objContr, 2);
    EXPECT_EQ(LevelScript::disContr, 2);
    EXPECT_FALSE(active("Pointer 1"));
    EXPECT_FALSE(active("Distance Panel"));
    EXPECT_TRUE(active("Hint Button"));
    EXPECT_FALSE(active("Enemies"));
    EXPECT_EQ(obj("Pickup Sound")->get_component<engine::SoundSource>()->one_shots_started(),
              sounds_before + 1);
    EXPECT_EQ(MyGamePlay::screenConter, 4);
    EXPECT_FALSE(text_enabled("Task 1")) << "any other pickup hides the descriptions";

    // Descriptions and markers are switched during a frame, not by the press, so one has to pass
    // before number 2 replaces number 1 in both sets.
    frames(1);
    EXPECT_TRUE(active("Task 2") && active("Task Popup 2"));
    EXPECT_FALSE(active("Task 1") || active("Task Popup 1"));
    EXPECT_TRUE(active("Objective 2"));
    EXPECT_FALSE(active("Objective 1"));
    EXPECT_FALSE(active("Hand")) << "nothing in view any more";
}

TEST_F(LevelScriptTest, PressingWithNothingInViewOnlyHidesTheHand) {
    begin();
    // Switched on by hand, because no ray has met a pickup here. That leaves the hand visible with
    // an empty hit, the state this test needs.
    obj("Hand")->set_active(true);
    level->PickUps();
    EXPECT_FALSE(active("Hand"));
    EXPECT_EQ(LevelScript::objContr, 1);
    EXPECT_EQ(LevelScript::disContr, 1);
    EXPECT_TRUE(active("Enemies"));
    EXPECT_FALSE(active("Hint Button"));
}

// The press arrives at the start of a frame, before that frame's ray: what the last ray saw may be gone.
TEST_F(LevelScriptTest, APickupDestroyedAfterTheRaySawItIsNotTaken) {
    begin();
    look_at("Medkit");
    ASSERT_TRUE(active("Hand"));
    // Destruction takes effect at the end of a frame, so the ray in the next frame can still hit
    // the object. What remains is a hit with a distance but with empty references.
    engine::destroy(obj("Medkit"));
    ray_frame();  // the ray still meets it; the end of the frame removes it
    ASSERT_FALSE(engine.find_by_name_any("Medkit"));
    EXPECT_GT(level->hit.distance, 0) << "the last ray hit it";
    EXPECT_FALSE(level->hit.object);
    EXPECT_FALSE(level->hit.collider);

    // The press has to go by the object reference, not by the distance, which is still above 0
    // here. With the reference empty it hides the hand and leaves the counters and enemies alone.
    level->PickUps();
    EXPECT_FALSE(active("Hand"));
    EXPECT_EQ(LevelScript::objContr, 1);
    EXPECT_TRUE(active("Enemies"));
    EXPECT_FALSE(active("Hint Button"));
}

TEST_F(LevelScriptTest, NamedPickupsActByTheirCase) {
    struct Case {
        const char* name;
        int obj;  // objContr before the pickup (disContr too)
        // Usually one more than before, but some names set a number of their own: "Bullets" goes
        // from 4 to 3 and "Battery" from 1 to 4.
        int dis_after;
        int screen;  // -1: unchanged
        std::function<void(LevelScriptTest&)> check;
    };
    // "Other" depends on the counter as well as the name. At 2 it turns the fence lock into the
    // next pickup, also called "Other", and taking an "Other" at 3 opens the fence door. The
    // remaining names act by themselves, and "Medkit" stands for any name without a case.
    const Case cases[] = {
        {"Other", 2, 3, 4,
         [](LevelScriptTest& t) {
             SceneObject* lock = t.common->fenceLock.get();
             EXPECT_TRUE(lock->compare_tag("PickUps")) << "the lock is the next pickup";
             EXPECT_EQ(lock->name(), "Other");
         }},
        {"Other", 3, 4, 4,
         [](LevelScriptTest& t) {
             SceneObject* door = t.obj("Fence Door");
             EXPECT_TRUE(door->get_component<engine::AnimationPlayer>()->is_playing("Open"));
             EXPECT_TRUE(door->get_component<engine::SoundSource>()->enabled());
         }},
        {"Other", 5, 6, 4, [](LevelScriptTest& t) { EXPECT_FALSE(t.text_enabled("Task 1")); }},
        {"Army Man", 1, 2, 4,
         [](LevelScriptTest& t) {
             EXPECT_TRUE(t.active("Army Follower"));
             // These two values turn the next objective into one reached by walking: the level
             // then waits for the player to come within 7 units of the marker.
             EXPECT_EQ(t.level->distStoperContr, 1);
             EXPECT_FLOAT_EQ(t.level->taskDist, 7);
             EXPECT_FALSE(t.active("Enemies"));
             EXPECT_TRUE(t.active("Fade")) << "fading to black";
         }},
        {"Bullets", 4, 3, 4, nullptr},
        {"Battery", 1, 4, 4, nullptr},
        {"Portal Destruction", 2, 3, -1,
         [](LevelScriptTest&) { EXPECT_EQ(count_log_lines("no Level4Script to plant the bomb"), 1); }},
        {"Medkit", 2, 3, 4,
         [](LevelScriptTest& t) {
             EXPECT_FALSE(t.text_enabled("Task 0") || t.text_enabled("Task 4"));
             EXPECT_TRUE(t.text_enabled("Task Popup 1")) << "only the descriptions, not their pop-ups";
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << " at objContr " << c.obj);
        load();
        begin();
        // After the level start and before the pickup, so the count in the "Portal Destruction"
        // check covers the pickup alone.
        engine::log::clear_history();
        LevelScript::objContr = c.obj;
        LevelScript::disContr = c.obj;
        // A value that differs from the 4 most pickups set, so that a row with screen -1 can tell
        // "unchanged" from "set".
        MyGamePlay::screenConter = 1;
        // Taken before the press, because the name may no longer be unique afterwards: the first
        // row renames the fence lock to "Other", and a second lookup could return the lock.
        SceneObject* taken = obj(c.name);
        look_at(c.name);
        level->PickUps();
        EXPECT_EQ(LevelScript::objContr, c.obj + 1);
        EXPECT_EQ(LevelScript::disContr, c.dis_after);
        EXPECT_EQ(MyGamePlay::screenConter, c.screen < 0 ? 1 : c.screen);
        EXPECT_FALSE(taken->active_self());
        EXPECT_FALSE(level->is_invoking(&LevelScript::TaskComplete) ||
                     level->is_invoking(&LevelScript::LightON))
            << "no completion before the last pickup";
        if (c.check) c.check(*this);
    }
}

// ---- completion
// ---------------------------------------------------------------------------------------------------

TEST_F(LevelScriptTest, LastPickupCompletesTheLevelWhateverItsName) {
    // The level ends when objContr reaches lvlContr. Starting from 4, the pickup makes it 5, which
    // matches, and the completion adds one more to give 6.
    level->lvlContr = 5;
    begin();
    LevelScript::objContr = 4;
    LevelScript::disContr = 4;
    look_at("Bullets");
    level->PickUps();

    EXPECT_EQ(LevelScript::objContr, 6) << "one for the pickup, one for the completion";
    EXPECT_EQ(LevelScript::disContr, 5) << "completion comes first: no \"Bullets\" description";
    EXPECT_EQ(MyGamePlay::screenConter, 0);
    EXPECT_FALSE(active("Enemies"));
    EXPECT_TRUE(active("Main Camera"));

    // The checks close in on the completion delay of about 3 seconds. At 1.5 s the screen is
    // black, at 2.9 s the coins are still 250, and at 3.1 s they are 350 and the level-clear
    // screen 2 is up.
    seconds(1.5f);
    EXPECT_TRUE(active("Fade"));
    EXPECT_NEAR(fade_alpha(), 1, 1e-3f) << "black";
    seconds(1.4f);
    EXPECT_EQ(store.read(keys::Coins), 250);
    EXPECT_EQ(MyGamePlay::screenConter, 0);
    seconds(0.2f);
    EXPECT_EQ(store.read(keys::Coins), 350);
    EXPECT_EQ(MyGamePlay::screenConter, 2);
    EXPECT_TRUE(gameplay->nonPlayModSond->enabled());
    EXPECT_FALSE(text_enabled("Task 1"));
}

TEST_F(LevelScriptTest, LastPickupNamedOtherShowsTheFinalCameraThenTheLights) {
    // The same last pickup on two levels: on 7 the lights come on and the scene fades back in,
    // while on 8 the screen stays black. The reward arrives at the same time on both.
    const struct {
        int level;
        bool lights;
    } cases[] = {{7, true}, {8, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "level " << c.level);
        store.write(keys::MyLevel, c.level);
        // Starting from 0, the reward alone makes up the amount, and the second case does not
        // inherit coins from the first.
        store.write(keys::Coins, 0);
        load();
        level->lvlContr = 5;
        begin();
        LevelScript::objContr = 4;
        look_at("Other");
        level->PickUps();
        EXPECT_FALSE(active("Main Camera"));
        EXPECT_TRUE(active("Final Camera"));
        EXPECT_TRUE(obj("Final Music")->get_component<engine::SoundSource>()->enabled());

        // LightON runs about 3 seconds after the pickup, so the lights are still off at 2.9 s and
        // decided at 3.1 s.
        seconds(2.9f);
        EXPECT_FALSE(active("Lights"));
        seconds(0.2f);  // LightON has run
        EXPECT_EQ(active("Lights"), c.lights);
        EXPECT_EQ(fade_alpha() < 1, c.lights) << "the scene fades in with the lights";
        // The level start set this to 8, and that value was already used when LightON ran. The
        // reward therefore comes at about 3 + 8 = 11 s: not yet at 10.9 s, but there at 11.1 s.
        // Had the new 1 been used, it would have come near 4 s.
        LevelScript::turnLighTime = 1;  // the delay was taken when LightON ran
        seconds(7.8f);
        EXPECT_EQ(store.read(keys::Coins), 0);
        seconds(0.2f);
        EXPECT_EQ(store.read(keys::Coins), 100);
        EXPECT_EQ(MyGamePlay::screenConter, 2);
    }
}

TEST_F(LevelScriptTest, WalkingToTheObjectiveCompletesItOnce) {
    begin();
    SceneObject* player = obj("Player");
    EXPECT_EQ(level->objDistText->text, "20");
    level->taskDist = 7;
    // The shown distances fit a marker at x = 20, so 13.4 leaves 6.6, displayed as 07. That is
    // within the limit of 7, but nothing happens while distStoperContr has not been set to 1.
    player->transform().set_position({13.4f, 0, 0});
    frames(1);
    EXPECT_EQ(level->objDistText->text, "07");
    EXPECT_EQ(LevelScript::objContr, 1) << "not a walk-to objective yet";

    level->distStoperContr = 1;
    // Now the check is armed, but from x = 12 the distance is 8, still outside the limit of 7.
    // Going back to 13.4 then completes the objective.
    player->transform().set_position({12, 0, 0});
    frames(1);
    EXPECT_EQ(level->objDistText->text, "08");
    EXPECT_EQ(LevelScript::objContr, 1);
    player->transform().set_position({13.4f, 0, 0});
    frames(1);
    EXPECT_EQ(LevelScript::objContr, 2);
    // No distance can be below -1, so setting the limit to this keeps the check from firing again.
    EXPECT_FLOAT_EQ(level->taskDist, -1);
    EXPECT_EQ(MyGamePlay::screenConter, 0);

    // About one unit from the next marker, which would complete it too if the limit were still 7.
    player->transform().set_position({0, 0, -29});  // at the next objective
    frames(2);
    EXPECT_EQ(level->objDistText->text, "01");
    EXPECT_EQ(LevelScript::objContr, 2) << "the check fires once";
    seconds(3.1f);
    // One reward on top of the 250; a second completion would have made it 450.
    EXPECT_EQ(store.read(keys::Coins), 350);
}

TEST_F(LevelScriptTest, ObjectiveCounterPastTheEndShowsNoMarker) {
    begin();
    ASSERT_EQ(level->objDistText->text, "20");
    engine::log::clear_history();
    // Both counters are set beyond the last marker and description, to see that the lookup refuses
    // them instead of reading past the end of the lists.
    LevelScript::objContr = 10;
    LevelScript::disContr = 9;
    // Moving the player would change the distance if it were still computed, so an unchanged "20"
    // shows that the update was skipped.
    obj("Player")->transform().set_position({5, 0, 5});
    frames(5);
    for (const char* o : {"Objective 0", "Objective 1", "Objective 2", "Objective 3"})
        EXPECT_FALSE(active(o)) << o;
    for (const char* d : {"Task 0", "Task 1", "Task 4", "Task Popup 1"})
        EXPECT_FALSE(active(d)) << d;
    EXPECT_EQ(level->objDistText->text, "20") << "the distance keeps its last value";
    // Five frames ran with the bad values, yet each is reported once and not on each frame.
    EXPECT_EQ(count_log_lines("objContr 10"), 1);
    EXPECT_EQ(count_log_lines("disContr 9"), 1);
}

// ---- the torch ray
// ------------------------------------------------------------------------------------------------

TEST_F(LevelScriptTest, TorchKindsOnAZombie) {
    // One row for each kind of torch. 4 does nothing, 5 hides the zombie for a time, and 6 and 7
    // destroy it. Only the destroying kinds use charge and add to the count of removed zombies; a
    // stun leaves both unchanged.
    const struct {
        int torch;
        bool zombie_stays;   // not destroyed
        bool zombie_active;  // right after the hit
        const char* effect;  // null: none
        float life;
        float charge;
        int removals;
    } cases[] = {
        {4, true, true, nullptr, 0, 1, 0},
        {5, true, false, "Stun Effect", 12, 1, 0},
        {6, false, false, "Fire Burn Effect", 12, 1 - k_sixth, 1},
        {7, false, false, "Burn Effect", 5, 1 - k_sixth, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "torch " << c.torch);
        store.write(keys::Torches, c.torch);
        load();
        begin();
        LevelScript::isAnyTorchEnabled = 1;
        const int removals = common->lvl8ZombieLenght;
        // A reference that turns empty when its object is destroyed. Kinds 6 and 7 destroy the
        // zombie, and a plain pointer would then be left dangling.
        engine::ObjectRef zombie = obj("Zombie 1");
        look_at("Zombie 1");
        // Compared by id, so the check holds even if the zombie was already destroyed during the
        // frame in which the ray met it.
        EXPECT_TRUE(level->getZombieInfo.id() == zombie.id());
        frames(1);
        ASSERT_EQ(static_cast<bool>(zombie), c.zombie_stays);
        if (zombie) {
            // A zombie the torch did nothing to can still bite, so it stays one that shots and the
            // level's zombie list find; one the torch acted on is not hit again.
            EXPECT_TRUE(zombie->compare_tag(c.effect ? "Untagged" : "Zombie"));
            const bool listed =
                std::any_of(CommonScript::enemy.begin(), CommonScript::enemy.end(),
                            [&](const engine::ObjectRef& z) { return z.id() == zombie.id(); });
            EXPECT_EQ(listed, c.effect == nullptr) << "in CommonScript.enemy";
            EXPECT_EQ(zombie->active_self(), c.zombie_active);
            // A stunned zombie gets its tag back after 12 seconds. Left in view it would be hit
            // again at once, and the last checks would find it stunned instead of restored.
            park(zombie.get());
        }
        EXPECT_NEAR(charge(), c.charge, 1e-4f);
        EXPECT_EQ(common->lvl8ZombieLenght - removals, c.removals);
        engine::ObjectRef effect = c.effect ? engine.find_by_name_any(c.effect) : nullptr;
        EXPECT_EQ(static_cast<bool>(effect), c.effect != nullptr);
        // Ends the pass for torch 4, which leaves no effect to follow.
        if (!effect) continue;
        EXPECT_LT(engine::distance(effect->transform().position(), {0, 1, 5}), 1e-4f) << "at the zombie";
        // Brackets the effect's life by 0.15 s on each side. For a life of 12 it must still exist
        // at about 11.85 s and be gone by 12.15 s.
        seconds(c.life - 0.15f);
        EXPECT_TRUE(effect);
        if (zombie) {
            EXPECT_FALSE(zombie->active_self());
        }
        seconds(0.3f);
        EXPECT_FALSE(effect) << "removed after its life";
        if (zombie) {
            EXPECT_TRUE(zombie->active_self()) << "the stun wears off";
            EXPECT_TRUE(zombie->compare_tag("Zombie"));
        }
    }
}

TEST_F(LevelScriptTest, TorchChargeDrainsBySixthsAndAnEmptyTorchDoesNothing) {
    store.write(keys::Torches, 6);
    load();
    begin();
    LevelScript::isAnyTorchEnabled = 1;
    // One zombie more than a full charge can burn. After five burns 0.1665 is left, a little less
    // than a full use, yet the sixth still burns and the charge stops at 0. The seventh meets an
    // empty torch.
    for (int i = 1; i <= 7; ++i) {
        SCOPED_TRACE(testing::Message() << "zombie " << i);
        // Created out of view and given a frame to start up before it is moved into the ray.
        engine::ObjectRef zombie = engine.instantiate(library.find_template("Zombie"), {-100, 1, 0});
        frames(1);
        show(zombie.get(), 5);
        ray_frame();
        frames(1);
        EXPECT_NEAR(charge(), std::max(0.0f, 1 - std::min(i, 6) * k_sixth), 1e-4f);
        EXPECT_EQ(static_cast<bool>(zombie), i == 7) << "six burns, then the torch is empty";
        if (zombie) {
            EXPECT_TRUE(zombie->compare_tag("Zombie") && zombie->active_self());
            park(zombie.get());
        }
    }
    // Compared exactly: the charge has to end at 0 itself and not at the -0.0002 that six
    // subtractions would give.
    EXPECT_EQ(charge(), 0);

    // A stunning torch with a charge of exactly 0, and a torch not in hand: the ray leaves zombies alone.
    store.write(keys::Torches, 5);
    // Each row takes away one of the two conditions the torch needs: first the charge with the
    // torch in hand, then the torch in hand with a full charge.
    const struct {
        float charge;
        int in_hand;
    } idle[] = {{0, 1}, {1, 0}};
    for (const auto& c : idle) {
        gameplay->torch_Health->set_fill_amount(c.charge);
        LevelScript::isAnyTorchEnabled = c.in_hand;
        look_at("Zombie 2");
        frames(1);
        EXPECT_TRUE(obj("Zombie 2")->compare_tag("Zombie") && active("Zombie 2"));
        EXPECT_EQ(engine.find_by_name_any("Stun Effect"), nullptr);
    }
}

TEST_F(LevelScriptTest, TwoStunsWithinTwelveSecondsRestoreOnlyTheSecond) {
    store.write(keys::Torches, 5);
    load();
    begin();
    LevelScript::isAnyTorchEnabled = 1;
    SceneObject* first = obj("Zombie 1");
    SceneObject* second = obj("Zombie 2");
    look_at("Zombie 1");
    // The stun happened during the frame in look_at. Parking the zombie clears the line of sight
    // for the second one.
    park(first);
    seconds(4);
    look_at("Zombie 2");
    park(second);
    // 12.2 s after the first stun and 8.2 s after the second. The restore that runs at 12 s acts
    // on the zombie stunned last, so the second comes back early while the first stays inactive
    // and untagged.
    seconds(8.2f);  // the first stun's restore has run
    EXPECT_TRUE(second->active_self() && second->compare_tag("Zombie"));
    EXPECT_FALSE(first->active_self());
    EXPECT_TRUE(first->compare_tag("Untagged"));
    // 16.4 s after the first stun, past the second restore at about 16 s. It again finds the
    // second zombie, which is already active.
    seconds(4.2f);  // and the second's
    EXPECT_TRUE(second->active_self());
    EXPECT_FALSE(first->active_self());
}

TEST_F(LevelScriptTest, StrongestTorchStunsTheMonsterOnce) {
    const struct {
        int torch;
        bool stunned;
    } cases[] = {{7, true}, {6, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "torch " << c.torch);
        store.write(keys::Torches, c.torch);
        load();
        begin();
        LevelScript::isAnyTorchEnabled = 1;
        look_at("Morvane");
        // Several frames, so that a repeated hit would show: the charge must have dropped by one
        // use only, to about 0.8333.
        frames(5);
        EXPECT_EQ(MyGamePlay::isFromLit, c.stunned ? 1 : 0);
        EXPECT_NEAR(charge(), c.stunned ? 1 - k_sixth : 1, 1e-4f)
            << "used once: the monster is gone from view";
        EXPECT_EQ(active("Morvane"), !c.stunned);
        EXPECT_EQ(engine.find_by_name_any("Defeat Figure") != nullptr, c.stunned);
    }
}

// ---- the any-action cutscene
// -----------------------------------------------------------------------------------

TEST_F(LevelScriptTest, AnyActionCutsceneEndsInTheLevelClear) {
    begin();
    // Silences the ambience, stops the rain and switches away from the main camera at once; the
    // fade and the level clear follow on timers.
    level->CallAnyActionScene();
    EXPECT_TRUE(active("Any Action Scene"));
    EXPECT_FLOAT_EQ(
        obj("Any Action Scene")->get_component<engine::AnimationPlayer>()->speed("Any Action Animation"),
        0.15f);
    EXPECT_EQ(obj("Ambience")->get_component<engine::SoundSource>()->volume(), 0);
    EXPECT_FALSE(active("Rain"));
    EXPECT_FALSE(active("Main Camera"));
    EXPECT_EQ(MyGamePlay::screenConter, 0);

    // The fade to black starts between 3.9 and 4.1 s, and the reward arrives between 4.9 and 5.1
    // s, one second after the fade began.
    seconds(3.9f);
    EXPECT_FALSE(active("Fade"));
    seconds(0.2f);
    EXPECT_TRUE(active("Fade")) << "fading to black after callAnyActionTime";
    seconds(0.8f);
    EXPECT_EQ(store.read(keys::Coins), 250);
    seconds(0.2f);
    EXPECT_EQ(store.read(keys::Coins), 350);
    EXPECT_EQ(MyGamePlay::screenConter, 2);

    // Too few shared sounds: the missing ones are logged and the cutscene runs on.
    load();
    begin();
    // With a single entry left, entry 11 is out of range. The call has to log that once and still
    // mute the ambience and reach the level clear.
    common->commonAudios.resize(1);
    engine::log::clear_history();
    level->CallAnyActionScene();
    EXPECT_EQ(count_log_lines("commonAudios has no entry 11"), 1);
    EXPECT_EQ(obj("Ambience")->get_component<engine::SoundSource>()->volume(), 0);
    seconds(5.2f);
    EXPECT_EQ(MyGamePlay::screenConter, 2);
}

// ---- descriptions, messages, hints, enemies
// --------------------------------------------------------------------------

TEST_F(LevelScriptTest, DescriptionsFollowTheCounterAndCanBeHidden) {
    begin();
    // Set directly, without a pickup: the frame update alone makes the matching description and
    // pop-up active and the others inactive.
    LevelScript::disContr = 2;
    frames(1);
    for (int i = 0; i < 5; ++i) {
        const std::string task = "Task " + std::to_string(i), popup = "Task Popup " + std::to_string(i);
        EXPECT_EQ(active(task.c_str()), i == 2) << task;
        EXPECT_EQ(active(popup.c_str()), i == 2) << popup;
    }

    // Switches the texts off on all descriptions and pop-ups, even those whose objects are
    // inactive. Task 4 is checked for that reason while number 2 is the one shown.
    level->HideAllDiscription();
    EXPECT_FALSE(text_enabled("Task 2") || text_enabled("Task Popup 2") || text_enabled("Task Popup 4"));
    level->ShowAllDiscription();
    EXPECT_TRUE(text_enabled("Task 2") && text_enabled("Task Popup 2") && text_enabled("Task 4"));
    // 0 hides and 1 shows the description texts; the pop-up texts keep their state in both cases.
    level->HideDiscription(0);
    EXPECT_FALSE(text_enabled("Task 0") || text_enabled("Task 4"));
    EXPECT_TRUE(text_enabled("Task Popup 2"));
    level->HideDiscription(1);
    EXPECT_TRUE(text_enabled("Task 0") && text_enabled("Task 4"));

    // Fewer pop-ups than descriptions: the missing ones are skipped, logged once.
    engine::log::clear_history();
    // Index 3 now has a description but no pop-up. Three frames and a hide call all meet the short
    // list, and together they log a single line.
    level->DiscPopups.resize(2);
    LevelScript::disContr = 3;
    frames(3);
    level->HideAllDiscription();
    EXPECT_TRUE(active("Task 3"));
    EXPECT_FALSE(text_enabled("Task 3"));
    EXPECT_EQ(count_log_lines("DiscPopups has 2 entries"), 1);
}

TEST_F(LevelScriptTest, HintMessagesAndEnemyControls) {
    begin();
    // The argument is only remembered at this point, so the hint button must stay hidden.
    level->WatchVideoToGetHint(2);
    EXPECT_EQ(level->Number_ads, 2);
    EXPECT_FALSE(active("Hint Button")) << "nothing is granted until a reward comes";

    level->HideMsg();
    EXPECT_FALSE(active("Message 0") || active("Message 1") || active("Message 2"));

    // Stopping the enemies also starts the sound used outside play. Enabling them undoes both and
    // begins a fade in, which is why the fade image is active at the end.
    level->DisableEnemies();
    EXPECT_FALSE(active("Enemies"));
    EXPECT_TRUE(gameplay->nonPlayModSond->enabled());
    level->EnableEnemies();
    EXPECT_TRUE(active("Enemies"));
    EXPECT_FALSE(gameplay->nonPlayModSond->enabled());
    EXPECT_TRUE(active("Fade")) << "the scene fades in";
}

TEST_F(LevelScriptTest, PickupWithoutItsPointerIsStillTaken) {
    begin();
    // Keeps entry 0 only. The first pickup is taken at objContr 1 and would hide pointer 1, so it
    // runs into the missing entry and has to go on without it.
    level->objPointers.resize(1);
    engine::log::clear_history();
    look_at("Medkit");
    level->PickUps();
    EXPECT_EQ(LevelScript::objContr, 2);
    EXPECT_FALSE(active("Medkit"));
    EXPECT_EQ(count_log_lines("objPointers has no entry 1"), 1);
}

}  // namespace
