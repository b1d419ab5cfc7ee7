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
#include <functional>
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
#include "engine/store/ProgressStore.h"
#include "engine/ui/UiInput.h"
#include "engine/ui/UiLayout.h"
#include "engine/ui/Widgets.h"
#include "game/GameTypes.h"
#include "game/ads/GDPRScript.h"
#include "game/ads/GoogleAdMobControllerUpdate.h"
#include "game/menu/MyMenuScript.h"
#include "game/player/Controller.h"
#include "tests/engine/runtime/StaticsSnapshot.h"
#include "tests/engine/runtime/WindowedTestSupport.h"

namespace engine::test {
namespace {

using runtime::WindowedGame;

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

    const Picture with = capture(*game);
    image->set_enabled(false);
    const Picture without = capture(*game);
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
    const Picture shot = capture(*game);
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

TEST_F(Windowed, KeysHoldTheAxes) {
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
}

// Escape and a phone's back key pause and resume, losing sight of the window pauses; closing it ends the
// game, paused or not.
TEST_F(Windowed, EscapeAndLosingFocusPauseAndClosingTheWindowEnds) {
    std::unique_ptr<WindowedGame> game = open(options());
    if (!game) return;
    frames(*game, 2);
    auto key = [](SDL_Scancode k) {
        return [k] {
            push_key(SDL_KEYDOWN, k);
            push_key(SDL_KEYUP, k);
        };
    };
    auto window_event = [](SDL_WindowEventID id) {
        return [id] {
            SDL_Event e{};
            e.type = SDL_WINDOWEVENT;
            e.window.event = static_cast<Uint8>(id);
            SDL_PushEvent(&e);
        };
    };
    const struct {
        const char* what;
        std::function<void()> push;
        bool paused;
    } steps[] = {
        {"Escape", key(SDL_SCANCODE_ESCAPE), true},
        {"Escape again", key(SDL_SCANCODE_ESCAPE), false},
        {"the back key", key(SDL_SCANCODE_AC_BACK), true},
        {"the back key again", key(SDL_SCANCODE_AC_BACK), false},
        {"focus lost", window_event(SDL_WINDOWEVENT_FOCUS_LOST), true},
        {"focus back: still paused", window_event(SDL_WINDOWEVENT_FOCUS_GAINED), true},
        {"Escape resumes", key(SDL_SCANCODE_ESCAPE), false},
        {"minimised", window_event(SDL_WINDOWEVENT_MINIMIZED), true},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        const double time = game->engine().time().time();
        step.push();
        frames(*game, 3);
        EXPECT_EQ(game->engine().paused(), step.paused);
        EXPECT_EQ(game->engine().time().time() > time, !step.paused) << "game time moves only unpaused";
        SceneObject* menu = game->engine().find_by_name_any("Pause Menu");
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(menu->active_in_hierarchy(), step.paused);
    }
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    EXPECT_FALSE(game->frame());
}

// --fullscreen opens on the whole screen; F11 and Alt+Enter switch back and forth while playing.
TEST_F(Windowed, FullScreenFromTheCommandLineAndTheKeys) {
    runtime::Options o = options();
    o.fullscreen = true;
    std::unique_ptr<WindowedGame> game = open(o);
    if (!game) return;
    EXPECT_TRUE(game->window().fullscreen());
    const struct {
        SDL_Scancode key;
        Uint16 modifiers;
        bool fullscreen;
    } presses[] = {
        {SDL_SCANCODE_F11, KMOD_NONE, false},      {SDL_SCANCODE_RETURN, KMOD_LALT, true},
        {SDL_SCANCODE_RETURN, KMOD_NONE, true},  // Enter alone is no switch
        {SDL_SCANCODE_KP_ENTER, KMOD_RALT, false}, {SDL_SCANCODE_F11, KMOD_NONE, true},
    };
    for (const auto& p : presses) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.state = SDL_PRESSED;
        e.key.keysym.scancode = p.key;
        e.key.keysym.mod = p.modifiers;
        SDL_PushEvent(&e);
        frames(*game, 2);
        EXPECT_EQ(game->window().fullscreen(), p.fullscreen)
            << SDL_GetScancodeName(p.key) << " " << p.modifiers;
    }
}

TEST_F(Windowed, AResizedWindowResizesTheLayout) {
    std::unique_ptr<WindowedGame> game = open(options());
    if (!game) return;
    SDL_Window* window = SDL_GL_GetCurrentWindow();
    ASSERT_NE(window, nullptr);
    SDL_SetWindowSize(window, 960, 540);
    frames(*game, 1);
    EXPECT_EQ(game->input().screen_size(), (Vec2{960, 540}));
    const Picture image = capture(*game);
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
    {
        // The player's progress so far: the replay must start from it too.
        StoreOpenResult opened = open_sqlite_store(o.store_path);
        ASSERT_TRUE(opened.store) << opened.error;
        opened.store->write("Coins", 150);
        opened.store->write("Torches", 5);
    }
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
        frames(*game, 20);
        push_key(SDL_KEYDOWN, SDL_SCANCODE_ESCAPE);  // pause half-way, and resume from the pause menu
        frames(*game, 10);
        const Rect resume = UiLayout::screen_rect(object(*game, "Pause Resume Button"), ui.screen_size());
        push_mouse(SDL_MOUSEBUTTONDOWN, resume.centre());
        push_mouse(SDL_MOUSEBUTTONUP, resume.centre());
        frames(*game, 20);
        push_key(SDL_KEYUP, SDL_SCANCODE_W);
        push_mouse(SDL_MOUSEBUTTONDOWN, stick.centre() + Vec2{stick.w * 0.3f, 0});  // then on the stick
        frames(*game, 10);
        push_mouse(SDL_MOUSEMOTION, stick.centre() + Vec2{stick.w * 0.2f, -stick.h * 0.4f});
        frames(*game, 30);
        push_mouse(SDL_MOUSEBUTTONUP, stick.centre());
        push_key(SDL_KEYDOWN, SDL_SCANCODE_LSHIFT);  // a key presses the run control
        push_key(SDL_KEYUP, SDL_SCANCODE_LSHIFT);
        push_mouse(SDL_MOUSEBUTTONDOWN, look.centre());  // a click on the view captures the pointer
        push_mouse(SDL_MOUSEBUTTONUP, look.centre());
        for (int i = 1; i <= 8; ++i) {  // to look around
            push_mouse(SDL_MOUSEMOTION, look.centre(), 0, Vec2{7, 2});
            frames(*game, 1);
        }
        push_key(SDL_KEYDOWN, SDL_SCANCODE_ESCAPE);  // Escape lets go of it (and pauses)
        push_key(SDL_KEYDOWN, SDL_SCANCODE_ESCAPE);
        frames(*game, 1);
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
    EXPECT_LT(script.find("\nstore Coins 150\nstore Torches 5\n"), script.find("\nscene ")) << script;
    for (const char* command : {"\naxis \"Vertical\" 1\n", "\npause on\n", "\ntap \"Pause Resume Button\"\n",
                                "\nstick ", "\ntap \"Run Button\"\n", "\ndrag ", "\ntap \"View 2 Button\"\n"})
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

// The simulated networks' screens in the window: the banner drawn in its rect, the rewarded test ad and
// the consent form over everything, each closed by a click pushed through SDL; the app-open ad comes up when
// the window gets its focus back.
TEST_F(Windowed, TestAdsBannersAndTheConsentFormAreDrawnAndClosedWithAClick) {
    GoogleAdMobControllerUpdate::_instance = {};
    runtime::Options o = options();
    o.ads.push_back("consent auto");  // the region rule: the debug region asks for consent
    std::unique_ptr<WindowedGame> game = open(o);
    if (!game) return;
    Engine& e = game->engine();
    const auto seconds = [&](float s) {
        for (int i = 0; i < static_cast<int>(s * 60); ++i)
            e.step_frame(1.0f / 60.0f);
    };
    const auto rect = [&](const char* name) {
        return UiLayout::screen_rect(object(*game, name), game->input().screen_size());
    };
    // A click as the player makes one; the frames around it deliver the press, the release and its answer.
    const auto click = [&](const char* name) {
        const Vec2 at = rect(name).centre();
        push_mouse(SDL_MOUSEBUTTONDOWN, at);
        frames(*game, 1);
        push_mouse(SDL_MOUSEBUTTONUP, at);
        frames(*game, 2);
    };
    const auto near = [](const unsigned char* p, int r, int g, int b) {
        return std::abs(p[0] - r) < 12 && std::abs(p[1] - g) < 12 && std::abs(p[2] - b) < 12;
    };
    seconds(1.5f);
    GoogleAdMobControllerUpdate* ads = GoogleAdMobControllerUpdate::Instance();
    ASSERT_NE(ads, nullptr);

    // The banner: drawn inside its rect and nowhere else.
    const Picture with_banner = capture(*game);
    ads->HideBanner();
    const Picture without_banner = capture(*game);
    const Rect banner = rect("Ad Banner");
    ASSERT_GT(banner.w, 0);
    int inside = 0, outside = 0;
    for (int y = 0; y < with_banner.height; ++y)
        for (int x = 0; x < with_banner.width; ++x)
            if (!with_banner.same_at(without_banner, x, y))
                ++(x >= banner.x - 1 && x <= banner.x + banner.w + 1 && y >= banner.y - 1 &&
                           y <= banner.y + banner.h + 1
                       ? inside
                       : outside);
    EXPECT_GT(inside, static_cast<int>(banner.w * banner.h / 2));
    EXPECT_EQ(outside, 0);
    ads->ShowBanner();

    // The rewarded video over the level, closed early by its skip control.
    ads->ShowRewardedAd_VexaAdPriority();
    seconds(2.1f);
    ASSERT_NE(e.find_by_name("Ad Screen"), nullptr);
    const Picture video = capture(*game);
    EXPECT_TRUE(near(video.at(640, 250), 15, 18, 26)) << "the ad's own screen covers the level";
    click("Ad Close Button");
    EXPECT_EQ(e.find_by_name("Ad Screen"), nullptr);

    // The consent form where consent is required (the simulation's rule for the debug region).
    SceneObject* consent = e.create_object("Consent");
    consent->add_component<GDPRScript>();
    seconds(1.2f);
    ASSERT_NE(e.find_by_name("Consent Form"), nullptr);
    const Picture form = capture(*game);
    const Rect button = rect("Consent Button");
    EXPECT_FALSE(
        form.same_at(video, static_cast<int>(button.centre().x), static_cast<int>(button.centre().y)));
    click("Consent Button");
    EXPECT_EQ(e.find_by_name("Consent Form"), nullptr);

    // The app-open ad, loaded, waits for the app to come back to the foreground.
    ads->RequestAndLoadAppOpenAd();
    seconds(1);
    ASSERT_NE(ads->appOpenAd, nullptr);
    SDL_Event focus{};
    focus.type = SDL_WINDOWEVENT;
    focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    SDL_PushEvent(&focus);
    frames(*game, 3);
    EXPECT_EQ(e.find_by_name("Ad Screen"), nullptr);
    focus.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
    SDL_PushEvent(&focus);
    frames(*game, 3);
    // Back in the foreground the game stays paused under its menu, and the ad networks with it: the ad
    // comes up as the player resumes.
    EXPECT_TRUE(e.paused());
    EXPECT_EQ(e.find_by_name("Ad Screen"), nullptr);
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.keysym.scancode = SDL_SCANCODE_ESCAPE;
    key.key.keysym.sym = SDLK_ESCAPE;
    SDL_PushEvent(&key);
    key.type = SDL_KEYUP;
    SDL_PushEvent(&key);
    frames(*game, 3);
    EXPECT_FALSE(e.paused());
    EXPECT_NE(e.find_by_name("Ad Screen"), nullptr) << "back in the foreground";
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
