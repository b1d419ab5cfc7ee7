// The monkey: a seeded random player. It visits every scene of the build list in turn and plays each for a
// while as a careless finger would (taps the controls it can see, holds some down, drags the view, holds the
// stick, leans on the keys' axes, waits), headless, and reports the game time played, the faults met and
// the memory held at the start and the end.
//
// Every action is a scenario command, written down as it goes, so a fault comes with its replay:
// `morvane --headless --seed S --fps F --script FILE` plays the same commands on the same game. A fault is
// an error line of the engine's log, a command the game refused, a position that is not a number, an
// exception, or the play dying (a crash, a sanitizer's report, or a leak the leak checker finds when the
// play ends): the play runs in a child process, so even then the seed and the file are printed.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/headless/ScenarioRunner.h"
#include "engine/runtime/CommandLine.h"
#include "engine/runtime/HeadlessGame.h"
#include "engine/ui/Button.h"
#include "engine/ui/HoldButton.h"
#include "engine/ui/InputAxes.h"
#include "engine/ui/Joystick.h"
#include "engine/ui/PointerEvents.h"
#include "engine/ui/TouchField.h"
#include "engine/ui/UiInput.h"
#include "game/GameTypes.h"

namespace {

namespace fs = std::filesystem;
using engine::Engine;
using engine::SceneObject;

struct Settings {
    double seconds = 600;       // game seconds to play in all
    double scene_seconds = 60;  // frame time spent in a scene before the next one
    double report_every = 0;    // game seconds between progress lines; 0: none
    uint64_t seed = 0;
    int fps = 60;
    fs::path out;  // where the scenario goes
    std::string data_dir;
    bool keep = false;  // keep the scenario of a play without faults too
};

// What the play reports to the process that watches it, as one line.
struct Summary {
    double game_seconds = 0;
    long start_rss_kb = 0;
    long end_rss_kb = 0;
    int commands = 0;
    int scene_visits = 0;
    std::string fault;  // empty: none
    int fault_line = 0;
};

long rss_kb() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

std::string quoted(const std::string& name) {
    std::string out = "\"";
    for (char c : name) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

std::string number(double v) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.3g", v);
    return buffer;
}

// Error lines the engine logs while the monkey plays, taken by the log's watcher.
std::vector<std::string>& logged_errors() {
    static std::vector<std::string> errors;
    return errors;
}
void watch_error(const char* line) {
    logged_errors().emplace_back(line);
}

bool finite(engine::Vec3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

class Monkey {
  public:
    // `lines_written`: the lines already in `record`, so a fault's line is the file's.
    Monkey(const Settings& settings, Engine& engine, std::ofstream& record, std::string record_name,
           int lines_written)
        : settings_(settings),
          engine_(engine),
          runner_(engine, {1.0f / static_cast<float>(settings.fps), &dumps_, &refusals_, nullptr}),
          random_(settings.seed),
          record_(record),
          record_name_(std::move(record_name)),
          ui_(engine.find_service<engine::UiInput>()),
          line_(lines_written) {}

    Summary play() {
        Summary s;
        s.start_rss_kb = rss_kb();
        const double start = engine_.time().time();
        double next_report = settings_.report_every;
        const auto& scenes = engine_.scenes().build_list();
        size_t next_scene = 0;
        while (s.fault.empty() && s.game_seconds < settings_.seconds && !scenes.empty()) {
            s.fault = visit(scenes[next_scene % scenes.size()], s);
            next_scene++;
            s.game_seconds = engine_.time().time() - start;
            s.scene_visits++;
            if (settings_.report_every > 0 && s.game_seconds >= next_report) {
                std::cout << "monkey: " << static_cast<long>(s.game_seconds) << " game seconds, RSS "
                          << rss_kb() / 1024.0 << " MB" << std::endl;
                while (next_report <= s.game_seconds)
                    next_report += settings_.report_every;
            }
        }
        s.commands = line_ - first_line_;
        s.fault_line = s.fault.empty() ? 0 : line_;
        s.end_rss_kb = rss_kb();
        return s;
    }

  private:
    // Plays one scene for the scene's share of frames; the fault met, or empty.
    std::string visit(const engine::SceneEntry& entry, Summary& s) {
        // A control held from the scene before stays held: the objects that outlive a scene load (the ad
        // screens) are let go of later like any other, and the ones that did not are an empty handle.
        if (std::string f = act("scene " + std::to_string(entry.build_index)); !f.empty()) return f;
        const auto frames = static_cast<uint64_t>(settings_.scene_seconds * settings_.fps);
        const uint64_t until = engine_.time().frame_count() + frames;
        const double start = engine_.time().time();
        // A scene that never offers a finger anything (a placeholder, a still screen) is left early, so the
        // play goes where there is play.
        const uint64_t idle_until = engine_.time().frame_count() + static_cast<uint64_t>(5 * settings_.fps);
        bool offered = false;
        while (engine_.time().frame_count() < until) {
            if (std::string f = act(next_action()); !f.empty()) return f;
            if (s.game_seconds + engine_.time().time() - start >= settings_.seconds) break;
            offered = offered || present<engine::Joystick>() || present<engine::TouchField>() ||
                      !visible_controls().empty();
            if (!offered && engine_.time().frame_count() >= idle_until) break;
        }
        return {};
    }

    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }
    double between(double a, double b) { return std::uniform_real_distribution<double>(a, b)(random_); }

    // The controls a finger could press now, by a name that finds them.
    std::vector<SceneObject*> visible_controls() {
        std::vector<SceneObject*> found;
        if (!ui_) return found;
        for (SceneObject* o : engine_.objects()) {
            if (o->destroyed() || !o->active_in_hierarchy()) continue;
            if (!o->get_component<engine::Button>() && !o->get_component<engine::HoldButton>() &&
                !o->get_component<engine::PointerEvents>())
                continue;
            std::string why;
            if (ui_->can_press(*o, why) && engine_.find_by_name_any(o->name()) == o) found.push_back(o);
        }
        return found;
    }

    template <class T>
    bool present() const {
        return engine_.find_object_of_type<T>() != nullptr;
    }

    std::string wait_line() { return "frames " + std::to_string(1 + pick(90)); }

    std::string next_action() {
        std::string why;
        // The game pausing or resuming (the pause button, the pause menu's) lets go of every held control
        // without its release.
        if (engine_.paused() != was_paused_) held_ = {};
        was_paused_ = engine_.paused();
        // A held control is let go of after a while (one that is gone is simply forgotten: an empty handle);
        // one whose name finds another object for now is let go of later.
        if (held_ && pick(3) == 0) {
            SceneObject* o = held_.get();
            if (engine_.find_by_name_any(o->name()) != o) return wait_line();
            held_ = {};
            return "up " + quoted(o->name());
        }
        switch (pick(10)) {
            case 0:
            case 1:
            case 2: {
                const std::vector<SceneObject*> controls = visible_controls();
                if (controls.empty()) return wait_line();
                return "tap " +
                       quoted(controls[static_cast<size_t>(pick(static_cast<int>(controls.size())))]->name());
            }
            case 3: {
                if (held_) return wait_line();
                const std::vector<SceneObject*> controls = visible_controls();
                if (controls.empty()) return wait_line();
                SceneObject* o = controls[static_cast<size_t>(pick(static_cast<int>(controls.size())))];
                held_ = engine::ObjectRef(o);
                return "down " + quoted(o->name());
            }
            case 4: {
                // The view is dragged only where a finger reaches it: an ad's screen may lie over it.
                SceneObject* field = ui_ ? ui_->drag_field() : nullptr;
                if (!field || !ui_->can_press(*field, why)) return wait_line();
                return "drag " + std::to_string(pick(1601) - 800) + " " + std::to_string(pick(801) - 400);
            }
            case 5: {
                engine::Joystick* stick = ui_ ? ui_->first_joystick() : nullptr;
                if (!stick) return wait_line();
                if (pick(4) == 0) return "stick 0 0";
                if (!ui_->can_press(stick->object(), why)) return wait_line();
                return "stick " + number(between(-1, 1)) + " " + number(between(-1, 1));
            }
            case 6: {
                const std::string_view axis = engine::k_input_axes[static_cast<size_t>(pick(2))];
                return "axis " + quoted(std::string(axis)) + " " + std::to_string(pick(3) - 1);
            }
            default:
                return wait_line();
        }
    }

    // Writes the command down, then plays it; the fault it met, or empty.
    std::string act(const std::string& line) {
        ++line_;
        record_ << line << "\n";
        record_.flush();
        engine::headless::ParseResult parsed = engine::headless::parse_scenario(line, record_name_);
        if (!parsed.ok()) return "the monkey wrote a line the game does not read: " + parsed.errors.front();
        for (engine::headless::Command& c : parsed.scenario.commands)
            c.line = line_;
        parsed.scenario.name = record_name_;
        refusals_.str({});
        dumps_.str({});
        try {
            if (runner_.run(parsed.scenario) != engine::headless::Outcome::passed)
                return "the game refused a command: " + refusals_.str();
        } catch (const std::exception& e) {
            return record_name_ + ":" + std::to_string(line_) + ": an exception escaped: " + e.what();
        }
        if (!logged_errors().empty()) {
            std::string f = record_name_ + ":" + std::to_string(line_) +
                            ": the engine logged an error: " + logged_errors().front();
            logged_errors().clear();
            return f;
        }
        for (const SceneObject* o : engine_.objects())
            if (!o->destroyed() && !finite(o->transform().position()))
                return record_name_ + ":" + std::to_string(line_) + ": \"" + o->name() +
                       "\" is at a position that is not a number";
        return {};
    }

    const Settings& settings_;
    Engine& engine_;
    std::ostringstream dumps_, refusals_;
    engine::headless::ScenarioRunner runner_;
    std::mt19937_64 random_;
    std::ofstream& record_;
    std::string record_name_;
    engine::UiInput* ui_;
    engine::ObjectRef held_;
    bool was_paused_ = false;
    int line_;
    const int first_line_ = line_;
};

std::string summary_line(const Summary& s) {
    std::ostringstream out;
    out << s.game_seconds << " " << s.start_rss_kb << " " << s.end_rss_kb << " " << s.commands << " "
        << s.scene_visits << " " << s.fault_line << " " << s.fault;
    return out.str();
}

bool parse_summary(const std::string& line, Summary& s) {
    std::istringstream in(line);
    if (!(in >> s.game_seconds >> s.start_rss_kb >> s.end_rss_kb >> s.commands >> s.scene_visits >>
          s.fault_line))
        return false;
    std::getline(in >> std::ws, s.fault);
    return true;
}

// The comment lines at the top of the scenario, before the first command.
constexpr int k_header_lines = 2;

// The play itself, in the child: writes its summary to `report` and exits.
int play(const Settings& settings, const fs::path& record_path, int report) {
    register_game_types();
    engine::log::set_quiet(true);
    engine::log::set_error_watcher(watch_error);
    engine::runtime::Options options;
    options.headless = true;
    options.seed = settings.seed;
    options.fps = settings.fps;
    options.data_dir = settings.data_dir;
    std::ofstream record(record_path, std::ios::trunc);
    record << "# The monkey's play with seed " << settings.seed
           << "; it replays with\n#   morvane --headless --seed " << settings.seed << " --fps "
           << settings.fps << (settings.data_dir.empty() ? "" : " --data " + settings.data_dir)
           << " --script " << record_path.string() << "\n";
    std::ostringstream refused;
    const std::unique_ptr<engine::runtime::HeadlessSession> session =
        engine::runtime::HeadlessSession::open(options, refused);
    Summary s;
    if (!session) {
        s.fault = "the game did not start: " + refused.str();
    } else {
        Monkey monkey(settings, session->engine(), record, record_path.string(), k_header_lines);
        s = monkey.play();
    }
    const std::string line = summary_line(s) + "\n";
    if (::write(report, line.data(), line.size()) != static_cast<ssize_t>(line.size())) return 3;
    return 0;
}

bool parse_double(std::string_view text, double& out) {
    const auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && p == text.data() + text.size() && std::isfinite(out) && out >= 0;
}

const char* k_usage =
    "usage: monkey [--seconds N] [--seed N] [--scene-seconds N] [--fps N] [--report-every N] [--out DIR]\n"
    "              [--data DIR] [--keep]\n"
    "  Plays every scene of the build list in turn with random input, headless, and reports the game\n"
    "  time played, the faults met and the memory held.\n"
    "  --seconds N        game seconds to play (default 600)\n"
    "  --seed N           seed of the monkey and of the game (default: from the clock)\n"
    "  --scene-seconds N  frame time in a scene before the next (default 60)\n"
    "  --report-every N   print the game time and memory every N game seconds (default: never)\n"
    "  --out DIR          where the scenario of the play is written (default: the temporary folder)\n"
    "  --data DIR         the folder holding scenes/ and assets/ (default: the source tree)\n"
    "  --keep             keep the scenario when the play met no fault (it is always kept after one)\n";

}  // namespace

int main(int argc, char** argv) {
    Settings s;
    s.seed =
        static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) % 1'000'000'007;
    s.out = fs::temp_directory_path();
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string_view a = args[i];
        const bool has_value = i + 1 < args.size();
        const std::string_view v = has_value ? args[i + 1] : std::string_view();
        bool ok = has_value;
        if (a == "--seconds" && has_value) {
            ok = parse_double(v, s.seconds);
        } else if (a == "--scene-seconds" && has_value) {
            ok = parse_double(v, s.scene_seconds) && s.scene_seconds > 0;
        } else if (a == "--report-every" && has_value) {
            ok = parse_double(v, s.report_every);
        } else if (a == "--seed" && has_value) {
            const auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), s.seed);
            ok = ec == std::errc() && p == v.data() + v.size();
        } else if (a == "--fps" && has_value) {
            const auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), s.fps);
            ok = ec == std::errc() && p == v.data() + v.size() && s.fps >= 1 && s.fps <= 1000;
        } else if (a == "--out" && has_value) {
            s.out = std::string(v);
        } else if (a == "--data" && has_value) {
            s.data_dir = std::string(v);
        } else if (a == "--keep") {
            s.keep = true;
            continue;
        } else {
            ok = false;
        }
        if (!ok) {
            std::cerr << k_usage;
            return a == "--help" ? 0 : 2;
        }
        ++i;
    }
    std::error_code ec;
    fs::create_directories(s.out, ec);
    if (ec) {
        std::cerr << "monkey: cannot make " << s.out.string() << ": " << ec.message() << "\n";
        return 2;
    }
    const fs::path record = s.out / ("monkey-" + std::to_string(s.seed) + ".scn");
    std::cout << "monkey: seed " << s.seed << ", " << s.seconds << " game seconds, playing into "
              << record.string() << std::endl;

    int report[2];
    if (pipe(report) != 0) return 3;
    const auto began = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child < 0) return 3;
    if (child == 0) {
        close(report[0]);
        const int code = play(s, record, report[1]);
        close(report[1]);
        // A normal exit, so the leak checker looks at what the play left behind.
        std::exit(code);
    }
    close(report[1]);
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = read(report[0], buffer, sizeof buffer)) != 0;) {
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) break;
        text.append(buffer, static_cast<size_t>(n));
    }
    close(report[0]);
    int status = 0;
    waitpid(child, &status, 0);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();

    const std::string replay = "morvane --headless --seed " + std::to_string(s.seed) + " --fps " +
                               std::to_string(s.fps) + (s.data_dir.empty() ? "" : " --data " + s.data_dir) +
                               " --script " + record.string();
    Summary summary;
    if (!(WIFEXITED(status) && WEXITSTATUS(status) == 0) || !parse_summary(text, summary)) {
        std::cout << "monkey: FAULT: the play died ("
                  << (WIFSIGNALED(status) ? "signal " + std::to_string(WTERMSIG(status))
                                          : "exit status " + std::to_string(WEXITSTATUS(status)))
                  << ", a crash or a sanitizer's report above); seed " << s.seed
                  << ", the play up to it is in " << record.string() << "\n  replay: " << replay << std::endl;
        return 1;
    }
    std::cout << "monkey: played " << summary.game_seconds << " game seconds in " << wall << " s over "
              << summary.scene_visits << " scene visits (" << summary.commands << " commands); RSS "
              << summary.start_rss_kb / 1024.0 << " MB at the start, " << summary.end_rss_kb / 1024.0
              << " MB at the end; " << (summary.fault.empty() ? "0 faults" : "1 fault") << std::endl;
    if (summary.fault.empty()) {
        if (!s.keep) fs::remove(record);
        return 0;
    }
    std::cout << "monkey: FAULT: " << summary.fault << "\n  seed " << s.seed << "; replay: " << replay
              << std::endl;
    return 1;
}
