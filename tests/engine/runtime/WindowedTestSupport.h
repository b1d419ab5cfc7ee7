// What the windowed tests share: the game opened on SDL's offscreen driver (an EGL pbuffer: no display
// needed), SDL events pushed into its queue, and frames read back. A test is skipped only when this machine
// can make no GL context at all.
#pragma once

#include <gtest/gtest.h>

#include <SDL.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/platform/GameLoop.h"
#include "engine/platform/PlatformSettings.h"
#include "engine/render/RenderTypes.h"
#include "engine/runtime/WindowedGame.h"
#include "engine/ui/UiInput.h"
#include "game/GameTypes.h"

namespace engine::test {

namespace fs = std::filesystem;
using runtime::WindowedGame;

struct Picture {
    int width = 0, height = 0;
    std::vector<unsigned char> rgba;
    const unsigned char* at(int x, int y) const { return &rgba[(static_cast<size_t>(y) * width + x) * 4]; }
    bool same_at(const Picture& o, int x, int y) const {
        const unsigned char *a = at(x, y), *b = o.at(x, y);
        return a[0] == b[0] && a[1] == b[1] && a[2] == b[2];
    }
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
        if (game->open() == 0) {
            // A frame is 1/60 s of the game however long the software renderer takes to draw it.
            game->loop().set_fixed_frame_time(1.0f / 60.0f);
            return game;
        }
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

    static Picture capture(WindowedGame& game) {
        Picture image;
        EXPECT_TRUE(game.capture(image.rgba, image.width, image.height));
        return image;
    }

    // A motion carries how far it moved (`rel`, window units, y down), as SDL's own do.
    static void push_mouse(Uint32 type, Vec2 at, Uint8 button = SDL_BUTTON_LEFT, Vec2 rel = {}) {
        SDL_Event e{};
        e.type = type;
        if (type == SDL_MOUSEMOTION) {
            e.motion.x = static_cast<int>(at.x);
            e.motion.y = static_cast<int>(at.y);
            e.motion.xrel = static_cast<int>(rel.x);
            e.motion.yrel = static_cast<int>(rel.y);
            e.motion.state = button ? SDL_BUTTON(button) : 0;  // 0: no button held
        } else {
            e.button.button = button;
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

}  // namespace engine::test
