// Level 2 as the player sees it in the window: the screens the level flow shows after a fade to black are
// drawn above it, with their buttons and texts where the layout puts them; the aim mark at the centre; the
// weapon and its muzzle flash clear of the controls; every control a finger's size at three window sizes,
// landscape and portrait, with nothing overlapping or off the screen; the stick's knob under the finger;
// the pace that is on lit.
#include <gtest/gtest.h>

#include <functional>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "engine/render/MeshRenderer.h"
#include "engine/ui/Button.h"
#include "engine/ui/Joystick.h"
#include "engine/ui/PointerTarget.h"
#include "engine/ui/TouchField.h"
#include "engine/ui/UiLayout.h"
#include "engine/ui/Widgets.h"
#include "game/level/MyGamePlay.h"
#include "game/player/MyPlayer.h"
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

// Level 2 on its play screen: the objective read and PLAY pressed.
const char* const k_to_play = "store Torches 4\nstore Weapons 0\nwait 1.5\ntap \"Play Button\"\nwait 3\n";

bool is_control(const SceneObject& o) {
    for (const auto& c : o.components())
        if (c->is_active_and_enabled() && dynamic_cast<const PointerTarget*>(c.get()) &&
            !dynamic_cast<const TouchField*>(c.get()))
            return true;
    return false;
}

bool is_drawn(const SceneObject& o) {
    for (const auto& c : o.components())
        if (const auto* g = dynamic_cast<const Graphic*>(c.get());
            g && g->is_active_and_enabled() && g->color().a > 0.01f)
            return true;
    return false;
}

struct Widget {
    const SceneObject* object;
    Rect rect;
    bool control;
};

// What a canvas shows: every active object under it (not under a canvas of its own) that draws something or
// takes presses, but the look area and the panels that cover the whole screen.
void collect_widgets(const SceneObject& o, Vec2 screen, std::vector<Widget>& out, bool root = true) {
    if (!o.active_in_hierarchy() || (!root && o.get_component<Canvas>())) return;
    const Rect r = UiLayout::screen_rect(o, screen);
    const bool covers = r.w >= screen.x && r.h >= screen.y;
    if (!root && !covers && !o.get_component<TouchField>() && (is_control(o) || is_drawn(o)))
        out.push_back({&o, r, is_control(o)});
    for (const Transform* child : o.transform().children())
        collect_widgets(child->object(), screen, out, false);
}

bool is_below(const SceneObject& o, const SceneObject& top) {
    for (const Transform* t = o.transform().parent(); t; t = t->parent())
        if (&t->object() == &top) return true;
    return false;
}

// A finger's size: about 9 mm, on a phone whose window's shorter side is about 65 mm across (a 6 to 6.7 inch
// phone held either way), so 9/65 of the shorter side, whatever its pixel count.
constexpr float k_finger_mm = 9, k_shorter_side_mm = 65;

// Every widget on the screen and clear of every other one (a label on its button, a bar on its back, a
// knob on its stick are one thing); every control at least a finger's size.
void expect_laid_out(const std::vector<Widget>& widgets, Vec2 screen) {
    const float finger = std::min(screen.x, screen.y) * k_finger_mm / k_shorter_side_mm;
    for (const Widget& w : widgets) {
        SCOPED_TRACE(w.object->name());
        EXPECT_TRUE(w.rect.x >= -0.5f && w.rect.y >= -0.5f && w.rect.x + w.rect.w <= screen.x + 0.5f &&
                    w.rect.y + w.rect.h <= screen.y + 0.5f)
            << "off the screen: " << w.rect.x << "," << w.rect.y << " " << w.rect.w << "x" << w.rect.h;
        if (w.control) {
            EXPECT_GE(std::min(w.rect.w, w.rect.h), finger - 0.5f) << "smaller than a finger";
        }
    }
    for (size_t i = 0; i < widgets.size(); ++i)
        for (size_t j = i + 1; j < widgets.size(); ++j) {
            const Widget &a = widgets[i], &b = widgets[j];
            if (is_below(*a.object, *b.object) || is_below(*b.object, *a.object)) continue;
            const float w = std::min(a.rect.x + a.rect.w, b.rect.x + b.rect.w) - std::max(a.rect.x, b.rect.x);
            const float h = std::min(a.rect.y + a.rect.h, b.rect.y + b.rect.h) - std::max(a.rect.y, b.rect.y);
            EXPECT_FALSE(w > 0.5f && h > 0.5f) << a.object->name() << " overlaps " << b.object->name();
        }
}

// Pixels that differ between two captures of the same frame, and how many of them lie under a control.
struct Change {
    int pixels = 0, under_controls = 0;
    double x = 0, y = 0;  // their centre
};
Change changed(const Frame& with, const Frame& without, const std::vector<Widget>& controls) {
    Change c;
    for (int y = 0; y < with.height; ++y)
        for (int x = 0; x < with.width; ++x) {
            const Pixel a = with.at(x, y), b = without.at(x, y);
            if (std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) < 12) continue;
            ++c.pixels;
            c.x += x;
            c.y += y;
            const Vec2 p{static_cast<float>(x), static_cast<float>(y)};
            for (const Widget& w : controls)
                if (w.control && w.rect.contains(p)) {
                    ++c.under_controls;
                    break;
                }
        }
    if (c.pixels) c.x /= c.pixels, c.y /= c.pixels;
    return c;
}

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
         // the level-clear interstitial covers the screen until it closes itself
         "wait 7.5\ntap \"Next Level Button\"\nframes 100\nexpect MyGamePlay.screenConter == 7\n",
         {"Loading Title", "Loading Bar"},
         {}},
        {"bitten, with the countdown",
         "tap \"Play Button\"\nwait 4\ncall CommonScript.CallZombieBiteAction\nwait 11.5\n"
         "expect MyGamePlay.screenConter == 5\nexpect active \"Fade Overlay\"\n",
         {"Caught Title", "Countdown Text"},
         {"Another Attempt Button"}},
        {"level failed",
         "tap \"Play Button\"\nwait 4\ncall CommonScript.CallZombieBiteAction\nwait 27\n"
         // the level-failed screen's interstitial covers it until it closes itself
         "expect MyGamePlay.screenConter == 6\nwait 7.5\nexpect inactive \"Ad Screen\"\n"
         "expect active \"Fade Overlay\"\n",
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

// The aim mark is drawn at the very centre of the picture, where the camera's forward ray (the shot) goes.
TEST_F(Level02Hud, TheAimMarkIsAtTheCentre) {
    for (const Vec2 size : {Vec2{1280, 720}, Vec2{720, 1280}}) {
        SCOPED_TRACE(size.x);
        std::unique_ptr<WindowedGame> game =
            play(k_to_play, static_cast<int>(size.x), static_cast<int>(size.y));
        if (!game) return;
        SceneObject& aim = object(*game, "Aim Mark");
        const Rect r = rect_of(*game, "Aim Mark");
        EXPECT_NEAR(r.centre().x, size.x / 2, 0.5f);
        EXPECT_NEAR(r.centre().y, size.y / 2, 0.5f);
        const Frame with = frame_of(*game);
        aim.set_active(false);
        const Change c = changed(with, frame_of(*game), {});
        EXPECT_GT(c.pixels, 40) << "the mark is drawn";
        EXPECT_NEAR(c.x, size.x / 2, 2);
        EXPECT_NEAR(c.y, size.y / 2, 2);
    }
}

// With the gun in hand the model shows in the lower half of the picture, and a shot's muzzle flash too,
// with (nearly) none of either under a control.
TEST_F(Level02Hud, TheWeaponAndItsFlashShowClearOfTheControls) {
    const std::string to_gun = std::string(k_to_play) + "tap \"Weapon Button\"\nwait 1.5\n";
    for (const Vec2 size : {Vec2{1280, 720}, Vec2{720, 1280}}) {
        SCOPED_TRACE(size.x);
        std::unique_ptr<WindowedGame> game = play(to_gun, static_cast<int>(size.x), static_cast<int>(size.y));
        if (!game) return;
        std::vector<Widget> hud;
        collect_widgets(object(*game, "Canvas"), size, hud);
        SceneObject& gun = object(*game, "Pistol");
        ASSERT_TRUE(gun.active_in_hierarchy()) << "the pistol is in hand";
        // The model is its parts' renderers, under the pistol.
        std::vector<MeshRenderer*> parts;
        const std::function<void(const Transform&)> gather = [&](const Transform& t) {
            if (auto* r = t.object().get_component<MeshRenderer>()) parts.push_back(r);
            for (const Transform* child : t.children())
                gather(*child);
        };
        gather(gun.transform());
        ASSERT_FALSE(parts.empty());
        const auto show = [&](bool on) {
            for (MeshRenderer* r : parts)
                r->set_enabled(on);
        };

        const Frame with = frame_of(*game);
        show(false);
        const Change model = changed(with, frame_of(*game), hud);
        show(true);
        EXPECT_GT(model.pixels, size.x * size.y / 200) << "the model covers some of the picture";
        EXPECT_LT(model.under_controls, model.pixels / 20) << "and little of it lies under the controls";
        EXPECT_GT(model.y, size.y / 2) << "held low";

        ASSERT_TRUE(object(*game, "Fire Button").active_in_hierarchy());
        std::string why;
        ASSERT_TRUE(game->input().tap(object(*game, "Fire Button"), why)) << why;
        frames(*game, 3);
        SceneObject& flash = object(*game, "Pistol Muzzle Flash");
        const Frame firing = frame_of(*game);
        flash.set_active(false);
        const Change burst = changed(firing, frame_of(*game), hud);
        EXPECT_GT(burst.pixels, size.x * size.y / 400) << "the flash is seen";
        EXPECT_LT(burst.under_controls, burst.pixels / 20);
    }
}

// At 1280 x 720, 2400 x 1080 and a portrait 720 x 1280 window: the play HUD with every control it can show
// at once, then each screen of the level flow.
TEST_F(Level02Hud, ControlsAreAFingersSizeAndNothingOverlapsAtEveryWindowSize) {
    for (const Vec2 size : {Vec2{1280, 720}, Vec2{2400, 1080}, Vec2{720, 1280}}) {
        SCOPED_TRACE(std::to_string(static_cast<int>(size.x)) + "x" +
                     std::to_string(static_cast<int>(size.y)));
        std::unique_ptr<WindowedGame> game =
            play(k_to_play, static_cast<int>(size.x), static_cast<int>(size.y));
        if (!game) return;
        ASSERT_EQ(game->input().screen_size(), size);
        // In play: the play screen with every control it can show at once.
        for (const char* shown :
             {"Fire Button", "Hand Button", "Hint Button", "Torch Recharge Button", "Objective Distance"})
            object(*game, shown).set_active(true);
        std::vector<Widget> hud;
        collect_widgets(object(*game, "Canvas"), size, hud);
        EXPECT_EQ(std::count_if(hud.begin(), hud.end(), [](const Widget& w) { return w.control; }), 13);
        expect_laid_out(hud, size);
        // A thumb swiping across the middle of the look area turns the view, and meets no control.
        SceneObject& look = object(*game, "Look Area");
        const Rect area = rect_of(*game, "Look Area");
        for (float f = 0.05f; f < 1; f += 0.05f)
            EXPECT_EQ(game->input().press_target_at({area.x + area.w * f, area.y + area.h * 0.5f}), &look)
                << f;
        // In the bite duel: no screen, the stab button and its caption.
        MyGamePlay::screenConter = 0;
        frames(*game, 1);
        object(*game, "Stab Button").set_active(true);
        object(*game, "Stab Text").set_active(true);
        std::vector<Widget> duel;
        collect_widgets(object(*game, "Canvas"), size, duel);
        expect_laid_out(duel, size);

        for (int screen = 2; screen <= 7; ++screen) {
            SCOPED_TRACE(screen);
            MyGamePlay::screenConter = screen;
            frames(*game, 1);
            const SceneObject* shown = nullptr;
            for (const auto& s : game->engine().find_object_of_type<MyGamePlay>()->allScreens)
                if (s && s->active_in_hierarchy() && s->get_component<Canvas>()) shown = s.get();
            ASSERT_NE(shown, nullptr);
            std::vector<Widget> widgets;
            collect_widgets(*shown, size, widgets);
            EXPECT_FALSE(widgets.empty());
            expect_laid_out(widgets, size);
        }
    }
}

// The knob sits in the stick's middle at rest and under the finger pushing the stick to the right.
TEST_F(Level02Hud, TheStickKnobMovesWithTheStick) {
    std::unique_ptr<WindowedGame> game = play(k_to_play);
    if (!game) return;
    const Rect stick = rect_of(*game, "Joystick");
    const int cx = static_cast<int>(stick.centre().x), cy = static_cast<int>(stick.centre().y);
    const int right = cx + static_cast<int>(stick.w * 0.45f);
    const Frame rest = frame_of(*game);
    std::string why;
    ASSERT_TRUE(game->input().set_stick({1, 0}, why)) << why;
    frames(*game, 2);
    const Frame pushed = frame_of(*game);
    EXPECT_GT(pushed.at(right, cy).luma(), rest.at(right, cy).luma() + 30) << "the knob came right";
    EXPECT_LT(pushed.at(cx, cy).luma(), rest.at(cx, cy).luma() - 30) << "and left the middle";
    EXPECT_NEAR(rect_of(*game, "Joystick Knob").centre().x - stick.centre().x, stick.w / 2, 1);
}

// The face of the pace that is on is lit (amber): walking at the start, running after the run button.
TEST_F(Level02Hud, TheLitButtonShowsThePace) {
    std::unique_ptr<WindowedGame> game = play(k_to_play);
    if (!game) return;
    auto lit = [&](const Frame& f, const char* button) {
        const Rect r = rect_of(*game, button);
        const Pixel p = f.at(static_cast<int>(r.x + r.w * 0.5f), static_cast<int>(r.y + r.h * 0.2f));
        return p.r > p.b + 60;
    };
    const Frame walking = frame_of(*game);
    EXPECT_TRUE(lit(walking, "Walk Button"));
    EXPECT_FALSE(lit(walking, "Run Button"));
    std::string why;
    ASSERT_TRUE(game->input().press(object(*game, "Run Button"), why)) << why;
    ASSERT_TRUE(game->input().release(object(*game, "Run Button"), why)) << why;
    frames(*game, 2);
    ASSERT_EQ(MyPlayer::runContr, 1);
    const Frame running = frame_of(*game);
    EXPECT_TRUE(lit(running, "Run Button"));
    EXPECT_FALSE(lit(running, "Walk Button"));
}

}  // namespace
}  // namespace engine::test
