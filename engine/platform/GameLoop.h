// The windowed frame loop: SDL events into pointers and axes, one engine frame, the frame on screen.
//
// Input, as the game sees it on the desktop: the mouse is pointer 0 and each finger a pointer of its own
// (ids from 1 upward, reused once lifted), at drawable pixels, y down; W/A/S/D and the arrow keys feed the
// "Horizontal" and "Vertical" axes. Escape (a phone's back key) pauses the game and a second one resumes
// it; losing focus (a phone going to the background, a window minimised) pauses it too. Closing the window
// ends the game.
//
// The engine's fixed physics step runs inside Engine::step_frame; frames are not interpolated between fixed
// steps (the step is small next to a frame at 60 Hz, and what the player sees is where the bodies are).
#pragma once

#include <cstdint>
#include <string_view>

#include "engine/core/Math.h"

namespace engine {
class Engine;
class UiInput;
namespace render {
class GlRenderer;
}
}  // namespace engine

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
    // The engine's pause, as the game will see it once the input so far has been played.
    virtual bool paused() const = 0;
    virtual void set_paused(bool paused) = 0;
};

// Input that is recorded as it is played: it takes the frame's input, then steps the game itself in fixed
// frames of k_frame_time, so the recording replays headless to the same state.
class RecordingSink : public InputSink {
  public:
    static constexpr float k_frame_time = 1.0f / 60.0f;
    // Plays this frame's input and steps `steps` fixed frames (more than one: catching up with the clock).
    virtual void end_frame(int steps) = 0;
};

// Reads SDL's event queue and turns it into input for a sink.
class EventPump {
  public:
    static constexpr int k_mouse_pointer = 0;
    static constexpr int k_max_fingers = 10;

    explicit EventPump(Window& window);

    struct Result {
        bool quit = false;     // the window was closed
        bool resized = false;  // the drawable size changed
        // The last change of the window's being in sight: focus lost, minimised or sent to the background
        // (which pauses the game), or focus regained.
        enum class Sight { unchanged, hidden, back } sight = Sight::unchanged;
    };
    // Handles every waiting event.
    Result poll(InputSink& sink);
    // Lets go of every pointer and key held (the window lost focus).
    void release_all(InputSink& sink);
    // Pauses and lets go of everything held: the game is out of the player's sight.
    void hide(InputSink& sink, Result& result);

  private:
    struct Finger {
        int64_t sdl_id = 0;
        bool down = false;
        Vec2 at;
    };
    Vec2 mouse_pixel(int x, int y) const;
    Vec2 finger_pixel(float x, float y) const;
    int finger_slot(int64_t sdl_id) const;
    void set_key(int scancode, bool down, InputSink& sink);
    void send_axes(InputSink& sink);

    Window& window_;
    bool mouse_down_ = false;
    Vec2 mouse_at_;
    Finger fingers_[k_max_fingers];
    // Keys held: left, right, down, up (either of the two keys for each).
    uint8_t keys_[4][2] = {};
    float horizontal_ = 0, vertical_ = 0;
};

class GameLoop {
  public:
    // The longest frame the game is stepped by: a stall (a dragged window, a breakpoint) does not turn
    // into one huge step.
    static constexpr float k_max_frame_time = 0.1f;

    // `renderer` may be null (nothing drawn; tests of input alone).
    GameLoop(Window& window, Engine& engine, UiInput& input, render::GlRenderer* renderer);

    // While set, input goes through the recorder and the game moves in fixed 1/60 s frames, so the recording
    // replays headless to the same state. The loop keeps those frames in step with the clock: it waits on a
    // fast display and steps several (up to k_max_catch_up) on a slow machine.
    void set_recorder(RecordingSink* recorder) { recorder_ = recorder; }
    static constexpr int k_max_catch_up = 6;

    // One frame: events, the engine's frame (measured time, clamped), render, swap. False once the game
    // should end (window closed, platform::quit()).
    bool frame();
    // Frames until the game ends.
    void run();
    // The drawable size changed (or is first known): renderer and pointer layout follow it.
    void sync_size();

  private:
    struct DirectSink;
    // The ad networks hear of the game leaving the player's sight and coming back.
    void tell_ads(bool hidden);

    Window& window_;
    Engine& engine_;
    UiInput& input_;
    render::GlRenderer* renderer_;
    RecordingSink* recorder_ = nullptr;
    EventPump pump_;
    bool out_of_sight_ = false;
    uint64_t last_counter_ = 0;
    double fixed_clock_ = 0;  // recording: real time not yet stepped
};

}  // namespace engine::platform
