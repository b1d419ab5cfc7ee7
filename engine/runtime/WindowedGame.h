// A whole windowed run as the executable makes it: data folder, progress store, window, renderer, sound,
// scene library, first scene; then play until quit, a scenario played in the window, a screenshot, or a
// recording of the player's input. The windowed twin of engine/runtime/HeadlessGame.h.
#pragma once

#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "engine/runtime/CommandLine.h"

namespace engine {
class Engine;
class UiInput;
namespace render {
class GlRenderer;
}
namespace platform {
class GameLoop;
class Window;
}  // namespace platform
}  // namespace engine

namespace engine::runtime {

class WindowedGame {
  public:
    WindowedGame(const Options& options, std::ostream& out, std::ostream& err);
    ~WindowedGame();
    WindowedGame(const WindowedGame&) = delete;
    WindowedGame& operator=(const WindowedGame&) = delete;

    // Opens everything and loads the first scene (and starts the recording). 0 when ready, otherwise the
    // exit code, with the reason written to `err`. The game's component types must be registered before.
    int open();
    // One frame of play: events, the engine's frame, render, swap. False once the game should end. Sound
    // starts with the second.
    bool frame();
    // The run the options ask for, after open(): the screenshot, the scenario, or play until quit. The exit
    // code.
    int run();
    // Ends the run: writes the end of the recording. 0, or 1 when the recording could not be written.
    int close();

    // Draws the current state and reads it back (RGBA, top row first).
    bool capture(std::vector<unsigned char>& rgba, int& width, int& height);
    // capture() written as a PNG; false with `error` set.
    bool write_screenshot(const std::string& path, std::string& error);

    Engine& engine();
    UiInput& input();
    platform::Window& window();
    platform::GameLoop& loop();
    render::GlRenderer& renderer();

  private:
    // Puts sound on the card (or on a silent device without one), once, unless this run has no sound.
    void open_sound();

    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// open() and run() and close(): the executable's windowed mode. The exit code.
int run_windowed(const Options& options, std::ostream& out, std::ostream& err);

}  // namespace engine::runtime
