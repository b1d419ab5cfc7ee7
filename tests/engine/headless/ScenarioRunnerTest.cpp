// The scenario runner in-process (parsing, each command, failure messages, repeatable dumps) and the game
// executable run as a player's tools would run it (two runs on one store file, a refused store).
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <span>
#include <sstream>
#include <string>

#include "engine/ads/AdSimulation.h"
#include "engine/headless/ScenarioRunner.h"
#include "engine/runtime/EngineTypes.h"
#include "engine/store/ProgressStore.h"
#include "engine/ui/Button.h"
#include "engine/ui/UiInput.h"
#include "engine/ui/Widgets.h"
#include "tests/engine/core/CoreTestSupport.h"

namespace engine::test {
namespace {

namespace fs = std::filesystem;
using headless::Outcome;
using headless::ScenarioRunner;

// A component whose class-wide fields and methods the scenarios drive.
class RunnerProbe : public Component {
  public:
    // These fields are static, so every probe shares them and they outlive scene loads as well as
    // single play() calls. A scenario can therefore bump the counter in one scene and read it in
    // another, but the fixture has to reset them for each test.
    inline static int counter = 0;
    inline static float speed = 0;
    inline static bool ready = false;
    inline static std::string label;
    inline static int load_on_update = -1;  // a build index the next update() asks the scene manager for

    void update() override {
        // Any negative value means no request is pending. Index 0 is a real request, for the menu,
        // so the test has to be for less than zero and not for zero.
        if (load_on_update < 0) return;
        world().scenes().load(load_on_update);
        // Clearing the request makes it a one-shot. Without this, the probe in the newly loaded
        // scene would read the same static index and ask for the load again on its own first
        // update.
        load_on_update = -1;
    }

    // The methods differ in what they take: nothing, a whole number, a float or a string. The
    // scenarios use them to check how a call's argument is matched to the parameter, and Fail
    // throws to check that an exception becomes a failure message with the method's name.
    void Bump() { ++counter; }
    void Add(int n) { counter += n; }
    void SetSpeed(float s) { speed = s; }
    void SetLabel(std::string s) { label = std::move(s); }
    void Fail() { throw std::runtime_error("out of cheese"); }

    // The strings given here are the names scenario text must use. They mostly match the C++
    // names, but load_on_update is reached as RunnerProbe.loadOnUpdate, so renaming a string
    // breaks scenarios and not the build.
    static void reflect(TypeBuilder<RunnerProbe>& t) {
        t.method("Bump", &RunnerProbe::Bump)
            .method("Add", &RunnerProbe::Add)
            .method("SetSpeed", &RunnerProbe::SetSpeed)
            .method("SetLabel", &RunnerProbe::SetLabel)
            .method("Fail", &RunnerProbe::Fail)
            .static_field("counter", &counter)
            .static_field("speed", &speed)
            .static_field("ready", &ready)
            .static_field("label", &label)
            .static_field("loadOnUpdate", &load_on_update);
    }
};

// Loads "Level" 1.5 game seconds after it starts, as an intro of no fixed length hands over.
class LoadsLater : public Component {
  public:
    // The countdown uses the frame's game-time delta, so it follows the time scale: about 90
    // frames of 1/60 s at scale 1, and no progress at all at scale 0. Once left_ has reached zero
    // it stays there or below, and asked_ is what keeps later frames from asking for the load
    // again.
    void update() override {
        left_ -= engine::time().delta();
        if (left_ <= 0 && !asked_) {
            asked_ = true;
            engine::scenes().load("Level");
        }
    }
    static void reflect(TypeBuilder<LoadsLater>&) {}

  private:
    float left_ = 1.5f;
    bool asked_ = false;
};

// Puts an engine with three small scenes and an in-memory store behind the scenario runner. The
// constructor resets the shared probe fields, names the scenes and loads the menu, so a test
// starts in "Menu" with empty progress. Each test then feeds scenario text to play() and checks
// the outcome, the error text and the state left in the engine. That state carries over from one
// play() to the next within a test.
class Runner : public CoreTest {
  protected:
    Runner() {
        // gtest builds a new fixture object for each test, while a function-local static is
        // initialised once per process. The two types are thus added to the registry a single time
        // however many tests run.
        static const bool registered = [] {
            registry().add<RunnerProbe>("RunnerProbe");
            registry().add<LoadsLater>("LoadsLater");
            return true;
        }();
        (void)registered;
        // Static fields keep whatever the previous test left in them, so each is put back to its
        // default here. Expectations such as a counter of exactly 5 or a speed of 0 depend on it.
        RunnerProbe::counter = 0;
        RunnerProbe::speed = 0;
        RunnerProbe::ready = false;
        RunnerProbe::label.clear();
        RunnerProbe::load_on_update = -1;
        scenes.scenes["Menu"] = [](Engine& e) { e.create_object("Menu Root")->add_component<RunnerProbe>(); };
        scenes.scenes["Level"] = [](Engine& e) {
            e.create_object("Level Root")->add_component<RunnerProbe>();
            // The object exists but is inactive, which lets scenarios tell "inactive" apart from
            // "no object of that name". It also carries no probe, so calling RunnerProbe.Bump on
            // it must fail.
            e.create_object("Hidden")->set_active(false);
        };
        scenes.scenes["Intro"] = [](Engine& e) {
            e.create_object("Intro Root")->add_component<LoadsLater>();
        };
        // The names must match the keys in scenes.scenes, and the indices are what scenarios
        // write, as in "scene 1" for "Level". Menu comes first because the constructor loads entry
        // 0 of this list.
        engine.scenes().set_build_list(
            {{0, "Menu", "menu.json"}, {1, "Level", "level.json"}, {2, "Intro", "intro.json"}});
        engine.set_scene_builder(&scenes);
        engine.set_store(&store);
        // This has to come last: the load needs the build list and the scene builder set above. It
        // also creates "Menu Root", which the touch test uses as its click target.
        engine.load_scene_now(engine.scenes().build_list()[0]);
    }

    // Both streams are emptied first, so a test can compare err.str() with the complete message of
    // this run alone. The runner is new for each call, but the engine, the store, the clock scale
    // and the probe's fields are not, so a second play() goes on from where the first one ended.
    Outcome play(const std::string& text) {
        out.str({});
        err.str({});
        ScenarioRunner runner(engine, {1.0f / 60.0f, &out, &err, nullptr, {}});
        return runner.run_text(text, "t.scn");
    }

    FunctionScenes scenes;
    MemoryStore store;
    std::ostringstream out, err;
};

TEST_F(Runner, CommandsActOnTheGame) {
    // The counter ends at 5 from one Bump plus Add 4, the first call naming just the type and the
    // second a certain object. The store key that was never written reads as 0. Backslashes are
    // doubled for C++, so the scenario itself contains "say \"hi\"".
    ASSERT_EQ(play("scene \"Level\"\n"
                   "call RunnerProbe.Bump\n"
                   "call \"Level Root\" RunnerProbe.Add 4\n"
                   "call RunnerProbe.SetSpeed 2.5\n"
                   "call RunnerProbe.SetLabel \"say \\\"hi\\\"\"   # escapes inside a string\n"
                   "set RunnerProbe.ready true\n"
                   "store Coins 150\n"
                   "expect RunnerProbe.counter == 5\n"
                   "expect RunnerProbe.speed >= 2.49999\n"
                   "expect RunnerProbe.ready == true\n"
                   "expect RunnerProbe.label == \"say \\\"hi\\\"\"\n"
                   "expect store Coins == 150\n"
                   "expect store NeverWritten == 0\n"
                   "expect active \"Level Root\"\n"
                   "expect inactive \"Hidden\"\n"
                   "expect scene \"Level\"\n"
                   "expect scene 1\n"),
              Outcome::passed)
        << err.str();
    EXPECT_EQ(engine.scenes().active_name(), "Level");
    EXPECT_EQ(store.read("Coins"), 150);
}

TEST_F(Runner, WaitCountsGameTimeSoASlowClockTakesMoreFrames) {
    // Frames are counted as a difference from here, so frames already stepped do not matter. At
    // scale 1 one game second takes 60 steps. At scale 0.5 each step adds 1/120 s, so the same
    // wait takes 120, while "frames 3" counts steps whatever the clock does, giving 183 in all.
    const uint64_t f0 = engine.time().frame_count();
    ASSERT_EQ(play("wait 1\n"), Outcome::passed) << err.str();
    EXPECT_EQ(engine.time().frame_count() - f0, 60u);
    engine.time().set_scale(0.5f);
    ASSERT_EQ(play("wait 1\nframes 3\n"), Outcome::passed) << err.str();
    EXPECT_EQ(engine.time().frame_count() - f0, 60u + 120u + 3u);
}

TEST_F(Runner, WaitSceneWaitsOutAHandOverOfAnyLengthWithinItsBound) {
    ASSERT_EQ(play("scene \"Intro\"\n"
                   "wait_scene \"Level\" 5\n"
                   "expect scene \"Level\"\n"
                   "call RunnerProbe.Bump\n"
                   "wait_scene 1 1\n"  // already there: no frame
                   "expect RunnerProbe.counter == 1\n"),
              Outcome::passed)
        << err.str();
    // The intro hands over after 1.5 game seconds. The margin of 0.1 s is six frames, enough for
    // the frames spent on loading but far less than the bound of 5, so a wait that ran to its
    // bound would fail here.
    EXPECT_NEAR(engine.time().time(), 1.5, 0.1);

    ASSERT_EQ(play("scene \"Intro\"\nwait_scene \"Level\" 1\n"), Outcome::failed);
    EXPECT_NE(
        err.str().find("t.scn:2: scene \"Level\" did not come within 1 seconds; the scene is \"Intro\""),
        std::string::npos)
        << err.str();
    // A stopped clock holds the hand-over, and the bound still ends the wait.
    engine.time().set_scale(0);
    // With a delta of 0 the countdown in LoadsLater never moves and game time never reaches 2 s
    // either. The wait can end only through a limit that does not depend on game time.
    EXPECT_EQ(play("scene \"Intro\"\nwait_scene 1 2\n"), Outcome::failed);
    EXPECT_EQ(play("wait_scene 1 1e30\n"), Outcome::syntax_error);
    EXPECT_NE(err.str().find("a wait is at most"), std::string::npos) << err.str();
}

TEST_F(Runner, WaitsLongerThanTheStallAllowanceStillFinish) {
    // 17,000 game seconds are more frames at 60 a second than a stopped clock is allowed.
    ASSERT_GT(17'000.0 * 60, static_cast<double>(ScenarioRunner::k_max_wait_frames));
    ASSERT_EQ(play("wait 17000\n"), Outcome::passed) << err.str();
    // The small tolerance covers rounding from adding up more than a million steps of 1/60 s.
    EXPECT_GE(engine.time().time(), 17'000 - 1e-3);
}

TEST_F(Runner, SeveralStorePairsAreWrittenAsOneChange) {
    // Forwards to a MemoryStore and counts write calls, not values: write() and write_all() each
    // add one whatever the number of entries. A runner that wrote the pairs one at a time would
    // give 4 changes for the scenario below instead of 2.
    struct CountingStore : ProgressStore {
        MemoryStore values;
        int changes = 0;
        int32_t read(std::string_view key) override { return values.read(key); }
        void write(std::string_view key, int32_t value) override {
            ++changes;
            values.write(key, value);
        }
        bool write_all(std::span<const StoreEntry> entries) override {
            ++changes;
            return values.write_all(entries);
        }
        std::map<std::string, int32_t> all() override { return values.all(); }
    } counting;
    engine.set_store(&counting);
    ASSERT_EQ(play("store Coins 150 Reward 50 RewardOnCoins 1\nstore Torches 4\n"), Outcome::passed)
        << err.str();
    // The counting store is a local that ends with this test, so the engine is pointed back at the
    // fixture's store before that.
    engine.set_store(&store);
    EXPECT_EQ(counting.changes, 2);
    EXPECT_EQ(counting.all(), (std::map<std::string, int32_t>{
                                  {"Coins", 150}, {"Reward", 50}, {"RewardOnCoins", 1}, {"Torches", 4}}));
}

// The game asks for the menu in the very frame the scenario asks for the level: the level comes in after it.
TEST_F(Runner, SceneLoadsWhereTheScenarioSaysWhenTheGameAsksForAnotherInTheSameFrame) {
    const uint64_t loads = engine.scene_loads();
    // Index 0 makes the probe in the menu ask for the menu during its next update, which falls in
    // the frame where the scenario's own load is under way. Both loads must happen, in that order,
    // so the name must be "Level" and the count 2. Checking the name alone would miss a dropped
    // menu load.
    ASSERT_EQ(play("set RunnerProbe.loadOnUpdate 0\nscene \"Level\"\n"), Outcome::passed) << err.str();
    EXPECT_EQ(engine.scenes().active_name(), "Level");
    EXPECT_EQ(engine.scene_loads() - loads, 2u) << "the menu the game asked for, then the level";
}

TEST_F(Runner, WaitGivesUpWhenTheClockIsStopped) {
    engine.time().set_scale(0);
    EXPECT_EQ(play("wait 0.5\n"), Outcome::failed);
    EXPECT_NE(err.str().find("t.scn:1: the wait did not see 0.5 game seconds pass"), std::string::npos)
        << err.str();
}

// Each broken line and the message it gets; the file is parsed whole, so nothing before it runs.
struct ParseCase {
    // One scenario line without its line break, as the loops below add that themselves.
    const char* line;
    // The text expected after the "t.scn:N: " prefix. It is compared for equality, so a change of
    // wording in the runner must be made here too.
    const char* message;
};

TEST_F(Runner, MalformedLinesAreReportedBeforeAnythingRuns) {
    // The C++ escapes are one layer above the scenario's own. For example, the text written as
    // \"a\\n\" reaches the parser as a quoted string holding a backslash and the letter n, not a
    // line break, and that is the escape being refused.
    const ParseCase cases[] = {
        {"jump 3", "unknown command \"jump\""},
        {"\"scene\" 1", "a line starts with a command, got the string \"scene\""},
        {"scene", "expected scene \"NAME\" or scene INDEX"},
        {"scene -1", "a build index is 0 or more"},
        {"wait soon", "expected wait SECONDS"},
        {"wait -1", "a wait is 0 seconds or more"},
        {"wait_scene \"Level\"", "expected wait_scene \"NAME\"|INDEX MAX_SECONDS"},
        {"wait_scene \"Level\" 0", "expected wait_scene \"NAME\"|INDEX MAX_SECONDS"},
        {"frames 2.5", "expected frames COUNT (a whole number, 0 or more)"},
        {"frames 9223372036854775807", "frames steps at most 600000000 frames"},
        {"wait 1e8", "a wait is at most 10000000 game seconds"},
        {"call Bump", "expected call Type.Method [ARG] or call \"Object\" Type.Method [ARG]"},
        {"call RunnerProbe.Add 1 2", "too many arguments to call"},
        {"set RunnerProbe.counter", "expected set Class.field VALUE (true, false, a number or a \"string\")"},
        {"store Coins 1.5", "expected store KEY VALUE [KEY VALUE ...] (whole numbers)"},
        {"store Coins 1 Gems", "expected store KEY VALUE [KEY VALUE ...] (whole numbers)"},
        {"store Coins 3000000000", "a store value is a 32-bit whole number, got 3000000000"},
        {"store Coins 1 Gems 3000000000", "a store value is a 32-bit whole number, got 3000000000"},
        {"store \"\" 5", "a store key is not empty"},
        {"expect RunnerProbe.counter = 1",
         "expected expect Class.field OP VALUE, expect store KEY OP NUMBER, expect scene \"NAME\"|INDEX, or "
         "expect active|inactive \"Name\""},
        {"expect scene Level", "expected expect scene \"NAME\" or expect scene INDEX"},
        {"expect RunnerProbe.label < \"b\"", "a string is compared with == or != only"},
        {"expect active Player", "expected expect active \"Object Name\""},
        {"dump Player", "expected dump or dump \"Object Name\""},
        {"call RunnerProbe.SetLabel \"open", "a string is not closed (missing \")"},
        {"call RunnerProbe.SetLabel \"a\\n\"", "unknown escape \"\\n\" in a string (only \\\" and \\\\)"},
        {"tap Play", "expected tap \"Object Name\""},
        {"stick 2 0", "a stick deflection is -1 to 1 on each axis"},
        {"drag 5", "expected drag DX DY (pixels, y up)"},
        {"drag 1e38 0", "a drag moves at most 100000 pixels a frame on each axis"},
        {"axis Horizontal 1", "expected axis \"Name\" VALUE (-1 to 1)"},
        {"axis \"Vertical\" 2", "an axis value is -1 to 1"},
        {"axis \"Nope\" 1", "no input axis \"Nope\" (the axes are \"Horizontal\", \"Vertical\")"},
        {"ads rewarded maybe", "rewarded: expected rewarded complete|skip|nofill"},
        {"ads", "expected ads SETTING (see engine/ads/AdSettings.h)"},
        {"online 2", "expected online 0|1 (or true|false)"},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.line);
        // The broken line follows a valid command, an empty line and a comment, so the expected
        // number 4 also shows that empty and comment lines are counted. Had the first line run
        // before the parser reached the fourth, Coins would be 7 and not 0.
        EXPECT_EQ(play(std::string("store Coins 7\n\n# a comment\n") + c.line + "\n"), Outcome::syntax_error);
        EXPECT_EQ(err.str(), std::string("t.scn:4: ") + c.message + "\n");
        EXPECT_EQ(store.read("Coins"), 0) << "a scenario with a bad line must not start";
    }
}

// Commands that parse but cannot be carried out, and failed expectations: the message and where it stops.
TEST_F(Runner, FailuresStopTheRunWithTheLineAndWhatWasFound) {
    const ParseCase cases[] = {
        {"expect RunnerProbe.counter == 3", "expected RunnerProbe.counter == 3, got 1"},
        {"expect RunnerProbe.speed > 0", "expected RunnerProbe.speed > 0, got 0"},
        {"expect RunnerProbe.ready == true", "expected RunnerProbe.ready == true, got false"},
        {"expect RunnerProbe.label == \"x\"", "expected RunnerProbe.label == \"x\", got \"\""},
        {"expect store Coins != 0", "expected store Coins != 0, got 0"},
        {"expect active \"Hidden\"", "expected \"Hidden\" active, got inactive"},
        {"expect inactive \"Level Root\"", "expected \"Level Root\" inactive, got active"},
        {"expect active \"Nobody\"", "expected \"Nobody\" active, got no object of that name"},
        {"expect scene \"Menu\"", "expected scene \"Menu\", got \"Level\" (build index 1)"},
        {"expect scene 0", "expected scene 0, got \"Level\" (build index 1)"},
        {"expect Nope.field == 1", "no class-wide field \"Nope.field\""},
        {"scene \"Credits\"", "no scene \"Credits\" in the build list"},
        {"scene 9", "no scene 9 in the build list"},
        {"call Nope.Bump", "no component type \"Nope\""},
        {"call RunnerProbe.Jump", "no bindable method \"Jump\" in RunnerProbe"},
        {"call RunnerProbe.Add", "RunnerProbe.Add takes a whole number, got no argument"},
        {"call RunnerProbe.Bump 1", "RunnerProbe.Bump takes no argument, got a whole number"},
        {"call RunnerProbe.SetLabel 3", "RunnerProbe.SetLabel takes a \"string\", got a whole number"},
        {"call RunnerProbe.Fail", "RunnerProbe.Fail threw: out of cheese"},
        {"call \"Hidden\" RunnerProbe.Bump", "object \"Hidden\" has no enabled RunnerProbe component"},
        {"call \"Nobody\" RunnerProbe.Bump", "no object named \"Nobody\""},
        {"set RunnerProbe.counter \"many\"",
         "RunnerProbe.counter is a whole number, got the string \"many\""},
        {"set RunnerProbe.ready 2", "RunnerProbe.ready is true or false, got the number 2"},
        {"dump \"Nobody\"", "no object named \"Nobody\""},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.line);
        // The counter is static and loading the level does not reset it, so without this line the
        // second case would begin at 1 and report 2.
        RunnerProbe::counter = 0;
        // The line under test is the third, between two Bumps. A final counter of 1 therefore
        // proves both that the run got as far as the failing line and that nothing after it was
        // carried out.
        EXPECT_EQ(play(std::string("scene \"Level\"\ncall RunnerProbe.Bump\n") + c.line +
                       "\ncall RunnerProbe.Bump\n"),
                  Outcome::failed);
        EXPECT_EQ(err.str(), std::string("t.scn:3: ") + c.message + "\n");
        EXPECT_EQ(RunnerProbe::counter, 1) << "the run stops at the failing line";
    }
}

TEST_F(Runner, DumpShowsSceneTimeFieldsStoreAndOneObject) {
    ASSERT_EQ(play("scene 1\nset RunnerProbe.speed 0.1\nstore Coins 3\nwait 0.5\ndump \"Level Root\"\n"),
              Outcome::passed)
        << err.str();
    const auto j = nlohmann::json::parse(out.str());
    EXPECT_EQ(j["scene"], nlohmann::json({{"name", "Level"}, {"index", 1}}));
    EXPECT_EQ(j["frame"], 32);  // the load frame, the scene's first frame, then 30 frames of 1/60 s
    // 32 frames of 1/60 s are 0.53333... s, and the dump prints six decimals. The comparison is
    // with the rounded number, so a change of print precision shows up here.
    EXPECT_DOUBLE_EQ(j["time"].get<double>(), 0.533333);
    EXPECT_DOUBLE_EQ(j["fields"]["RunnerProbe.speed"].get<double>(), 0.1)
        << "floats are rounded for printing";
    EXPECT_EQ(j["fields"]["RunnerProbe.label"], "");
    EXPECT_EQ(j["store"], nlohmann::json({{"Coins", 3}}));
    EXPECT_EQ(j["object"]["name"], "Level Root");
    EXPECT_EQ(j["object"]["active"], true);
    EXPECT_TRUE(j["object"]["components"].contains("RunnerProbe"));
    // If the first line break found is also the last character, the output holds exactly one line
    // and ends with a line break.
    EXPECT_EQ(out.str().find('\n'), out.str().size() - 1) << "one line of JSON";
}

// Touch commands go through the pointer service, as a finger would.
TEST_F(Runner, TouchCommandsPressControlsThroughThePointerPath) {
    // The canvas, rectangle, image and button components used below belong to the engine's own
    // types, so these are registered before any of them is added.
    register_engine_types();
    UiInput ui;
    engine.add_service(&ui);
    SceneObject* canvas = engine.create_object("Canvas");
    canvas->add_component<Canvas>();
    // Both anchors sit at the centre of the parent, so the offsets alone set the box: 80 by 80
    // units around x. With x at -200 and 200 the two buttons span -240 to -160 and 160 to 240,
    // which keeps a tap on one from reaching the other.
    auto button = [&](const char* name, float x) {
        SceneObject* o = engine.create_object(name, canvas);
        UiRect* r = o->add_component<UiRect>();
        r->anchor_min = r->anchor_max = {0.5f, 0.5f};
        r->offset_min = {x - 40, -40};
        r->offset_max = {x + 40, 40};
        o->add_component<Image>();
        Button* b = o->add_component<Button>();
        b->on_click = {"RunnerProbe.Add(2)"};
        b->on_click_targets = {ObjectRef(engine.find_by_name_any("Menu Root"))};
        // The click is given as text plus a target object, so the bindings are refreshed after
        // both are filled in. The target is found by name in the menu scene, which the constructor
        // has already loaded.
        b->refresh_bindings();
        return b;
    };
    button("Play Button", -200);
    button("Locked Button", 200)->set_interactable(false);

    // There is no wait between the tap and the expectation, so the tap command must have finished
    // the whole press and release, click included, before the next line runs.
    EXPECT_EQ(play("tap \"Play Button\"\nexpect RunnerProbe.counter == 2\n"), Outcome::passed) << err.str();
    const struct {
        const char* line;
        const char* message;
    } cases[] = {
        {"tap \"Locked Button\"", "tap \"Locked Button\": not interactable"},
        {"tap \"Nobody\"", "no object named \"Nobody\""},
        {"stick 0 1", "stick: no active joystick"},
        {"drag 10 0", "drag: no active touch field"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(play(std::string(c.line) + "\n"), Outcome::failed) << c.line;
        EXPECT_EQ(err.str(), std::string("t.scn:1: ") + c.message + "\n");
    }
    // Still 2 from the one successful tap: the refused tap on the locked button must not have
    // fired its click, which would have made it 4.
    EXPECT_EQ(RunnerProbe::counter, 2);
    engine.remove_service(&ui);
}

// `axis` holds a key axis, as the keyboard does in windowed play, until a later line changes it.
TEST_F(Runner, AxisHoldsAnInputAxisUntilChanged) {
    // The line is well formed, so without an input service it is a failure during the run and not
    // a syntax error.
    EXPECT_EQ(play("axis \"Vertical\" 1\n"), Outcome::failed);
    EXPECT_EQ(err.str(), "t.scn:1: this run has no input axes\n");

    UiInput ui;
    engine.add_service(&ui);
    ASSERT_EQ(play("axis \"Vertical\" 1\naxis \"Horizontal\" -0.5\nframes 3\n"), Outcome::passed)
        << err.str();
    EXPECT_FLOAT_EQ(ui.axis("Vertical"), 1);
    EXPECT_FLOAT_EQ(ui.axis("Horizontal"), -0.5f);
    // This is a new runner, so the -0.5 checked below must be held by the input service and not by
    // the runner that set it.
    ASSERT_EQ(play("axis \"Vertical\" 0\n"), Outcome::passed) << err.str();
    EXPECT_FLOAT_EQ(ui.axis("Vertical"), 0);
    EXPECT_FLOAT_EQ(ui.axis("Horizontal"), -0.5f) << "an axis no line names keeps its value";
    engine.remove_service(&ui);
}

// `online` goes to whatever the run says the internet is; `ads` to the simulated networks, whose own
// `online` the run's reachability follows.
TEST_F(Runner, OnlineAndAdsReachTheRunAndTheSimulatedNetworks) {
    // play() leaves set_online unset in the options and no ad simulation has been added yet, so
    // both commands parse and then fail when they are carried out.
    EXPECT_EQ(play("online 0\n"), Outcome::failed);
    EXPECT_EQ(err.str(), "t.scn:1: this run has no internet setting\n");
    EXPECT_EQ(play("ads fill 0\n"), Outcome::failed);
    EXPECT_EQ(err.str(), "t.scn:1: this run has no simulated ad networks\n");

    ads::AdSimulation sim(engine);
    engine.add_service(&sim);
    std::vector<bool> told;
    // Does the same as play() but also supplies set_online, which records each value passed to it.
    // The order and number of entries in told can then be checked.
    const auto run = [&](const std::string& text) {
        out.str({});
        err.str({});
        headless::RunnerOptions o{1.0f / 60.0f, &out, &err, nullptr, {}};
        o.set_online = [&](bool on) { told.push_back(on); };
        ScenarioRunner runner(engine, o);
        return runner.run_text(text, "t.scn");
    };
    ASSERT_EQ(run("online false\nads fill secondary 0.25\nads rewarded skip\nads online 1\nads online 0\n"
                  "ads reset\nonline 1\n"),
              Outcome::passed)
        << err.str();
    // Four entries come from seven lines: false from "online false", false from "ads online 0",
    // then true from the reset and true from "online 1". An entry for "ads online 1" would have
    // put a true in second place, so that line must add none.
    EXPECT_EQ(told, (std::vector<bool>{false, false, true, true}));
    EXPECT_FLOAT_EQ(sim.settings().secondary.fill, 1) << "reset";
    // Run again without a reset so that the settings can still be read afterwards. The secondary
    // fill changes to 0.25 while the primary one stays at 1, which shows that the network's name
    // in the command is respected.
    ASSERT_EQ(run("ads fill secondary 0.25\nads rewarded skip\n"), Outcome::passed) << err.str();
    EXPECT_FLOAT_EQ(sim.settings().secondary.fill, 0.25f);
    EXPECT_FLOAT_EQ(sim.settings().primary.fill, 1);
    EXPECT_EQ(sim.settings().rewarded, ads::RewardedViewer::skip);
    engine.remove_service(&sim);
}

// ---- the executable ----------------------------------------------------------------------------------

struct RunResult {
    // Stays -1 when the command could not be started or the process did not exit normally, for
    // example when a signal ended it. No expected exit code in these tests is -1, so a crash
    // cannot pass for one.
    int code = -1;
    std::string out;  // standard output and standard error together
};

// The command goes through a shell, so callers must quote paths and names with spaces themselves.
// Standard error is joined to standard output, which lets the tests look for error messages and
// dumps in the same text.
RunResult run_game(const std::string& args) {
    RunResult r;
    const std::string command = std::string(MORVANE_BIN) + " " + args + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return r;
    char buffer[4096];
    size_t n;
    // Everything is read until the end of the stream before pclose(). A process with more output
    // than the pipe can hold would otherwise block or fail while writing.
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        r.out.append(buffer, n);
    const int status = pclose(pipe);
    // pclose() returns a wait status, not the exit code itself, so the code has to be extracted,
    // and that is meaningful only after a normal exit.
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// Gives each test a directory of its own for scenarios, stores and data, and removes it
// afterwards. The tests write their input there, start the real executable with run_game() and
// judge it by exit code and output.
class GameProcess : public ::testing::Test {
  protected:
    GameProcess() {
        // The process id and the test name together keep tests apart when several run at once. The
        // directory is still removed before it is created, because an earlier process with the
        // same id may have left files behind.
        dir = fs::temp_directory_path() / ("morvane-process-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    ~GameProcess() override { fs::remove_all(dir); }

    std::string write(const std::string& name, const std::string& text) {
        const fs::path p = dir / name;
        // The stream is a temporary, so it is flushed and closed at the end of this statement. The
        // file is complete before the game opens it.
        std::ofstream(p, std::ios::binary) << text;
        // The path comes back in single quotes, ready to be placed in a run_game() command line.
        return "'" + p.string() + "'";
    }
    fs::path dir;
};

TEST_F(GameProcess, ProgressSurvivesARestartOnOneStoreFile) {
    const std::string db = "'" + (dir / "progress.db").string() + "'";
    const std::string first =
        write("first.scn", "expect store Coins == 0\nstore Coins 150\nstore MyLevel 3\n");
    const std::string second = write("second.scn",
                                     "expect store Coins == 150\nexpect store MyLevel == 3\n"
                                     "expect store UnlockBtns2 == 0\n");
    // The first run also expects Coins to be 0, which shows the store file starts out empty. The
    // second is a separate process, so the 150 and 3 it sees can only have come from the file.
    RunResult a = run_game("--headless --store " + db + " --script " + first);
    ASSERT_EQ(a.code, 0) << a.out;
    RunResult b = run_game("--headless --store " + db + " --script " + second);
    EXPECT_EQ(b.code, 0) << b.out;
    // Without --store a headless run keeps nothing.
    RunResult c = run_game("--headless --script " + second);
    EXPECT_EQ(c.code, 1);
    EXPECT_NE(c.out.find("second.scn:1: expected store Coins == 150, got 0"), std::string::npos) << c.out;
}

TEST_F(GameProcess, RefusesAStoreFileThatIsNotAStoreAndLeavesItAlone) {
    const fs::path junk = dir / "notes.db";
    std::ofstream(junk, std::ios::binary) << "these are my notes, not a progress store\n";
    RunResult r = run_game("--headless --seconds 0 --store '" + junk.string() + "'");
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.out.find("error: "), std::string::npos) << r.out;
    // The file is read back byte for byte, since refusing it with an error is not enough: opening
    // it as a store must not have changed it either.
    std::ifstream in(junk, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "these are my notes, not a progress store\n");
}

TEST_F(GameProcess, TheSameScenarioDumpsTheSameBytes) {
    const std::string scn = write("dump.scn",
                                  "scene \"Level 2\"\nset FadeManager.fadeOut 1\nwait 1.3\n"
                                  "dump \"Fade Overlay\"\nwait 2\ndump\n");
    RunResult a = run_game("--headless --seed 7 --script " + scn);
    RunResult b = run_game("--headless --seed 7 --script " + scn);
    ASSERT_EQ(a.code, 0) << a.out;
    EXPECT_EQ(a.out, b.out);
    // Two runs could also agree on the same wrong output. These checks make sure that the scene
    // and the named object really are in it.
    EXPECT_NE(a.out.find("\"scene\":{\"name\":\"Level 2\",\"index\":2}"), std::string::npos) << a.out;
    EXPECT_NE(a.out.find("\"object\":{\"name\":\"Fade Overlay\""), std::string::npos) << a.out;
}

TEST_F(GameProcess, SceneCheckAlsoReadsEveryClipAndSoundRecipe) {
    const fs::path data = dir / "data";
    fs::create_directories(data);
    fs::copy(fs::path(MORVANE_DATA_DIR) / "scenes", data / "scenes", fs::copy_options::recursive);
    fs::create_directories(data / "assets" / "anim" / "item");
    fs::create_directories(data / "assets" / "sounds");
    // The scenes are a copy of the real ones, so the errors looked for come from the two files
    // planted here. Each has valid JSON with a value of the wrong type. Both must be reported by
    // one run, so the check has to go on after the first bad file.
    std::ofstream(data / "assets" / "anim" / "item" / "Wave.json") << "{\"length\": \"long\"}";
    std::ofstream(data / "assets" / "sounds" / "hum.json") << "{\"layers\": 3}";
    RunResult r = run_game("--check-scenes --data '" + data.string() + "'");
    EXPECT_EQ(r.code, 1) << r.out;
    EXPECT_NE(r.out.find("assets/anim/item/Wave.json: length: expected a number"), std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("assets/sounds/hum.json: layers:"), std::string::npos) << r.out;
}

// Play reads its clips and sounds from the run's data folder too, and a bad one is reported with its file.
TEST_F(GameProcess, PlayReadsClipsAndSoundsFromItsDataFolder) {
    const fs::path data = dir / "data";
    fs::create_directories(data);
    for (const char* folder : {"scenes", "assets"})
        fs::copy(fs::path(MORVANE_DATA_DIR) / folder, data / folder, fs::copy_options::recursive);
    // 1e999 is far beyond the largest double, about 1.8e308, so the number overflows while being
    // parsed. It begins at the twelfth character of the line, hence the column in the expected
    // message.
    std::ofstream(data / "assets" / "anim" / "humanoid" / "Walk.json") << "{\"length\": 1e999}";
    std::ofstream(data / "assets" / "sounds" / "breathing.json") << "{\"layers\": [], \"volume\": 1e999}";
    RunResult r = run_game("--headless --scene \"Level 2\" --seconds 0.5 --data '" + data.string() + "'");
    // Unlike the scene check, play reports the bad clip and sound and still exits with 0.
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_NE(r.out.find((data / "assets" / "anim" / "humanoid" / "Walk.json").string() +
                         ": length: number overflow parsing '1e999' (line 1, column 12)"),
              std::string::npos)
        << r.out;
    EXPECT_NE(
        r.out.find((data / "assets" / "sounds" / "breathing.json").string() + ": volume: number overflow"),
        std::string::npos)
        << r.out;
}

TEST_F(GameProcess, BadCommandLinesAndScenariosExitNonZeroWithTheReason) {
    const std::string bad = write("bad.scn", "wait 1\nwiat 2\n");
    const struct {
        std::string args;
        int code;
        std::string says;
    } cases[] = {
        {"--headless --script " + bad, 1, "bad.scn:2: unknown command \"wiat\""},
        {"--headless --scene \"No Such Scene\"", 1, "error: no scene \"No Such Scene\" in the build list"},
        {"--headless --scene-file '" + (dir / "absent.json").string() + "'", 1, "cannot open the file"},
        {"--headless --fps 0", 2, "error: --fps takes a whole number from 1 to 1000, got \"0\""},
        {"--headless --seconds 1e9", 2,
         "error: --seconds takes a number of seconds from 0 to 86400 (a day), got \"1e9\""},
        {"--headless --store", 2, "error: --store needs a value"},
        {"--headless --seconds 0 --store ''", 2, "error: --store needs a value, not an empty string"},
        {"--frobnicate", 2, "error: unknown option \"--frobnicate\" (try --help)"},
        {"--help", 0, "--check-scenes"},
        {"--check-scenes", 0, "scene data is valid"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        RunResult r = run_game(c.args);
        EXPECT_EQ(r.code, c.code) << r.out;
        EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
    }
}

}  // namespace
}  // namespace engine::test
