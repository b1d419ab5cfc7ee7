// The desktop's keys, mouse and game controller in the windowed level 2, from pushed SDL events: each
// presses the on-screen control it stands for (so the scene's binding acts), the toggling keys, mouse look
// with the right button and with the pointer captured, the captured pointer's fire, the sticks, and a
// controller connecting.
#include <functional>
#include <string>

#include "engine/platform/GameLoop.h"
#include "engine/ui/Button.h"
#include "engine/ui/HoldButton.h"
#include "game/level/CommonScript.h"
#include "game/level/MyGamePlay.h"
#include "game/player/Controller.h"
#include "game/player/MyPlayer.h"
#include "tests/engine/runtime/StaticsSnapshot.h"
#include "tests/engine/runtime/WindowedTestSupport.h"

namespace engine::test {
namespace {

class DesktopInput : public Windowed {
  protected:
    // Level 2 on its play screen.
    std::unique_ptr<WindowedGame> play() {
        std::unique_ptr<WindowedGame> game = open(options());
        if (!game) return nullptr;
        frames(*game, 2);
        std::string why;
        EXPECT_TRUE(game->input().tap(object(*game, "Play Button"), why)) << why;
        frames(*game, 2);
        // The hand's buttons take presses once the level has put the torch in hand.
        const Button* weapon = object(*game, "Weapon Button").get_component<Button>();
        EXPECT_TRUE(frames_until(*game, [&] { return weapon->interactable(); }));
        return game;
    }
    static void push_pad_button(SDL_GameControllerButton button, bool down) {
        SDL_Event e{};
        e.type = down ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
        e.cbutton.button = static_cast<Uint8>(button);
        e.cbutton.state = down ? SDL_PRESSED : SDL_RELEASED;
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    }
    static void push_pad_axis(SDL_GameControllerAxis axis, Sint16 value) {
        SDL_Event e{};
        e.type = SDL_CONTROLLERAXISMOTION;
        e.caxis.axis = static_cast<Uint8>(axis);
        e.caxis.value = value;
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    }
    // Frames until `done`, at most a few seconds of them; false when it never came.
    static bool frames_until(WindowedGame& game, const std::function<bool()>& done) {
        for (int i = 0; i < 600; ++i) {
            if (done()) return true;
            if (!game.frame()) return false;
            SDL_Delay(5);
        }
        return done();
    }
    float yaw(WindowedGame& game) {
        return object(game, "Player").get_component<Controller>()->inputRotationX;
    }

    const StaticsSnapshot statics;
    ~DesktopInput() override { statics.restore(); }
};

// A key or a controller button pressed and let go of, then what its control's binding did.
TEST_F(DesktopInput, KeysAndControllerButtonsPressTheControlsTheyStandFor) {
    std::unique_ptr<WindowedGame> game = play();
    if (!game) return;
    Controller* controller = object(*game, "Player").get_component<Controller>();
    auto key = [](SDL_Scancode k) { return [k](bool down) { push_key(down ? SDL_KEYDOWN : SDL_KEYUP, k); }; };
    auto pad = [](SDL_GameControllerButton b) { return [b](bool down) { push_pad_button(b, down); }; };
    const struct {
        const char* what;
        std::function<void(bool)> push;
        std::function<bool()> done;
    } cases[] = {
        {"Shift runs", key(SDL_SCANCODE_LSHIFT), [] { return MyPlayer::runContr == 1; }},
        {"Shift again walks", key(SDL_SCANCODE_RSHIFT), [] { return MyPlayer::runContr == 0; }},
        {"B runs", pad(SDL_CONTROLLER_BUTTON_B), [] { return MyPlayer::runContr == 1; }},
        {"F3: view 3", key(SDL_SCANCODE_F3), [&] { return controller->cameraDistance == 5; }},
        {"V after view 3: view 1", key(SDL_SCANCODE_V), [&] { return controller->cameraDistance == 0; }},
        {"LB: view 2", pad(SDL_CONTROLLER_BUTTON_LEFTSHOULDER),
         [&] { return controller->cameraDistance == 1.35f; }},
        {"Q draws the gun", key(SDL_SCANCODE_Q), [] { return MyGamePlay::WEAPONoRtORCH == 0; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.push(true);
        frames(*game, 1);
        c.push(false);
        EXPECT_TRUE(frames_until(*game, c.done));
    }

    // Held as a finger holds it: the jump button is down for as long as the key is.
    HoldButton* jump = object(*game, "Jump Button").get_component<HoldButton>();
    push_key(SDL_KEYDOWN, SDL_SCANCODE_SPACE);
    frames(*game, 3);
    EXPECT_TRUE(jump->held());
    push_pad_button(SDL_CONTROLLER_BUTTON_A, true);  // the same control from a second source
    push_key(SDL_KEYUP, SDL_SCANCODE_SPACE);
    frames(*game, 1);
    EXPECT_TRUE(jump->held()) << "A still holds it";
    push_pad_button(SDL_CONTROLLER_BUTTON_A, false);
    frames(*game, 1);
    EXPECT_FALSE(jump->held());

    // A control that is not there is not pressed, and the log says so.
    object(*game, "Hand Button").set_active(false);
    log::clear_history();
    push_key(SDL_KEYDOWN, SDL_SCANCODE_E);
    frames(*game, 1);
    EXPECT_TRUE(log::contains("\"Hand Button\" cannot be pressed")) << "E";
    push_key(SDL_KEYUP, SDL_SCANCODE_E);

    // Nothing is pressed under the pause menu.
    push_key(SDL_KEYDOWN, SDL_SCANCODE_ESCAPE);
    push_key(SDL_KEYDOWN, SDL_SCANCODE_LSHIFT);
    frames(*game, 2);
    push_key(SDL_KEYUP, SDL_SCANCODE_LSHIFT);
    frames(*game, 2);
    EXPECT_EQ(MyPlayer::runContr, 1);
}

// The right button held looks; a click on the view captures the pointer, whose motion then looks without a
// button and whose left button fires; Escape lets go of it. The gun is drawn first, so that fire shoots.
TEST_F(DesktopInput, TheMouseLooksAndTheCapturedPointerFires) {
    std::unique_ptr<WindowedGame> game = play();
    if (!game) return;
    push_key(SDL_KEYDOWN, SDL_SCANCODE_1);
    push_key(SDL_KEYUP, SDL_SCANCODE_1);
    ASSERT_TRUE(frames_until(*game, [&] { return object(*game, "Fire Button").active_in_hierarchy(); }));
    const Rect look = UiLayout::screen_rect(object(*game, "Look Area"), game->input().screen_size());

    float before = yaw(*game);
    push_mouse(SDL_MOUSEMOTION, look.centre(), 0, {40, 0});
    frames(*game, 2);
    EXPECT_EQ(yaw(*game), before) << "a free mouse moving over the view does not look";
    push_mouse(SDL_MOUSEBUTTONDOWN, look.centre(), SDL_BUTTON_RIGHT);
    push_mouse(SDL_MOUSEMOTION, look.centre(), SDL_BUTTON_RIGHT, {40, 0});
    frames(*game, 2);
    EXPECT_GT(yaw(*game), before) << "moving right with the right button held turns right";
    push_mouse(SDL_MOUSEBUTTONUP, look.centre(), SDL_BUTTON_RIGHT);
    EXPECT_FALSE(game->loop().events().pointer_captured());

    push_mouse(SDL_MOUSEBUTTONDOWN, look.centre());
    push_mouse(SDL_MOUSEBUTTONUP, look.centre());
    frames(*game, 1);
    EXPECT_TRUE(game->loop().events().pointer_captured());
    before = yaw(*game);
    push_mouse(SDL_MOUSEMOTION, look.centre(), 0, {-40, 0});
    frames(*game, 2);
    EXPECT_LT(yaw(*game), before) << "the captured pointer looks left";

    const int bullets = CommonScript::bullCounter;
    push_mouse(SDL_MOUSEBUTTONDOWN, look.centre());
    frames(*game, 1);
    push_mouse(SDL_MOUSEBUTTONUP, look.centre());
    frames(*game, 1);
    EXPECT_EQ(CommonScript::bullCounter, bullets - 1) << "its left button fires";

    push_key(SDL_KEYDOWN, SDL_SCANCODE_ESCAPE);
    frames(*game, 1);
    EXPECT_FALSE(game->loop().events().pointer_captured());
    EXPECT_TRUE(game->engine().paused());
}

TEST_F(DesktopInput, TheLeftStickWalksAndTheRightStickLooks) {
    std::unique_ptr<WindowedGame> game = play();
    if (!game) return;
    const struct {
        Sint16 x, y;
        float horizontal, vertical;
    } sticks[] = {
        {0, -32767, 0, 1},                  // pushed up: forward
        {32767, 0, 1, 0},                   // right
        {3000, -3000, 0, 0},                // resting a little off centre: the dead zone
        {-32768, 32767, -0.707f, -0.707f},  // the far corner: full deflection, on the diagonal
    };
    for (const auto& s : sticks) {
        SCOPED_TRACE(std::to_string(s.x) + ", " + std::to_string(s.y));
        push_pad_axis(SDL_CONTROLLER_AXIS_LEFTX, s.x);
        push_pad_axis(SDL_CONTROLLER_AXIS_LEFTY, s.y);
        frames(*game, 1);
        EXPECT_NEAR(game->input().axis("Horizontal"), s.horizontal, 0.01f);
        EXPECT_NEAR(game->input().axis("Vertical"), s.vertical, 0.01f);
    }
    push_key(SDL_KEYDOWN, SDL_SCANCODE_W);  // the keys add to the stick
    frames(*game, 1);
    EXPECT_NEAR(game->input().axis("Vertical"), 1 - 0.707f, 0.01f);
    push_key(SDL_KEYUP, SDL_SCANCODE_W);

    // Held to one side, the right stick keeps turning the view, frame after frame.
    const float before = yaw(*game);
    push_pad_axis(SDL_CONTROLLER_AXIS_RIGHTX, 32767);
    frames(*game, 5);
    const float turned = yaw(*game);
    frames(*game, 5);
    EXPECT_GT(turned, before);
    EXPECT_GT(yaw(*game), turned);
    push_pad_axis(SDL_CONTROLLER_AXIS_RIGHTX, 0);
    frames(*game, 1);
    const float still = yaw(*game);
    frames(*game, 3);
    EXPECT_EQ(yaw(*game), still);
}

// A controller plugged in (SDL's virtual one) is opened, and its buttons reach the controls through SDL's
// own controller events.
TEST_F(DesktopInput, AControllerConnectsAndItsButtonsArrive) {
    std::unique_ptr<WindowedGame> game = play();
    if (!game) return;
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");  // the offscreen window has no focus
    const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                                SDL_CONTROLLER_BUTTON_MAX, 0);
    ASSERT_GE(index, 0) << SDL_GetError();
    frames(*game, 2);
    EXPECT_EQ(game->loop().events().controllers_open(), 1);
    SDL_Joystick* stick = SDL_JoystickOpen(index);
    ASSERT_NE(stick, nullptr) << SDL_GetError();

    HoldButton* jump = object(*game, "Jump Button").get_component<HoldButton>();
    SDL_JoystickSetVirtualButton(stick, SDL_CONTROLLER_BUTTON_A, SDL_PRESSED);
    frames(*game, 2);
    EXPECT_TRUE(jump->held());
    SDL_JoystickSetVirtualButton(stick, SDL_CONTROLLER_BUTTON_A, SDL_RELEASED);
    frames(*game, 2);
    EXPECT_FALSE(jump->held());

    SDL_JoystickClose(stick);
    SDL_JoystickDetachVirtual(index);
    frames(*game, 2);
    EXPECT_EQ(game->loop().events().controllers_open(), 0);
}

}  // namespace
}  // namespace engine::test
