// Windowed input as scenario commands, played as they are written.
#include "engine/runtime/InputRecorder.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/store/ProgressStore.h"
#include "engine/ui/Joystick.h"
#include "engine/ui/TouchField.h"
#include "engine/ui/UiInput.h"

namespace engine::runtime {

namespace {

// A number as a scenario writes it: `decimals` places at most, no trailing zeros, no "-0".
std::string number_text(float value, int decimals) {
    // With no decimals there is no point in the text, so the trimming is skipped and 1280 keeps
    // its zero. With three, 0.5 goes from "0.500" to "0.5", 2 from "2.000" through "2." to "2",
    // and -0.0004 from "-0.000" to "-0" and then "0".
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, static_cast<double>(value));
    std::string s = buf;
    if (s.find('.') != std::string::npos) {
        while (s.back() == '0')
            s.pop_back();
        if (s.back() == '.') s.pop_back();
    }
    if (s == "-0") s = "0";
    return s;
}

std::string scenario_string(std::string_view text) {
    std::string s = "\"";
    for (const char c : text) {
        // A quote or backslash inside the text gets a backslash before it, so the name a"b is
        // written "a\"b".
        if (c == '"' || c == '\\') s += '\\';
        s += c;
    }
    return s + "\"";
}

// A store key as a word where it is one, else as a string.
std::string scenario_key(const std::string& key) {
    // An empty key, or one starting with a digit such as 2x, is quoted. The casts matter: isalnum
    // and isdigit are undefined for negative char values.
    const bool word = !key.empty() && std::all_of(key.begin(), key.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
    }) && !std::isdigit(static_cast<unsigned char>(key[0]));
    return word ? key : scenario_string(key);
}

// Commands that use up a frame when played; play() counts them so that end_frame() does not step
// those frames a second time.
bool steps_a_frame(const std::string& command) {
    return command.starts_with("tap ") || command.starts_with("down ") || command.starts_with("up ");
}

template <class T>
T* enabled_component(SceneObject& o) {
    T* c = o.get_component<T>();
    return c && c->is_active_and_enabled() ? c : nullptr;
}

}  // namespace

// The runner keeps pointers to the two streams, so they must stay declared before it in the class;
// play() reads the error stream to say why a command failed.
InputRecorder::InputRecorder(Engine& engine, UiInput& input)
    : engine_(engine),
      input_(input),
      runner_(engine, headless::RunnerOptions{k_frame_time, &runner_out_, &runner_err_, nullptr, {}}) {
    held_.reserve(16);
    commands_.reserve(16);
}

bool InputRecorder::open(const std::string& path, const SceneEntry& first_scene, uint64_t seed,
                         std::string& error) {
    path_ = path;
    // The baseline that frames_stepped() subtracts.
    first_frame_ = engine_.time().frame_count();
    file_.open(path, std::ios::binary | std::ios::trunc);
    if (!file_) {
        error = "cannot write the recording \"" + path + "\"";
        return false;
    }
    const Vec2 screen = input_.screen_size();
    const bool listed = first_scene.build_index >= 0;
    const std::string start =
        listed ? "--scene " + scenario_string(first_scene.name) : "--scene-file " + first_scene.file;
    write("# Windowed play recorded by morvane: " + number_text(screen.x, 0) + "x" +
          number_text(screen.y, 0) + " pixels, 1/60 s a frame.");
    write("# The same run again: morvane --headless " + start + " --seed " + std::to_string(seed) +
          " --script " + path);
    // The progress this run started from (it is in the store already), so the replay has the same items
    // and coins when its scene loads.
    if (ProgressStore* store = engine_.store())
        for (const auto& [key, value] : store->all())
            write("store " + scenario_key(key) + " " + std::to_string(value));
    if (listed) {
        const std::string line = "scene " + scenario_string(first_scene.name);
        int stepped = 0;
        // The scene command is written only if it played. Its step count is dropped, since no
        // end_frame() is under way to take it from.
        if (play(line, stepped)) write(line);
    }
    return !write_failed_;
}

// The pointer returned is good only until held_ next gains or loses an entry.
InputRecorder::Held* InputRecorder::find(int id) {
    for (Held& h : held_)
        if (h.id == id) return &h;
    return nullptr;
}

// Leaves at most one `stick` command per frame: a later call overwrites the earlier text where it
// stands in commands_. If no usable stick is on screen, it returns and leaves the queue as it was.
void InputRecorder::set_stick_command(Vec2 pixel, bool letting_go) {
    std::string text = "stick 0 0";
    if (!letting_go) {
        Joystick* stick = nullptr;
        for (SceneObject* o : engine_.objects())
            if (o->active_in_hierarchy())
                if ((stick = enabled_component<Joystick>(*o))) break;
        Vec2 centre, edge;
        if (!stick || !stick->screen_point_for({0, 0}, input_.screen_size(), centre) ||
            !stick->screen_point_for({1, 0}, input_.screen_size(), edge) || edge.x <= centre.x)
            return;
        // The distance in pixels from no deflection to full deflection right, checked above to be
        // more than zero because it divides. With the centre at (200, 600) and the edge at x 300,
        // a finger at (250, 560) gives (0.5, 0.4): y is flipped because pixels count downwards. A
        // finger at (400, 600) gives (2, 0), cut to length 1.
        const float range = edge.x - centre.x;
        Vec2 d{(pixel.x - centre.x) / range, (centre.y - pixel.y) / range};
        if (const float length = d.length(); length > 1) d = d * (1 / length);
        const std::string x = number_text(d.x, 3), y = number_text(d.y, 3);
        // "stick 0 0" lets go; a finger resting on the centre still holds the stick.
        text = x == "0" && y == "0" ? "stick 0.001 0" : "stick " + x + " " + y;
    }
    if (stick_command_ >= 0) {
        commands_[static_cast<size_t>(stick_command_)] = text;
    } else {
        stick_command_ = static_cast<int>(commands_.size());
        commands_.push_back(text);
    }
}

void InputRecorder::pointer_down(int pointer_id, Vec2 pixel) {
    // A second press under an id still held releases the first, so an id never has two entries.
    if (find(pointer_id)) pointer_up(pointer_id, pixel);
    Held h;
    h.id = pointer_id;
    h.last = pixel;
    // The role is fixed here for the whole press. With nothing under the pointer, or a joystick
    // another pointer already holds, it stays none and later moves queue nothing.
    if (SceneObject* target = input_.press_target_at(pixel)) {
        bool stick_taken = false;
        for (const Held& other : held_)
            stick_taken = stick_taken || other.role == Role::stick;
        if (enabled_component<Joystick>(*target)) {
            if (!stick_taken) {
                h.role = Role::stick;
                set_stick_command(pixel, false);
            }
        } else if (enabled_component<TouchField>(*target)) {
            h.role = Role::drag;
        } else {
            h.role = Role::control;
            h.control = target->name();
            // Remembers where the `down` stands, so that let_go() can turn it into a `tap` within
            // this frame.
            h.down_command = static_cast<int>(commands_.size());
            commands_.push_back("down " + scenario_string(h.control));
        }
    }
    held_.push_back(std::move(h));
}

void InputRecorder::pointer_move(int pointer_id, Vec2 pixel) {
    Held* h = find(pointer_id);
    if (!h) return;
    if (h->role == Role::stick) set_stick_command(pixel, false);
    // Adds up the movement with y turned upwards: from (100, 100) to (110, 90) adds (10, 10).
    if (h->role == Role::drag) drag_ = drag_ + Vec2{pixel.x - h->last.x, h->last.y - pixel.y};
    h->last = pixel;
}

void InputRecorder::pointer_up(int pointer_id, Vec2 pixel) {
    Held* h = find(pointer_id);
    if (!h) return;
    // The last stretch of movement counts before the release. For the stick, "stick 0 0" then
    // replaces whatever that move queued.
    pointer_move(pointer_id, pixel);
    if (h->role == Role::stick) set_stick_command(pixel, true);
    let_go(*h);
}

void InputRecorder::let_go(Held& h) {
    if (h.role == Role::control) {
        // The index is valid only in the frame of the press. Afterwards end_frame() has set it to
        // -1, and the release needs an `up` of its own.
        if (h.down_command >= 0)
            commands_[static_cast<size_t>(h.down_command)] = "tap " + scenario_string(h.control);
        else
            commands_.push_back("up " + scenario_string(h.control));
    }
    // The index comes from the entry's address, so h must refer to an element of held_, and it
    // must not be used after this line.
    held_.erase(held_.begin() + (&h - held_.data()));
}

bool InputRecorder::press_control(std::string_view name) {
    Held h;
    // Each key press takes a fresh id, counting down from -1. Releases go by name, and the
    // negative id keeps them from letting go of a finger on the same control.
    h.id = next_key_id_--;
    h.role = Role::control;
    h.control = name;
    h.down_command = static_cast<int>(commands_.size());
    commands_.push_back("down " + scenario_string(name));
    held_.push_back(std::move(h));
    return true;
}

void InputRecorder::release_control(std::string_view name) {
    for (Held& h : held_)
        if (h.id < 0 && h.control == name) {
            // Return at once: let_go() erases from the vector this loop is walking.
            let_go(h);
            return;
        }
}

bool InputRecorder::looks_at(Vec2 pixel) {
    return input_.drag_area_at(pixel) != nullptr;
}

void InputRecorder::axis(std::string_view name, float value) {
    commands_.push_back("axis " + scenario_string(name) + " " + number_text(value, 3));
}

bool InputRecorder::paused() const {
    // A pause queued this frame has not reached the engine yet, so the queued state answers first.
    return pause_command_ >= 0 ? pause_command_ == 1 : engine_.paused();
}

void InputRecorder::set_paused(bool paused) {
    if (paused == this->paused()) return;
    flush_drag();  // moved before the pause: played before it too
    commands_.push_back(paused ? "pause on" : "pause off");
    pause_command_ = paused ? 1 : 0;
    held_.clear();
    // A `stick` after the pause must be a new command, not overwrite the one queued before it.
    stick_command_ = -1;
}

bool InputRecorder::play(const std::string& command, int& stepped) {
    // Clears the last command's message, so the reason logged belongs to this one.
    runner_err_.str({});
    const headless::Outcome outcome = runner_.run_text(command, path_);
    if (outcome != headless::Outcome::passed) {
        std::string why = runner_err_.str();
        while (!why.empty() && why.back() == '\n')
            why.pop_back();
        log::info("recording: left out `%s` (%s)", command.c_str(), why.c_str());
        return false;
    }
    if (steps_a_frame(command) || command.starts_with("scene ")) {
        ++stepped;
    }
    return true;
}

void InputRecorder::write(const std::string& line) {
    if (!file_.is_open()) return;
    file_ << line << '\n';
    // Flushing each line makes a failed write show here. The flag then stays set until finish()
    // reports it.
    file_.flush();
    if (!file_) write_failed_ = true;
}

void InputRecorder::flush_drag() {
    // Whole hundredths of a pixel: what is written is what is played; the rest waits for the next frame.
    if (drag_ == Vec2{}) return;
    const std::string x = number_text(drag_.x, 2), y = number_text(drag_.y, 2);
    // Movement that rounds to nothing stays in drag_. At 0.004 pixels a frame, the first frame
    // writes nothing; the second holds 0.008, writes 0.01 and carries -0.002 over.
    if (x != "0" || y != "0") {
        commands_.push_back("drag " + x + " " + y);
        drag_ = drag_ - Vec2{std::stof(x), std::stof(y)};
    }
}

void InputRecorder::end_frame(int steps) {
    flush_drag();
    int stepped = 0;
    for (const std::string& command : commands_) {
        if (!play(command, stepped)) continue;
        // The idle frames before a command go out ahead of it, so the replay waits as long. A
        // command that failed has already been skipped and does not split the count.
        if (pending_frames_ > 0) write("frames " + std::to_string(pending_frames_));
        pending_frames_ = 0;
        write(command);
    }
    // The indices below and each down_command point into this list, so they are reset along with
    // it.
    commands_.clear();
    stick_command_ = -1;
    pause_command_ = -1;
    for (Held& h : held_)
        h.down_command = -1;
    // A frame with no stepping command still is a frame.
    const int rest = std::max(steps, 1) - stepped;
    // With three steps and one tap, two frames remain to be stepped. With one step and two taps
    // the rest is -1, and nothing more is stepped.
    if (rest > 0) {
        runner_.step_frames(static_cast<uint64_t>(rest));
        pending_frames_ += static_cast<uint64_t>(rest);
    }
}

bool InputRecorder::finish(std::string& error) {
    if (!file_.is_open()) return true;
    // Idle frames after the last command would otherwise be missing from the end of the replay.
    if (pending_frames_ > 0) write("frames " + std::to_string(pending_frames_));
    pending_frames_ = 0;
    file_.close();
    if (write_failed_ || file_.fail()) {
        error = "cannot write the recording \"" + path_ + "\"";
        return false;
    }
    return true;
}

}  // namespace engine::runtime
