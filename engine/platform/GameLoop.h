// The windowed frame loop: the platform's events as input (EventPump.h), one engine frame, the frame on
// screen.
//
// The engine's fixed physics step runs inside Engine::step_frame; frames are not interpolated between fixed
// steps (the step is small next to a frame at 60 Hz, and what the player sees is where the bodies are).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/platform/EventPump.h"
#include "engine/platform/FramePacer.h"

namespace engine {
class Engine;
class UiInput;
namespace render {
class GlRenderer;
}
}  // namespace engine

namespace engine::platform {

// Input that is recorded as it is played: it takes the frame's input, then steps the game itself in fixed
// frames of k_frame_time, so the recording replays headless to the same state.
class RecordingSink : public InputSink {
  public:
    static constexpr float k_frame_time = 1.0f / 60.0f;
    // Plays this frame's input and steps `steps` fixed frames (more than one: catching up with the clock).
    virtual void end_frame(int steps) = 0;
};

class GameLoop {
  public:
    // The longest frame the game is stepped by: a stall (a dragged window, a breakpoint) does not turn
    // into one huge step.
    static constexpr float k_max_frame_time = 0.1f;

    // `renderer` may be null (nothing drawn; tests of input alone).
    GameLoop(Window& window, Engine& engine, UiInput& input, render::GlRenderer* renderer);
    ~GameLoop();

    // While set, input goes through the recorder and the game moves in fixed 1/60 s frames, so the recording
    // replays headless to the same state. The loop keeps those frames in step with the clock: it waits on a
    // fast display and steps several (up to k_max_catch_up) on a slow machine.
    void set_recorder(RecordingSink* recorder) { recorder_ = recorder; }
    static constexpr int k_max_catch_up = 6;
    // While above 0, each frame steps the game by exactly this many seconds whatever the clock says
    // (windowed tests: what a frame does must not depend on how busy the machine is).
    void set_fixed_frame_time(float seconds) { fixed_frame_time_ = seconds; }

    // One frame: events, the engine's frame (measured time, clamped), render, swap, and the sleep that
    // holds frames to the display where vsync does not. False once the game should end (window closed,
    // platform::quit()).
    bool frame();
    // Frames until the game ends.
    void run();
    // The drawable size changed (or is first known): renderer and pointer layout follow it.
    void sync_size();

    EventPump& events() { return pump_; }
    const FramePacer& pacer() const { return pacer_; }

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
    std::unique_ptr<DirectSink> direct_;
    FramePacer pacer_;
    std::string scene_;  // the scene the toggling keys were last started for
    bool out_of_sight_ = false;
    uint64_t last_counter_ = 0;
    double fixed_clock_ = 0;  // recording: real time not yet stepped
    float fixed_frame_time_ = 0;
};

}  // namespace engine::platform
