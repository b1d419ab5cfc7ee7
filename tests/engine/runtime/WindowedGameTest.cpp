// The windowed game for real, on SDL's offscreen driver (an EGL pbuffer: no display needed): the window and
// its context, screenshots of level 2, the HUD drawn where the layout puts it, SDL mouse events reaching a
// button's binding (in level 2 and in the menu it opens on), and a recorded run replayed headless to the
// same state. Skipped only when this machine can make no GL context at all.
#include <gtest/gtest.h>

#include <SDL.h>
#include <stb_image.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/audio/AudioService.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/TypeRegistry.h"
#include "engine/headless/StateDump.h"
#include "engine/platform/PlatformSettings.h"
#include "engine/platform/Window.h"
#include "engine/render/RenderTypes.h"
#include "engine/runtime/HeadlessGame.h"
#include "engine/runtime/WindowedGame.h"
#include "engine/ui/UiInput.h"
#include "engine/ui/UiLayout.h"
#include "engine/ui/Widgets.h"
#include "game/GameTypes.h"
#include "game/menu/MyMenuScript.h"
#include "game/player/Controller.h"

namespace engine::test {
namespace {

namespace fs = std::filesystem;
using runtime::WindowedGame;

struct Image {
    int width = 0, height = 0;
    std::vector<unsigned char> rgba;
    const unsigned char* at(int x, int y) const { return &rgba[(static_cast<size_t>(y) * width + x) * 4]; }
    bool same_at(const Image& o, int x, int y) const {
        const unsigned char *a = at(x, y), *b = o.at(x, y);
        return a[0] == b[0] && a[1] == b[1] && a[2] == b[2];
    }
};

// Every class-wide field, so a second run in this process starts where the first did.
class StaticsSnapshot {
  public:
    StaticsSnapshot() {
        for (const StaticFieldInfo& s : registry().statics())
            values_.push_back(s.get());
    }
    void restore() const {
        for (size_t i = 0; i < values_.size(); ++i)
            registry().statics()[i].set(values_[i]);
    }

  private:
    std::vector<FieldValue> values_;
};

class Windowed : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // Before SDL starts: draw off-screen, and play sound into nothing.
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        register_game_types();
        register_render_types();
    }

    Windowed() {
        dir = fs::temp_directory_path() / ("morvane-windowed-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        log::clear_history();
        was_quiet = log::set_quiet(true);
        platform::reset_settings();
    }
    ~Windowed() override {
        log::set_quiet(was_quiet);
        fs::remove_all(dir);
    }

    runtime::Options options() const {
        runtime::Options o;
        o.scene = "Level 2";
        o.store_path = (dir / "progress.db").string();
        return o;
    }

    // The game, open in level 2; null when it could not open (the test is then failed, or skipped when
    // there is no GL here at all).
    std::unique_ptr<WindowedGame> open(const runtime::Options& o) {
        auto game = std::make_unique<WindowedGame>(o, out, err);
        if (game->open() == 0) return game;
        if (err.str().find("cannot make an OpenGL context") != std::string::npos)
            skip("no GL context on this machine: " + err.str());
        else
            ADD_FAILURE() << "the windowed game did not open: " << err.str();
        return nullptr;
    }
    void skip(const std::string& why) { GTEST_SKIP() << why; }

    SceneObject& object(WindowedGame& game, const char* name) {
        SceneObject* o = game.engine().find_by_name_any(name);
        EXPECT_NE(o, nullptr) << name;
        return *o;
    }

    static Image capture(WindowedGame& game) {
        Image image;
        EXPECT_TRUE(game.capture(image.rgba, image.width, image.height));
        return image;
    }

    static void push_mouse(Uint32 type, Vec2 at) {
        SDL_Event e{};
        e.type = type;
        if (type == SDL_MOUSEMOTION) {
            e.motion.x = static_cast<int>(at.x);
            e.motion.y = static_cast<int>(at.y);
            e.motion.state = SDL_BUTTON_LMASK;
        } else {
            e.button.button = SDL_BUTTON_LEFT;
            e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
            e.button.clicks = 1;
            e.button.x = static_cast<int>(at.x);
            e.button.y = static_cast<int>(at.y);
        }
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    }
    static void push_key(Uint32 type, SDL_Scancode key) {
        SDL_Event e{};
        e.type = type;
        e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.scancode = key;
        e.key.keysym.sym = SDL_GetKeyFromScancode(key);
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    }
    static void frames(WindowedGame& game, int n) {
        for (int i = 0; i < n; ++i)
            ASSERT_TRUE(game.frame());
    }

    fs::path dir;
    std::ostringstream out, err;
    bool was_quiet = false;
};

TEST_F(Windowed, TheWindowOpensWithAnEs3ContextAtTheAskedSize) {
    platform::WindowSettings ws;
    ws.width = 800;
    ws.height = 480;
    std::string error;
    std::unique_ptr<platform::Window> window = platform::Window::open(ws, error);
    if (!window && error.find("cannot make an OpenGL context") != std::string::npos) GTEST_SKIP() << error;
    ASSERT_TRUE(window) << error;
    EXPECT_STREQ(window->video_driver(), "offscreen");
    EXPECT_TRUE(window->gles()) << window->gl_description();
    EXPECT_NE(window->gl_description().find("OpenGL ES 3"), std::string::npos) << window->gl_description();
    int w = 0, h = 0;
    window->drawable_size(w, h);
    EXPECT_EQ(w, 800);
    EXPECT_EQ(h, 480);
    EXPECT_NE(platform::Window::proc_loader()("glDrawArrays"), nullptr);
}

TEST_F(Windowed, AScreenshotOfLevel2ShowsAPicture) {
    runtime::Options o = options();
    o.screenshot = (dir / "level02.png").string();
    o.at = 0.5;
    const int code = runtime::run_windowed(o, out, err);
    if (code != 0 && err.str().find("cannot make an OpenGL context") != std::string::npos)
        GTEST_SKIP() << err.str();
    ASSERT_EQ(code, 0) << err.str();
    EXPECT_NE(out.str().find("screenshot: " + o.screenshot + " (1280x720"), std::string::npos) << out.str();

    int w = 0, h = 0, channels = 0;
    unsigned char* pixels = stbi_load(o.screenshot.c_str(), &w, &h, &channels, 3);
    ASSERT_NE(pixels, nullptr) << "not a PNG: " << o.screenshot;
    EXPECT_EQ(w, 1280);
    EXPECT_EQ(h, 720);
    // Neither blank nor one flat colour: a lit place has many colours and some light in it.
    std::set<int> colours;
    int brightest = 0;
    for (int i = 0; i < w * h; ++i) {
        const unsigned char* p = pixels + i * 3;
        colours.insert(p[0] << 16 | p[1] << 8 | p[2]);
        brightest = std::max(brightest, p[0] + p[1] + p[2]);
    }
    stbi_image_free(pixels);
    EXPECT_GT(colours.size(), 200u);
    EXPECT_GT(brightest, 150);
}

// Drawing the frame again with the stick's image off changes the pixels inside the stick's rect and none
// outside it.
TEST_F(Windowed, TheHudStickIsDrawnWhereTheLayoutPutsIt) {
    std::unique_ptr<WindowedGame> game = open(options());
    if (!game) return;
    for (int i = 0; i < 5; ++i)
        game->engine().step_frame(1.0f / 60.0f);
    SceneObject& stick = object(*game, "Joystick");
    engine::Image* image = stick.get_component<engine::Image>();
    ASSERT_NE(image, nullptr);
    image->set_enabled(
        true);  // when the level shows its stick is the game's business; here: where it is drawn

    const Image with = capture(*game);
    image->set_enabled(false);
    const Image without = capture(*game);
    ASSERT_EQ(with.width, 1280);
    ASSERT_EQ(with.height, 720);
    ASSERT_EQ(without.width, with.width);

    const Rect r = UiLayout::screen_rect(stick, game->input().screen_size());
    ASSERT_GT(r.w, 0);
    const Vec2 c = r.centre();
    EXPECT_FALSE(with.same_at(without, static_cast<int>(c.x), static_cast<int>(c.y)))
        << "the stick is drawn at its centre";
    int changed_outside = 0, changed_inside = 0;
    for (int y = 0; y < with.height; ++y)
        for (int x = 0; x < with.width; ++x) {
            if (with.same_at(without, x, y)) continue;
            const bool inside = x >= r.x - 1 && x <= r.x + r.w + 1 && y >= r.y - 1 && y <= r.y + r.h + 1;
            ++(inside ? changed_inside : changed_outside);
        }
    EXPECT_EQ(changed_outside, 0) << "the stick's rect: " << r.x << "," << r.y << " " << r.w << "x" << r.h;
    EXPECT_GT(changed_inside, static_cast<int>(r.w * r.h / 2)) << "a round stick covers most of its square";
}

// Mouse events pushed into SDL's queue go the whole way: event pump, pointer input, hit test, the
// button's click binding in the scene.
TEST_F(Windowed, AClickOnADrawnButtonReachesItsBinding) {
    std::unique_ptr<WindowedGame> game = open(options());
    if (!game) return;
    frames(*game, 3);
    Controller* controller = object(*game, "Player").get_component<Controller>();
    ASSERT_NE(controller, nullptr);
    ASSERT_NE(controller->cameraDistance, 5.0f);

    const Rect r = UiLayout::screen_rect(object(*game, "View 3 Button"), game->input().screen_size());
    push_mouse(SDL_MOUSEBUTTONDOWN, r.centre());
    frames(*game, 1);
    push_mouse(SDL_MOUSEBUTTONUP, r.centre());
    frames(*game, 1);
    EXPECT_FLOAT_EQ(controller->cameraDistance, 5.0f);
}

// With no scene asked for the window opens on the menu: drawn (its intro behind the title), and a click on
// its new-game button runs that button's binding, which starts the loading bar.
TEST_F(Windowed, TheMenuOpensFirstAndItsNewGameButtonTakesAClick) {
    runtime::Options o = options();
    o.scene.clear();
    std::unique_ptr<WindowedGame> game = open(o);
    if (!game) return;
    frames(*game, 3);
    EXPECT_EQ(game->engine().scenes().active_name(), "Menu");
    const Image shot = capture(*game);
    std::set<int> colours;
    int brightest = 0;
    for (int y = 0; y < shot.height; ++y)
        for (int x = 0; x < shot.width; ++x) {
            const unsigned char* p = shot.at(x, y);
            colours.insert(p[0] << 16 | p[1] << 8 | p[2]);
            brightest = std::max(brightest, p[0] + p[1] + p[2]);
        }
    EXPECT_GT(colours.size(), 200u);
    EXPECT_GT(brightest, 400) << "the title and the buttons' frames are bright";

    const Rect r = UiLayout::screen_rect(object(*game, "Play Button"), game->input().screen_size());
    ASSERT_GT(r.w, 0);
    push_mouse(SDL_MOUSEBUTTONDOWN, r.centre());
    frames(*game, 1);
    push_mouse(SDL_MOUSEBUTTONUP, r.centre());
    frames(*game, 1);
    EXPECT_EQ(MyMenuScript::wichLvl, 0);
    EXPECT_EQ(MyMenuScript::loadingContrler, 1);
    EXPECT_TRUE(object(*game, "Loading Screen").active_in_hierarchy());
}

// The sound card (SDL's dummy driver here) is opened once the first frame is on the screen, not before.
TEST_F(Windowed, SoundStartsWithTheSecondFrame) {
    std::unique_ptr<WindowedGame> game = open(options());
    if (!game) return;
    AudioService* audio = game->engine().find_service<AudioService>();
    ASSERT_NE(audio, nullptr);
    frames(*game, 1);
    EXPECT_STREQ(audio->device().name(), "silent");
    frames(*game, 1);
    EXPECT_STREQ(audio->device().name(), "sdl");
}

TEST_F(Windowed, KeysHoldTheAxesAndEscapeEndsTheGame) {
    std::unique_ptr<WindowedGame> game = open(options());
    if (!game) return;
    push_key(SDL_KEYDOWN, SDL_SCANCODE_W);
    push_key(SDL_KEYDOWN, SDL_SCANCODE_LEFT);
    frames(*game, 1);
    EXPECT_FLOAT_EQ(game->input().axis("Vertical"), 1);
    EXPECT_FLOAT_EQ(game->input().axis("Horizontal"), -1);
    push_key(SDL_KEYDOWN, SDL_SCANCODE_D);  // left and right together cancel
    push_key(SDL_KEYUP, SDL_SCANCODE_W);
    frames(*game, 1);
    EXPECT_FLOAT_EQ(game->input().axis("Vertical"), 0);
    EXPECT_FLOAT_EQ(game->input().axis("Horizontal"), 0);
    push_key(SDL_KEYDOWN, SDL_SCANCODE_ESCAPE);
    EXPECT_FALSE(game->frame());
}

TEST_F(Windowed, AResizedWindowResizesTheLayout) {
    std::unique_ptr<WindowedGame> game = open(options());
    if (!game) return;
    SDL_Window* window = SDL_GL_GetCurrentWindow();
    ASSERT_NE(window, nullptr);
    SDL_SetWindowSize(window, 960, 540);
    frames(*game, 1);
    EXPECT_EQ(game->input().screen_size(), (Vec2{960, 540}));
    const Image image = capture(*game);
    EXPECT_EQ(image.width, 960);
    EXPECT_EQ(image.height, 540);
}

// --script in the window: the scenario plays (closing the window lets it finish undrawn), and its
// outcome is the exit code.
TEST_F(Windowed, AScenarioPlaysInTheWindowAndDecidesTheExitCode) {
    const struct {
        const char* script;
        int code;
        const char* message;
    } cases[] = {
        {"stick 0 1\nwait 0.5\nexpect MyPlayer.speed > 0\n", 0, ""},
        {"wait 0.1\nexpect MyPlayer.speed < 0\n", 1, "play.scn:2: expected MyPlayer.speed < 0, got "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        runtime::Options o = options();
        o.script = (dir / "play.scn").string();
        std::ofstream(o.script) << c.script;
        err.str({});
        std::unique_ptr<WindowedGame> game = open(o);
        if (!game) return;
        const Vec3 start = object(*game, "Player").transform().position();
        SDL_Event quit{};
        quit.type = SDL_QUIT;  // the player closes the window while the scenario plays
        SDL_PushEvent(&quit);
        EXPECT_EQ(game->run(), c.code);
        EXPECT_NE(err.str().find(c.message), std::string::npos) << err.str();
        if (c.code == 0) {
            EXPECT_NE(object(*game, "Player").transform().position(), start) << "the scenario ran on";
        }
    }
}

// Input played into the window while recording, then the recording played headless: the same end state.
TEST_F(Windowed, ARecordedRunReplaysHeadlessToTheSameState) {
    const StaticsSnapshot statics;
    runtime::Options o = options();
    o.record = (dir / "run.scn").string();
    std::string windowed_dump, start_position;
    {
        std::unique_ptr<WindowedGame> game = open(o);
        if (!game) return;
        UiInput& ui = game->input();
        start_position =
            headless::state_json(game->engine(), registry(), &object(*game, "Player"))["object"]["position"]
                .dump();
        const Rect stick = UiLayout::screen_rect(object(*game, "Joystick"), ui.screen_size());
        const Rect look = UiLayout::screen_rect(object(*game, "Look Area"), ui.screen_size());
        const Rect view = UiLayout::screen_rect(object(*game, "View 2 Button"), ui.screen_size());

        push_key(SDL_KEYDOWN, SDL_SCANCODE_W);  // walk forward on the keys
        frames(*game, 40);
        push_key(SDL_KEYUP, SDL_SCANCODE_W);
        push_mouse(SDL_MOUSEBUTTONDOWN, stick.centre() + Vec2{stick.w * 0.3f, 0});  // then on the stick
        frames(*game, 10);
        push_mouse(SDL_MOUSEMOTION, stick.centre() + Vec2{stick.w * 0.2f, -stick.h * 0.4f});
        frames(*game, 30);
        push_mouse(SDL_MOUSEBUTTONUP, stick.centre());
        push_mouse(SDL_MOUSEBUTTONDOWN, look.centre());  // look around
        for (int i = 1; i <= 8; ++i) {
            push_mouse(SDL_MOUSEMOTION, look.centre() + Vec2{7.0f * i, 2.0f * i});
            frames(*game, 1);
        }
        push_mouse(SDL_MOUSEBUTTONUP, look.centre() + Vec2{56, 16});
        push_mouse(SDL_MOUSEBUTTONDOWN, view.centre());  // and change the view
        push_mouse(SDL_MOUSEBUTTONUP, view.centre());
        frames(*game, 20);

        windowed_dump = headless::state_json(game->engine(), registry(), &object(*game, "Player")).dump();
        ASSERT_EQ(game->close(), 0) << err.str();
    }
    std::ifstream in(o.record);
    std::stringstream recorded;
    recorded << in.rdbuf();
    const std::string script = recorded.str();
    for (const char* command :
         {"\naxis \"Vertical\" 1\n", "\nstick ", "\ndrag ", "\ntap \"View 2 Button\"\n"})
        EXPECT_NE(script.find(command), std::string::npos) << command << " in\n" << script;

    // The replay: the recorded file with a dump of the player at its end, from the same statics and seed.
    std::ofstream(dir / "replay.scn") << script << "dump \"Player\"\n";
    statics.restore();
    runtime::Options replay;
    replay.headless = true;
    replay.scene = "Level 2";
    replay.script = (dir / "replay.scn").string();
    std::ostringstream replay_out, replay_err;
    ASSERT_EQ(runtime::run_headless(replay, replay_out, replay_err), 0) << replay_err.str();
    const std::string replay_dump = replay_out.str().substr(0, replay_out.str().find('\n'));
    EXPECT_EQ(replay_dump, windowed_dump);
    EXPECT_NE(nlohmann::json::parse(windowed_dump)["object"]["position"].dump(), start_position)
        << "the player moved";
}

// Without a display and without the offscreen driver the game says what to do instead.
TEST_F(Windowed, WithoutADisplayTheGameSuggestsHeadless) {
    const std::string command = "env -u SDL_VIDEODRIVER -u DISPLAY -u WAYLAND_DISPLAY " +
                                std::string(MORVANE_BIN) + " --screenshot '" + (dir / "x.png").string() +
                                "' --at 0 --store '" + (dir / "p.db").string() + "' 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, n);
    const int status = pclose(pipe);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1) << output;
    EXPECT_NE(output.find("error: no display to open the window on"), std::string::npos) << output;
    EXPECT_NE(output.find("--headless"), std::string::npos) << output;
    EXPECT_NE(output.find("SDL_VIDEODRIVER=offscreen"), std::string::npos) << output;
    EXPECT_FALSE(fs::exists(dir / "p.db")) << "nothing is opened when the window cannot be";
}

}  // namespace
}  // namespace engine::test
