// The engine's pause on the real level 2, driven headless the way a scenario drives it: the game standing
// still while paused (time, routines, class-wide fields, the player), the pause menu over every canvas and
// its three buttons, held controls let go without acting, and the speakers muted.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/ads/AdPresenter.h"
#include "engine/audio/AudioService.h"
#include "engine/audio/SdlAudioDevice.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/data/BuildList.h"
#include "engine/data/SceneData.h"
#include "engine/headless/ScenarioRunner.h"
#include "engine/platform/PlatformSettings.h"
#include "engine/runtime/PauseMenu.h"
#include "engine/runtime/ServiceSet.h"
#include "engine/store/ProgressStore.h"
#include "engine/ui/HoldButton.h"
#include "engine/ui/Widgets.h"
#include "game/GameTypes.h"
#include "game/player/Controller.h"
#include "tests/engine/runtime/StaticsSnapshot.h"

namespace engine::test {
namespace {

struct Registered {
    Registered() { register_game_types(); }
};

// The game headless as the executable makes it for a scenario: every service, the real scene data, an
// in-memory store, a runner.
struct World {
    World() {
        random::seed(1);
        const std::string data = MORVANE_DATA_DIR;
        library.set_display_root(data);
        EXPECT_TRUE(library.load_templates(data + "/scenes/templates").empty());
        EXPECT_TRUE(data::load_build_list(engine.scenes(), data + "/scenes/build.json", data).empty());
        engine.set_scene_builder(&library);
        engine.set_store(&store);
    }
    // Plays scenario lines; empty when they passed, else what the runner said.
    std::string play(const std::string& lines) {
        err.str({});
        return runner.run_text(lines, "pause.scn") == headless::Outcome::passed ? std::string() : err.str();
    }

    Registered registered;  // before the engine: scene data names the game's types
    Engine engine;
    MemoryStore store;
    data::SceneLibrary library;
    ServiceSet services{engine};
    std::ostringstream out, err;
    headless::ScenarioRunner runner{engine, {1.0f / 60.0f, &out, &err, nullptr, {}}};
};

class PauseMenuTest : public ::testing::Test {
  protected:
    PauseMenuTest() {
        was_quiet_ = log::set_quiet(true);
        log::clear_history();
        platform::reset_settings();
    }
    ~PauseMenuTest() override {
        world.reset();
        statics.restore();
        platform::reset_settings();
        log::set_quiet(was_quiet_);
    }

    std::string play(const std::string& lines) { return world->play(lines); }
    SceneObject* object(const char* name) { return engine().find_by_name_any(name); }
    Engine& engine() { return world->engine; }

    Registered registered_;  // before the snapshot: it holds the game's class-wide fields
    const StaticsSnapshot statics;
    std::unique_ptr<World> world = std::make_unique<World>();

  private:
    bool was_quiet_ = false;
};

// Bitten: the duel's routine and the zombie's delayed calls are waiting on game time when the game pauses.
// The run with a pause in it ends exactly as the same run without one.
TEST_F(PauseMenuTest, WhilePausedTheGameStandsStillAndThenCarriesOnFromThere) {
    const std::string bitten =
        "store Torches 4\nscene \"Level 2\"\ntap \"Play Button\"\ndrag 240 0\nframes 2\nstick 0 1\n"
        "wait 3.2\nstick 0 0\nwait 5\nexpect active \"Stab Button\"\nstick 0 1\nframes 1\n";
    const std::string after = "stick 0 0\nwait 10\nexpect MyGamePlay.screenConter == 5\ndump \"Player\"\n";
    ASSERT_EQ(play(bitten + after), "");
    const std::string unpaused_end = world->out.str();

    world.reset();
    statics.restore();
    world = std::make_unique<World>();
    ASSERT_EQ(play(bitten), "");
    const std::string before = world->runner.dump_json(object("Player")).dump();
    const size_t routines = engine().running_routines(), invokes = engine().pending_invokes();
    ASSERT_GT(routines, 0u) << "the duel is a routine";

    ASSERT_EQ(play("pause on\nframes 300\nexpect active \"Pause Menu\"\n"), "");
    EXPECT_EQ(world->runner.dump_json(object("Player")).dump(), before)
        << "time, frame, every class-wide field and the player, after 300 paused frames";
    EXPECT_EQ(engine().running_routines(), routines);
    EXPECT_EQ(engine().pending_invokes(), invokes);
    EXPECT_NE(play("tap \"Stab Button\"\n").find("covered by \"Pause"), std::string::npos)
        << world->err.str();
    EXPECT_NE(play("wait 1\n").find("the game is paused"), std::string::npos) << "a wait would never end";

    ASSERT_EQ(play("pause off\n" + after), "");
    EXPECT_EQ(world->out.str(), unpaused_end);
}

TEST_F(PauseMenuTest, TheMenuSitsAboveEveryCanvasAndItsButtonsResumeSwitchSoundAndQuit) {
    ASSERT_EQ(play("scene \"Level 2\"\npause on\nframes 1\n"), "");
    SceneObject* root = object("Pause Canvas");
    ASSERT_NE(root, nullptr);
    const int order = root->get_component<Canvas>()->sort_order;
    EXPECT_GT(order, ads::AdPresenter::k_sort_order);
    for (SceneObject* o : engine().objects())
        if (const Canvas* c = o->get_component<Canvas>(); c && o != root) {
            EXPECT_LT(c->sort_order, order) << o->name();
        }

    ASSERT_EQ(play("tap \"Pause Sound Button\"\n"), "");
    EXPECT_FALSE(platform::sound_on());
    EXPECT_EQ(object("Pause Sound Label")->get_component<Text>()->text, "Sound: off");
    ASSERT_EQ(play("tap \"Pause Sound Button\"\n"), "");
    EXPECT_TRUE(platform::sound_on());

    ASSERT_EQ(play("tap \"Pause Resume Button\"\nexpect inactive \"Pause Menu\"\n"), "");
    EXPECT_FALSE(engine().paused());

    ASSERT_EQ(play("pause on\ntap \"Pause Quit Button\"\nframes 1\n"), "");
    EXPECT_EQ(engine().scenes().active_name(), "Menu");
    EXPECT_FALSE(engine().paused());
    EXPECT_EQ(object("Pause Canvas"), root) << "kept across the load";
    ASSERT_EQ(play("pause on\nexpect active \"Pause Menu\"\npause off\nexpect inactive \"Pause Menu\"\n"),
              "");
}

TEST_F(PauseMenuTest, QuitToMenuWithoutAMenuSceneSaysSoAndStaysPaused) {
    ASSERT_EQ(play("scene \"Level 2\"\n"), "");
    engine().scenes().set_build_list({engine().scenes().active()});
    ASSERT_EQ(play("pause on\ntap \"Pause Quit Button\"\nframes 2\n"), "");
    EXPECT_TRUE(engine().paused());
    EXPECT_EQ(engine().scenes().active_name(), "Level 2");
    EXPECT_TRUE(log::contains("no scene named \"Menu\"")) << "the player is told why nothing happened";
}

// What a finger held when the game paused is let go of without acting: no click, no release binding, and
// nothing left held after the pause.
TEST_F(PauseMenuTest, APauseLetsGoOfHeldControlsWithoutTheirReleaseActing) {
    ASSERT_EQ(play("scene \"Level 2\"\nframes 2\ndown \"Run Button\"\ndown \"View 3 Button\"\n"
                   "down \"Jump Button\"\nexpect MyPlayer.runContr == 0\n"),
              "");
    auto* jump = object("Jump Button")->get_component<HoldButton>();
    ASSERT_TRUE(jump->held());
    ASSERT_EQ(play("pause on\nframes 2\npause off\nframes 2\nexpect MyPlayer.runContr == 0\n"), "")
        << "the run control acts on its release";
    EXPECT_FALSE(jump->held());
    EXPECT_NE(object("Player")->get_component<Controller>()->cameraDistance, 5.0f) << "the view 3 click";
    EXPECT_NE(play("up \"Run Button\"\n").find("not pressed"), std::string::npos) << world->err.str();
}

TEST_F(PauseMenuTest, ThePauseMutesTheSpeakersAndSoundOffKeepsThemMuted) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    std::string error;
    std::unique_ptr<SdlAudioDevice> device = SdlAudioDevice::open(error);
    if (!device) GTEST_SKIP() << "no SDL sound here: " << error;
    Mixer& mixer = device->mixer();
    world->services.audio().set_device(std::move(device));
    ASSERT_EQ(play("scene \"Level 2\"\nframes 1\n"), "");

    AudioClip tone;
    tone.samples.assign(48000, 0.5f);
    Voice voice;
    voice.clip = &tone;
    voice.source = HandleId{7, 1};
    voice.loop = true;
    // The second buffer after a change: the first may still glide to the new level.
    auto heard = [&] {
        std::vector<float> buffer(1024);
        mixer.submit({&voice, 1});
        mixer.mix(buffer.data(), 512);
        mixer.mix(buffer.data(), 512);
        return buffer[1000];
    };
    EXPECT_GT(heard(), 0.4f);
    engine().set_paused(true);
    EXPECT_EQ(heard(), 0.0f);
    world->services.pause_menu().toggle_sound();
    engine().set_paused(false);
    EXPECT_EQ(heard(), 0.0f) << "sound off";
    world->services.pause_menu().toggle_sound();
    EXPECT_GT(heard(), 0.4f);
    world->services.audio().set_device(nullptr);  // before the clip goes
}

}  // namespace
}  // namespace engine::test
