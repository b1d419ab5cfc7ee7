// Level 2 as the player sees it in the window: the screens the level flow shows after a fade to black are
// drawn above it, with their buttons and texts where the layout puts them.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "engine/ui/Button.h"
#include "engine/ui/UiLayout.h"
#include "tests/engine/render/RenderTestSupport.h"
#include "tests/engine/runtime/WindowedTestSupport.h"

namespace engine::test {
namespace {

class Level02Hud : public Windowed {
  protected:
    // Plays `script` in a window of the given size and takes its screenshot at the end; null when the game
    // did not open or the scenario failed.
    std::unique_ptr<WindowedGame> play(const std::string& script, int width = 1280, int height = 720) {
        runtime::Options o = options();
        o.width = width;
        o.height = height;
        o.script = (dir / "play.scn").string();
        o.screenshot = (dir / "shot.png").string();
        std::ofstream(o.script) << script;
        std::unique_ptr<WindowedGame> game = open(o);
        if (!game) return nullptr;
        if (game->run() != 0) {
            ADD_FAILURE() << "the scenario did not play through:\n" << script << err.str();
            return nullptr;
        }
        return game;
    }
    static Frame frame_of(WindowedGame& game) {
        Frame f;
        EXPECT_TRUE(game.capture(f.rgba, f.width, f.height));
        return f;
    }
    Rect rect_of(WindowedGame& game, const char* name) {
        return UiLayout::screen_rect(object(game, name), game.input().screen_size());
    }
};

// A text or control is seen when its rect holds ink that stands out from the screen's backdrop, and a
// button's face differs from the backdrop beside its label.
void expect_seen(const Frame& f, const Rect& r, bool button, const char* name) {
    SCOPED_TRACE(name);
    const Pixel backdrop = f.at(2, 2);
    const int x0 = static_cast<int>(r.x), y0 = static_cast<int>(r.y);
    const int x1 = static_cast<int>(r.x + r.w), y1 = static_cast<int>(r.y + r.h);
    ASSERT_TRUE(x0 >= 0 && y0 >= 0 && x1 <= f.width && y1 <= f.height) << "on the screen";
    EXPECT_GT(f.count_unlike(x0, y0, x1, y1, backdrop, 60), 40) << "ink in the rect";
    if (button) {
        const Pixel face = f.at(x0 + 8, (y0 + y1) / 2);
        EXPECT_FALSE(near_colour(face, backdrop.r, backdrop.g, backdrop.b, 6)) << "the button's face shows";
    }
}

TEST_F(Level02Hud, TheScreensAfterAFadeToBlackShowAboveIt) {
    struct Case {
        const char* what;
        const char* script;
        std::vector<const char*> texts, buttons;
    };
    const Case cases[] = {
        {"level clear",
         "tap \"Play Button\"\nwait 4\ncall LevelScript.Call_TaskComplete\nwait 3.5\n"
         "expect MyGamePlay.screenConter == 2\nexpect active \"Fade Overlay\"\n",
         {"Level Clear Title", "Level Clear Reward"},
         {"Next Level Button"}},
        {"loading",
         "tap \"Play Button\"\nwait 4\ncall LevelScript.Call_TaskComplete\nwait 3.5\n"
         "tap \"Next Level Button\"\nframes 100\nexpect MyGamePlay.screenConter == 7\n",
         {"Loading Title", "Loading Bar"},
         {}},
        {"bitten, with the countdown",
         "tap \"Play Button\"\nwait 4\ncall CommonScript.CallZombieBiteAction\nwait 11.5\n"
         "expect MyGamePlay.screenConter == 5\nexpect active \"Fade Overlay\"\n",
         {"Caught Title", "Countdown Text"},
         {"Another Attempt Button"}},
        {"level failed",
         "tap \"Play Button\"\nwait 4\ncall CommonScript.CallZombieBiteAction\nwait 27\n"
         "expect MyGamePlay.screenConter == 6\nexpect active \"Fade Overlay\"\n",
         {"Level Failed Title"},
         {"Restart Button", "Menu Button"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<WindowedGame> game = play(c.script);
        if (!game) return;
        const Frame f = frame_of(*game);
        for (const char* name : c.texts)
            expect_seen(f, rect_of(*game, name), false, name);
        for (const char* name : c.buttons)
            expect_seen(f, rect_of(*game, name), true, name);
    }
}

}  // namespace
}  // namespace engine::test
