// SDL's events as the game's input: pointers, axes, the desktop controls (Controls.h), the pause.
//
// Input, as the game sees it on the desktop: the mouse is pointer 0 and each finger a pointer of its own
// (ids from 1 upward, reused once lifted), at drawable pixels, y down; W/A/S/D, the arrow keys and a game
// controller's left stick feed the "Horizontal" and "Vertical" axes; the other keys and the controller's
// buttons press on-screen controls by name. Mouse look: while the right button is held, or once a click on
// the drag area has captured the pointer (a captured pointer's left button fires), mouse motion moves the
// drag area; so does the right stick. Escape (a phone's back key, a controller's Start) pauses the game,
// letting go of the pointer, and a second one resumes it; losing focus (a phone going to the background, a
// window minimised) pauses it too. F11 or Alt+Enter switch full screen on and off. Closing the window
// ends the game.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "engine/core/Math.h"

namespace engine::platform {

class Window;

// Where the platform's input goes.
class InputSink {
  public:
    virtual ~InputSink() = default;
    virtual void pointer_down(int pointer_id, Vec2 pixel) = 0;
    virtual void pointer_move(int pointer_id, Vec2 pixel) = 0;
    virtual void pointer_up(int pointer_id, Vec2 pixel) = 0;
    virtual void axis(std::string_view name, float value) = 0;
    // A control pressed and let go of by its object's name: a key or button standing for a finger on it.
    // False when it could not be pressed (not there, covered, not interactable).
    virtual bool press_control(std::string_view name) = 0;
    virtual void release_control(std::string_view name) = 0;
    // This frame's movement of the drag area, in pixels, x right, y up, as a finger's drag gives it.
    virtual void look(Vec2 pixels) = 0;
    // Whether a press at the point lands on the drag area (a click there captures the pointer).
    virtual bool looks_at(Vec2 pixel) = 0;
    // The engine's pause, as the game will see it once the input so far has been played.
    virtual bool paused() const = 0;
    virtual void set_paused(bool paused) = 0;
};

class DesktopControls;

class EventPump {
  public:
    static constexpr int k_mouse_pointer = 0;
    static constexpr int k_max_fingers = 10;
    static constexpr int k_max_controllers = 4;

    // Opens the game controllers already connected; later ones as they come.
    explicit EventPump(Window& window);
    ~EventPump();
    EventPump(const EventPump&) = delete;
    EventPump& operator=(const EventPump&) = delete;

    struct Result {
        bool quit = false;               // the window was closed
        bool resized = false;            // the drawable size changed
        bool toggle_fullscreen = false;  // F11 or Alt+Enter
        // The last change of the window's being in sight: focus lost, minimised or sent to the background
        // (which pauses the game), or focus regained.
        enum class Sight { unchanged, hidden, back } sight = Sight::unchanged;
    };
    // Handles every waiting event, then hands over this frame's axes and look.
    Result poll(InputSink& sink);
    // Lets go of every pointer, key and control held (the window lost focus).
    void release_all(InputSink& sink);
    // A new scene: the toggling keys (run, weapon, view) start from the scene's first state again.
    void scene_changed();

    bool pointer_captured() const { return captured_; }
    int controllers_open() const;

  private:
    struct Finger {
        int64_t sdl_id = 0;
        bool down = false;
        Vec2 at;
    };
    struct Controllers;

    Vec2 mouse_pixel(int x, int y) const;
    Vec2 mouse_scale() const;
    Vec2 finger_pixel(float x, float y) const;
    int finger_slot(int64_t sdl_id) const;
    bool set_walk_key(int scancode, bool down);
    void send_axes(InputSink& sink);
    void set_paused(InputSink& sink, bool paused);
    void hide(InputSink& sink, Result& result);
    void capture(bool on);
    void key_down(int scancode, uint16_t modifiers, InputSink& sink, Result& result);
    void mouse_button(int button, bool down, Vec2 at, InputSink& sink);
    void controller_axis(int axis, int16_t value, InputSink& sink);
    void controller_button(int button, bool down, InputSink& sink);

    Window& window_;
    std::unique_ptr<DesktopControls> controls_;
    std::unique_ptr<Controllers> controllers_;
    bool mouse_down_ = false;
    Vec2 mouse_at_;
    Finger fingers_[k_max_fingers];
    // Keys held: left, right, down, up (either of the two keys for each).
    uint8_t keys_[4][2] = {};
    Vec2 stick_move_, stick_look_;  // the controllers' sticks, -1..1, y up, before the dead zone
    float horizontal_ = 0, vertical_ = 0;
    bool captured_ = false;   // mouse motion looks, the left button fires
    bool look_held_ = false;  // the right button is down: mouse motion looks
    Vec2 look_;               // this frame's mouse look, pixels, y up
};

}  // namespace engine::platform
