// Records windowed play as a scenario (--record FILE) that replays the same run headless.
//
// Replays match because the recorded run itself goes through the scenario commands: each frame the
// player's pointers and keys become commands (`stick`, `drag`, `tap`/`down`/`up` on the control pressed,
// `axis`, `pause`), which are played through a ScenarioRunner and written out, and every frame is a fixed
// 1/60 s frame. The file is exactly what ran: commands and the frames between them.
//
// What a pointer does is decided where it presses: on a Joystick it holds the stick (its offset from the
// stick's centre, as a deflection); on a TouchField it drags (pixels moved each frame); on any other
// control it presses that control by its object's name (released within the frame it pressed: a tap).
// Presses on nothing are left out: they do nothing in the game either. Keys and controller buttons press
// controls by name already; mouse look and the right stick are drags.
#pragma once

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/SceneManager.h"
#include "engine/headless/ScenarioRunner.h"
#include "engine/platform/GameLoop.h"

namespace engine {
class UiInput;
}

namespace engine::runtime {

class InputRecorder final : public platform::RecordingSink {
  public:
    InputRecorder(Engine& engine, UiInput& input);

    // Starts the file with how to replay it and the progress the run starts from (`store` lines), then
    // (for a build-list scene) a `scene` command, which is played now as well so this run and the replay
    // load the scene the same way. A scene file loads before the replay's script runs, so its replay
    // starts from an empty store. False with `error` set
    // when the file cannot be written.
    bool open(const std::string& path, const SceneEntry& first_scene, uint64_t seed, std::string& error);
    bool is_open() const { return file_.is_open(); }

    void pointer_down(int pointer_id, Vec2 pixel) override;
    void pointer_move(int pointer_id, Vec2 pixel) override;
    void pointer_up(int pointer_id, Vec2 pixel) override;
    void axis(std::string_view name, float value) override;
    // A key's press of a control is a `down`, its release an `up` (a `tap` within the frame). Whether the
    // press takes is only known once it is played: a press is taken to take.
    bool press_control(std::string_view name) override;
    void release_control(std::string_view name) override;
    void look(Vec2 pixels) override { drag_ = drag_ + pixels; }
    bool looks_at(Vec2 pixel) override;
    bool paused() const override;
    // A `pause on` or `pause off`; the pause lets go of every pointer held.
    void set_paused(bool paused) override;

    // Plays this frame's commands and steps `steps` frames of 1/60 s (a tap, down or up steps the frame it
    // delivers, and counts as one of them). More than one: the windowed game catching up with the clock.
    void end_frame(int steps = 1) override;
    // Writes the frames not yet written and closes the file; false with `error` when writing failed.
    bool finish(std::string& error);

    // Frames played since open().
    uint64_t frames_stepped() const { return engine_.time().frame_count() - first_frame_; }
    headless::ScenarioRunner& runner() { return runner_; }

  private:
    enum class Role { none, stick, drag, control };
    struct Held {
        int id = 0;
        Role role = Role::none;
        std::string control;    // Role::control: the pressed object's name
        int down_command = -1;  // this frame's `down` for it, turned into a `tap` if released this frame
        Vec2 last;
    };

    Held* find(int id);
    void let_go(Held& h);
    void set_stick_command(Vec2 pixel, bool letting_go);
    void flush_drag();
    bool play(const std::string& command, int& stepped);
    void write(const std::string& line);

    Engine& engine_;
    UiInput& input_;
    std::ostringstream runner_out_, runner_err_;
    headless::ScenarioRunner runner_;
    std::string path_;
    std::ofstream file_;
    bool write_failed_ = false;

    std::vector<Held> held_;
    std::vector<std::string> commands_;  // this frame's, in order
    int stick_command_ = -1;             // index of this frame's `stick` in commands_
    Vec2 drag_;                          // this frame's drag (pixels, y up), not yet written
    int pause_command_ = -1;             // this frame's last pause command: 1 on, 0 off; -1 none
    int next_key_id_ = -1;               // controls pressed by keys are held under ids below zero
    uint64_t pending_frames_ = 0;        // stepped, not yet written
    uint64_t first_frame_ = 0;
};

}  // namespace engine::runtime
