// The table of the desktop's keys, mouse and game-controller buttons for the on-screen controls, and what
// turns their presses into presses of those controls by name (engine/platform/Controls.h says why).
#pragma once

#include <SDL.h>

#include <cstdint>
#include <span>

namespace engine::platform {

class InputSink;

struct ControlRow {
    const char* action;  // as --help names it
    // The controls pressed, by object name. More than one: a cycle, whose first is what a scene starts
    // with (walking, the torch in hand, the first view); each press takes the next.
    const char* controls[3];
    SDL_Scancode keys[3];             // SDL_SCANCODE_UNKNOWN: none more
    SDL_GameControllerButton pad[2];  // SDL_CONTROLLER_BUTTON_INVALID: none more
    bool right_trigger;               // the controller's right trigger presses it too
    bool captured_click;              // so does the left mouse button while the pointer is captured
    const char* keys_text;
    const char* pad_text;
};

std::span<const ControlRow> control_rows();

// Presses and releases of keys, controller buttons, the right trigger and the captured mouse's left button,
// as presses and releases of the controls they stand for. A control held by two sources at once (F and the
// mouse) is pressed once and let go of when the last lets go. Nothing is pressed while the game is paused.
class DesktopControls {
  public:
    DesktopControls();

    // False for a key or button the table does not have.
    bool key(SDL_Scancode key, bool down, InputSink& sink);
    bool pad_button(SDL_GameControllerButton button, bool down, InputSink& sink);
    // The right trigger, 0..1: it presses past one level and lets go below a lower one.
    void right_trigger(float value, InputSink& sink);
    void captured_click(bool down, InputSink& sink);

    // Lets go of every control held.
    void release_all(InputSink& sink);
    // Forgets what is held without letting go (the pause has let go of it already).
    void forget_all();
    // A new scene starts the cycles again.
    void restart_cycles();

    static constexpr float k_trigger_press = 0.5f;
    static constexpr float k_trigger_release = 0.3f;

  private:
    struct Held {
        int source;
        const char* control;
    };
    static constexpr int k_max_held = 16;
    static constexpr int k_pad_source = 1000;
    static constexpr int k_trigger_source = 2000;
    static constexpr int k_mouse_source = 2001;

    void act(int source, size_t row, bool down, InputSink& sink);
    // On the row that has `mark` set.
    void act_on_marked(bool ControlRow::*mark, int source, bool down, InputSink& sink);
    void press(int source, size_t row, InputSink& sink);
    void release(int source, InputSink& sink);
    bool holds(const char* control) const;
    void moved_to(const char* control);

    Held held_[k_max_held] = {};
    int held_count_ = 0;
    uint8_t current_[16] = {};  // per row: which of its controls was pressed last
    bool trigger_down_ = false;
};

}  // namespace engine::platform
