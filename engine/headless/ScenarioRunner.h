// Scenarios: plain-text scripts of commands, one a line, played against an Engine in fixed frames. A file is
// parsed whole before anything runs; the first failed expectation or runtime error stops the run.
//
//   scene "Menu"          scene 2              load by name or build index (steps the frame that loads it
//                                              and the scene's first frame, so its components have started)
//   wait 2.5              frames 10            game seconds / frames (at most k_max_wait_seconds and
//                                              k_max_frames)
//   wait_scene "Level 2" 60                    frames until that scene (name or build index) is loaded,
//                                              and its first frame; fails if it has not come after that
//                                              many seconds of frames (however the game's clock runs)
//   pause on              pause off            the engine's pause, as Escape or losing focus makes it: no
//                                              game time, fixed step, update, delayed call or routine
//                                              runs; the pause menu takes presses (a wait is refused)
//   call Type.Method [ARG]                     on the first active, enabled component of that type
//   call "Object" Type.Method [ARG]            on that object's component; ARG: number or "text"
//   set Class.field VALUE                      a class-wide field; VALUE: true, false, number or "text"
//   store KEY VALUE [KEY VALUE ...]            progress-store values (whole numbers); several pairs are
//                                              written as one change
//   expect Class.field OP VALUE                OP: == != < <= > >= (floats compare with a small tolerance;
//   expect store KEY OP NUMBER                 true and false stand for 1 and 0; a "text" value takes == !=)
//   expect active "Name"  expect inactive "Name"
//   expect scene "Menu"   expect scene 3           the scene loaded now, by name or build index
//   tap "Name"  down "Name"  up "Name"         press and release / press / release a control by its
//                                              object's name, through the same path as a finger; steps the
//                                              frame that delivers it (fails if the control is inactive,
//                                              covered or not interactable)
//   stick X Y                                  hold the on-screen stick at a deflection (-1..1) until
//                                              changed; stick 0 0 lets go
//   drag DX DY                                 move a finger on the drag area by pixels (y up) over the
//                                              next frame (at most k_max_drag_pixels each way)
//   axis "Name" VALUE                          hold an input axis ("Horizontal", "Vertical": the keys) at
//                                              -1..1 until changed
//   dump                  dump "Name"          the state as one line of JSON (see StateDump.h)
//   online 0|1                                 the internet for the whole run: the platform's
//                                              reachability and the simulated ad networks' (also
//                                              true|false)
//   ads SETTING...                             how the simulated ad networks behave from now on, in the
//                                              words of engine/ads/AdSettings.h, e.g. ads fill secondary 0,
//                                              ads rewarded skip, ads consent required, ads reset (an
//                                              "online" among them moves the platform's reachability too)
//
// `#` starts a comment, strings are in double quotes (\" and \\ inside). Messages read "FILE:LINE: ...".
#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Engine.h"

namespace engine::headless {

// One argument of a scenario line.
struct Arg {
    enum class Kind { Word, String, Integer, Number };
    Kind kind = Kind::Word;
    std::string text;     // the word, the string's contents, or the number as written
    int64_t integer = 0;  // Integer only
    double number = 0;    // Integer and Number
    bool is_number() const { return kind == Kind::Integer || kind == Kind::Number; }
};

struct Command {
    int line = 0;
    std::string name;
    std::vector<Arg> args;
};

struct Scenario {
    std::string name;  // the FILE of "FILE:LINE" messages
    std::vector<Command> commands;
};

struct ParseResult {
    Scenario scenario;
    std::vector<std::string> errors;  // "FILE:LINE: message", in line order
    bool ok() const { return errors.empty(); }
};

// Tokenizes and checks every line against its command's argument shapes. Whether the types, objects and
// fields named exist is only known while running.
ParseResult parse_scenario(std::string_view text, std::string name);

enum class Outcome { passed, syntax_error, failed };
// 0 for a passed run, 1 otherwise: the executable's exit code.
int exit_code(Outcome outcome);

struct RunnerOptions {
    float frame_time = 1.0f / 60.0f;      // unscaled seconds per frame
    std::ostream* out = nullptr;          // dumps; null: standard output
    std::ostream* err = nullptr;          // errors and failed expectations; null: standard error
    const TypeRegistry* types = nullptr;  // types and class-wide fields; null: the process-wide registry
    // Sets the run's internet reachability (the run knows what it covers); null: `online` is refused.
    std::function<void(bool online)> set_online = {};
};

// Plays scenarios against `engine`, whose scene builder and store the caller has set up. The runner only
// steps frames; it never seeds the random generator (the caller does, once, before the first scene).
class ScenarioRunner {
  public:
    explicit ScenarioRunner(Engine& engine, RunnerOptions options = {});

    Outcome run_file(const std::string& path);
    Outcome run_text(std::string_view text, const std::string& name);
    Outcome run(const Scenario& scenario);

    // The pieces the commands are made of, for callers that drive the engine themselves.
    void step_frames(uint64_t frames);
    // Steps until `seconds` of game time passed; empty, or why the wait could not finish.
    std::string wait(double seconds);
    // Requests `entry` through the scene manager and steps the frame that loads it and the new scene's first
    // frame; empty, or why it failed.
    std::string load_scene(const SceneEntry& entry);
    nlohmann::ordered_json dump_json(const SceneObject* object = nullptr) const;
    // Writes dump_json() as one line to the output.
    void dump(const SceneObject* object = nullptr);

    Engine& engine() const { return engine_; }
    const TypeRegistry& types() const { return *types_; }
    float frame_time() const { return frame_time_; }
    const std::function<void(bool)>& set_online() const { return set_online_; }

    // A wait that has not seen its game time pass after this many frames more than it needs at full speed
    // gives up: the game's time scale is too small to ever get there.
    static constexpr uint64_t k_max_wait_frames = 1'000'000;
    // The longest a single wait and a single frames command may play: a scenario is bounded, whatever it
    // says.
    static constexpr double k_max_wait_seconds = 10'000'000;
    static constexpr uint64_t k_max_frames = 600'000'000;
    // A drag moves a finger a few screens a frame at most; more says nothing a finger could do, and would
    // turn the view by amounts no float holds.
    static constexpr double k_max_drag_pixels = 100'000;

  private:
    Engine& engine_;
    const TypeRegistry* types_;
    float frame_time_;
    std::ostream* out_;
    std::ostream* err_;
    std::function<void(bool)> set_online_;
};

}  // namespace engine::headless
