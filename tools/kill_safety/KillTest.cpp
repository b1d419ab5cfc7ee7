// The kill test: the game puts progress into a store file, playing level 2 or granting rewards that change
// several keys as one, and dumps each committed state; the test kills it with SIGKILL at random moments,
// reopens the file and checks it is healthy and holds all that was reported.
//
// Each run first plays its writer to the end on a copy of the file, which gives every state the writer
// passes through (the reference); then it plays the same writer on the file itself and kills it. After a
// kill, every key must hold a value it has in a reference state at or after the last state reported, and
// the keys of a change written as one must all come from one state. Runs in a lane go on with the file the
// last kill left, the way a player's game starts again after being killed.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/store/ProgressStore.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using State = std::map<std::string, int32_t>;

constexpr double k_run_timeout_seconds = 300;

// ---- the reward writer: several keys as one change --------------------------------------------------------

// The keys a reward of coins changes together: the balance, the running total of rewards and their count.
const std::vector<std::string> k_reward_keys = {"Coins", "Reward", "RewardOnCoins"};
constexpr int k_reward_rounds = 40;

// A scenario granting coin rewards on top of `start`, each one change of three keys through the game's own
// `store` command, with a dump after each; written to `file`.
bool write_reward_scenario(const fs::path& file, const State& start) {
    const auto held = [&](const std::string& key) {
        const auto it = start.find(key);
        return it == start.end() ? int64_t{0} : int64_t{it->second};
    };
    std::ofstream out(file, std::ios::trunc);
    for (int round = 1; round <= k_reward_rounds; ++round)
        out << "store Coins " << held("Coins") + 50 * round << " Reward " << held("Reward") + 50 * round
            << " RewardOnCoins " << held("RewardOnCoins") + round << "\ndump\n";
    return static_cast<bool>(out);
}

// ---- one writer process -----------------------------------------------------------------------------------

struct Report {
    std::string line;  // as printed, to compare a killed run with its reference
    State store;
};

struct Played {
    std::vector<Report> reports;
    bool killed = false;
    bool finished = false;  // exited on its own with status 0
    std::string failure;    // why the run is not usable, if it is not
    double seconds = 0;
};

// When to kill: after `seconds`, or as soon as `after_reports` reports have arrived (then `seconds` later).
struct KillPlan {
    bool kill = false;
    int after_reports = -1;
    double seconds = 0;
};

bool parse_report(const std::string& line, Report& out) {
    const nlohmann::json j = nlohmann::json::parse(line, nullptr, false);
    if (!j.is_object() || !j.contains("store") || !j["store"].is_object()) return false;
    out.line = line;
    out.store.clear();
    for (const auto& [key, value] : j["store"].items()) {
        if (!value.is_number_integer()) return false;
        out.store[key] = value.get<int32_t>();
    }
    return true;
}

Played play(const std::vector<std::string>& argv, const KillPlan& plan, const fs::path& log) {
    Played result;
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) {
        result.failure = std::string("pipe: ") + std::strerror(errno);
        return result;
    }
    // Made before the fork: the child of a process with threads may not allocate.
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const auto start = Clock::now();
    const pid_t child = fork();
    if (child < 0) {
        result.failure = std::string("fork: ") + std::strerror(errno);
        return result;
    }
    if (child == 0) {
        dup2(out[1], STDOUT_FILENO);
        const int err = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (err >= 0) dup2(err, STDERR_FILENO);
        execvp(args[0], args.data());
        _exit(127);
    }
    close(out[1]);

    std::string pending;
    bool kill_sent = false;
    std::optional<Clock::time_point> kill_at;
    if (plan.kill && plan.after_reports <= 0)
        kill_at =
            start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(plan.seconds));
    const auto take_lines = [&] {
        for (size_t newline; (newline = pending.find('\n')) != std::string::npos;) {
            Report r;
            if (parse_report(pending.substr(0, newline), r)) result.reports.push_back(std::move(r));
            pending.erase(0, newline + 1);
        }
    };
    for (;;) {
        const auto now = Clock::now();
        if (!kill_sent && kill_at && now >= *kill_at) {
            kill(child, SIGKILL);
            kill_sent = true;
        }
        if (now - start > std::chrono::duration<double>(k_run_timeout_seconds)) {
            kill(child, SIGKILL);
            result.failure = "did not finish in " + std::to_string(k_run_timeout_seconds) + " s";
            kill_sent = true;
        }
        int wait_ms = 1000;
        if (!kill_sent && kill_at)
            wait_ms = static_cast<int>(std::clamp<int64_t>(
                std::chrono::duration_cast<std::chrono::milliseconds>(*kill_at - now).count(), 0, 1000));
        pollfd p{out[0], POLLIN, 0};
        const int ready = poll(&p, 1, wait_ms);
        if (ready < 0 && errno != EINTR) break;
        if (ready <= 0) continue;
        char buffer[65536];
        const ssize_t n = read(out[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;  // the writer is gone and everything it wrote has been read
        pending.append(buffer, static_cast<size_t>(n));
        take_lines();
        if (!kill_sent && !kill_at && plan.kill &&
            static_cast<int>(result.reports.size()) >= plan.after_reports)
            kill_at = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                         std::chrono::duration<double>(plan.seconds));
    }
    close(out[0]);
    int status = 0;
    waitpid(child, &status, 0);
    result.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    result.killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    result.finished = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (result.failure.empty() && !result.killed && !result.finished)
        result.failure = "exited with status " + std::to_string(status) + " (see " + log.string() + ")";
    return result;
}

// ---- the store file ---------------------------------------------------------------------------------------

// "ok", or what SQLite's full integrity check found.
std::string integrity(const fs::path& file) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        const std::string why = db ? sqlite3_errmsg(db) : "out of memory";
        sqlite3_close(db);
        return "cannot open it: " + why;
    }
    std::string found;
    char* message = nullptr;
    const int rc = sqlite3_exec(
        db, "PRAGMA integrity_check",
        [](void* out, int, char** values, char**) {
            auto& text = *static_cast<std::string*>(out);
            if (!text.empty()) text += "; ";
            text += values[0] != nullptr ? values[0] : "";
            return 0;
        },
        &found, &message);
    if (rc != SQLITE_OK) found = message != nullptr ? message : sqlite3_errmsg(db);
    sqlite3_free(message);
    sqlite3_close(db);
    return found;
}

// The file as the game's next start sees it: the state, or nothing with the store's refusal in `error`.
std::optional<State> reopen(const fs::path& file, std::string& error) {
    engine::StoreOpenResult opened = engine::open_sqlite_store(file.string());
    if (!opened.store) {
        error = opened.error;
        return std::nullopt;
    }
    return opened.store->all();
}

void copy_store(const fs::path& from, const fs::path& to) {
    for (const char* suffix : {"", "-wal", "-shm"}) {
        std::error_code ignored;
        fs::remove(to.string() + suffix, ignored);
        if (fs::exists(from.string() + suffix)) fs::copy_file(from.string() + suffix, to.string() + suffix);
    }
}

std::optional<int32_t> value_of(const State& s, const std::string& key) {
    const auto it = s.find(key);
    return it == s.end() ? std::nullopt : std::optional<int32_t>(it->second);
}

std::string shown(std::optional<int32_t> v) {
    return v ? std::to_string(*v) : "absent";
}

// ---- the test ---------------------------------------------------------------------------------------------

struct Settings {
    int runs = 1000;
    int jobs = 4;
    uint64_t seed = 0;
    std::string morvane = KILLTEST_MORVANE;
    std::string scenario = KILLTEST_SCENARIO;
    // Words that start a program of this build: empty here, the emulator's command line when the build is
    // for another processor (a program started from an emulated one is not emulated by itself).
    std::vector<std::string> emulator;
    fs::path work;
    bool keep = false;
};

std::vector<std::string> words(std::string_view text) {
    std::vector<std::string> out;
    std::istringstream in{std::string(text)};
    for (std::string word; in >> word;)
        out.push_back(word);
    return out;
}

std::vector<std::string> command(const Settings& s, std::vector<std::string> program) {
    std::vector<std::string> argv = s.emulator;
    argv.insert(argv.end(), program.begin(), program.end());
    return argv;
}

// What the game plays on the store file: a scenario, or one made for the state the file starts in (empty:
// none could be written).
struct Workload {
    const char* name;
    std::string (*script)(const Settings&, const fs::path& folder, const State& start);
    std::vector<std::string> group;  // keys written as one change
};

std::string play_script(const Settings& s, const fs::path&, const State&) {
    return s.scenario;
}

std::string reward_script(const Settings&, const fs::path& folder, const State& start) {
    const fs::path file = folder / "rewards.scn";
    return write_reward_scenario(file, start) ? file.string() : std::string();
}

std::vector<std::string> game_argv(const Settings& s, const fs::path& file, const std::string& script) {
    return command(s, {s.morvane, "--headless", "--store", file.string(), "--script", script});
}

const Workload k_workloads[] = {
    {"play", play_script, {}},
    {"rewards", reward_script, k_reward_keys},
};

struct Figures {
    int runs = 0, kills = 0, completed = 0, corrupt = 0, lost = 0, torn = 0, mismatched = 0, failed = 0;
    double kill_seconds = 0;
};

class Lane {
  public:
    Lane(const Settings& settings, int index, std::mutex& print_lock)
        : settings_(settings),
          folder_(settings.work / ("lane" + std::to_string(index))),
          random_(settings.seed * 1000003u + static_cast<uint64_t>(index)),
          print_lock_(print_lock) {
        fs::create_directories(folder_);
    }

    // One run; false when the lane cannot go on.
    bool run(Figures& figures) {
        const Workload& w = k_workloads[std::uniform_int_distribution<int>(0, 3)(random_) == 0 ? 1 : 0];
        const fs::path file = folder_ / "progress.db";
        const fs::path copy = folder_ / "reference.db";
        ++figures.runs;

        const std::string script = w.script(settings_, folder_, start_.value_or(State{}));
        if (script.empty()) {
            fail(figures, w, "cannot write its scenario in " + folder_.string());
            return false;
        }
        copy_store(file, copy);
        const Played reference = play(game_argv(settings_, copy, script), {}, folder_ / "reference.log");
        if (!reference.failure.empty() || !reference.finished) {
            fail(figures, w, "the reference run failed: " + reference.failure);
            return false;
        }
        // Kill anywhere in the run's length, or right after one of its reports, when it is busy again.
        KillPlan plan;
        plan.kill = true;
        if (reference.reports.empty() || std::bernoulli_distribution(0.5)(random_)) {
            plan.seconds = std::uniform_real_distribution<double>(0, reference.seconds)(random_);
        } else {
            plan.after_reports = std::uniform_int_distribution<int>(
                0, static_cast<int>(reference.reports.size()) - 1)(random_);
            plan.seconds = std::uniform_real_distribution<double>(0, 0.003)(random_);
        }
        const Played killed = play(game_argv(settings_, file, script), plan, folder_ / "killed.log");
        if (!killed.failure.empty()) {
            fail(figures, w, killed.failure);
            return false;
        }
        if (killed.killed) {
            ++figures.kills;
            figures.kill_seconds += killed.seconds;
        } else {
            ++figures.completed;
        }
        return check(figures, w, reference, killed, file);
    }

  private:
    bool check(Figures& figures, const Workload& w, const Played& reference, const Played& killed,
               const fs::path& file) {
        for (size_t i = 0; i < killed.reports.size(); ++i) {
            if (i >= reference.reports.size() || killed.reports[i].line != reference.reports[i].line) {
                ++figures.mismatched;
                say(w, "report " + std::to_string(i + 1) + " differs from the reference run's");
                return false;
            }
        }
        std::vector<State> states{start_.value_or(State{})};
        for (const Report& r : reference.reports)
            states.push_back(r.store);
        // Report i is states[i + 1], so once `reported` reports are in, states[reported] on are allowed. A
        // run that finished has reported them all: only its last state is.
        const size_t reported = killed.reports.size();

        std::string error;
        if (fs::exists(file)) {
            if (const std::string found = integrity(file); found != "ok") {
                ++figures.corrupt;
                say(w, "integrity check: " + found);
                return false;
            }
        }
        const std::optional<State> stored = reopen(file, error);
        if (!stored) {
            ++figures.corrupt;
            say(w, "the store refuses the file: " + error);
            return false;
        }
        std::vector<std::string> keys;
        for (const State& s : states)
            for (const auto& [key, value] : s)
                keys.push_back(key);
        for (const auto& [key, value] : *stored)
            keys.push_back(key);
        std::sort(keys.begin(), keys.end());
        keys.erase(std::unique(keys.begin(), keys.end()), keys.end());

        bool lost = false, corrupt = false;
        for (const std::string& key : keys) {
            const std::optional<int32_t> v = value_of(*stored, key);
            bool allowed = false, older = false;
            for (size_t m = 0; m < states.size(); ++m) {
                if (value_of(states[m], key) != v) continue;
                (m >= reported ? allowed : older) = true;
            }
            if (allowed) continue;
            (older ? lost : corrupt) = true;
            say(w, "\"" + key + "\" holds " + shown(v) + ", " +
                       (older ? "older than reported: " : "a value it never had: ") +
                       shown(value_of(states[std::min(reported, states.size() - 1)], key)) + " was reported");
        }
        if (!w.group.empty()) {
            bool whole = false;
            for (size_t m = reported; m < states.size() && !whole; ++m) {
                whole = std::all_of(w.group.begin(), w.group.end(), [&](const std::string& key) {
                    return value_of(*stored, key) == value_of(states[m], key);
                });
            }
            if (!whole) {
                ++figures.torn;
                say(w, "the keys written as one change are not from one change");
            }
        }
        figures.lost += lost ? 1 : 0;
        figures.corrupt += corrupt ? 1 : 0;
        start_ = stored;
        return true;
    }

    void fail(Figures& figures, const Workload& w, const std::string& why) {
        ++figures.failed;
        say(w, why);
    }

    void say(const Workload& w, const std::string& what) {
        const std::lock_guard lock(print_lock_);
        std::cerr << folder_.filename().string() << " (" << w.name << "): " << what << "\n";
    }

    const Settings& settings_;
    fs::path folder_;
    std::mt19937_64 random_;
    std::mutex& print_lock_;
    std::optional<State> start_;  // what the file held before this run; nothing yet: no file
};

bool parse_int(std::string_view text, int& out) {
    const auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && p == text.data() + text.size();
}

const char* k_usage =
    "usage: killtest [--runs N] [--jobs N] [--seed N] [--morvane PATH] [--scenario FILE] [--work DIR] "
    "[--keep]\n"
    "  Kills writers of a progress store at random moments and checks the file after each kill.\n"
    "  --runs N       kills to try (default 1000), spread over --jobs lanes (default 4), each with its file\n"
    "  --seed N       seed of the kill moments and workloads (default: from the clock)\n"
    "  --morvane PATH the game to run; --scenario FILE its play (default: the build's and the tree's)\n"
    "  --work DIR     where the store files go (default: a new temporary folder, removed unless --keep\n"
    "                 or a check failed)\n";

}  // namespace

int main(int argc, char** argv) {
    Settings s;
    s.emulator = words(KILLTEST_EMULATOR);
    s.seed = static_cast<uint64_t>(Clock::now().time_since_epoch().count());
    std::vector<std::string_view> args(argv + 1, argv + argc);
    bool seeded = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string_view a = args[i];
        const bool has_value = i + 1 < args.size();
        int number = 0;
        if (a == "--runs" && has_value && parse_int(args[i + 1], number) && number > 0) {
            s.runs = number;
        } else if (a == "--jobs" && has_value && parse_int(args[i + 1], number) && number > 0) {
            s.jobs = number;
        } else if (a == "--seed" && has_value && parse_int(args[i + 1], number) && number >= 0) {
            s.seed = static_cast<uint64_t>(number);
            seeded = true;
        } else if (a == "--morvane" && has_value) {
            s.morvane = args[i + 1];
        } else if (a == "--scenario" && has_value) {
            s.scenario = args[i + 1];
        } else if (a == "--work" && has_value) {
            s.work = args[i + 1];
        } else if (a == "--keep") {
            s.keep = true;
            continue;
        } else {
            std::cerr << k_usage;
            return a == "--help" ? 0 : 2;
        }
        ++i;
    }
    if (!seeded) s.seed %= 1000000;
    const bool temporary = s.work.empty();
    if (temporary) {
        std::string pattern = (fs::temp_directory_path() / "killtest-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            std::cerr << "error: cannot make a work folder: " << std::strerror(errno) << "\n";
            return 1;
        }
        s.work = pattern;
    }
    s.jobs = std::min(s.jobs, s.runs);

    std::cout << "kill test: " << s.runs << " runs in " << s.jobs << " lanes, seed " << s.seed
              << ", files in " << s.work.string() << std::endl;
    std::mutex print_lock;
    std::atomic<int> next{0};
    std::vector<Figures> figures(static_cast<size_t>(s.jobs));
    std::vector<std::thread> lanes;
    const auto start = Clock::now();
    for (int j = 0; j < s.jobs; ++j) {
        lanes.emplace_back([&, j] {
            Lane lane(s, j, print_lock);
            while (next.fetch_add(1) < s.runs)
                if (!lane.run(figures[static_cast<size_t>(j)])) break;
        });
    }
    for (std::thread& t : lanes)
        t.join();
    Figures total;
    for (const Figures& f : figures) {
        total.runs += f.runs;
        total.kills += f.kills;
        total.completed += f.completed;
        total.corrupt += f.corrupt;
        total.lost += f.lost;
        total.torn += f.torn;
        total.mismatched += f.mismatched;
        total.failed += f.failed;
        total.kill_seconds += f.kill_seconds;
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::printf(
        "runs %d, kills %d, completed before the kill %d, corrupt %d, lost %d, torn %d, "
        "unlike their reference %d, failed %d (%.1f s; a kill came %.3f s into a run on average)\n",
        total.runs, total.kills, total.completed, total.corrupt, total.lost, total.torn, total.mismatched,
        total.failed, seconds, total.kills > 0 ? total.kill_seconds / total.kills : 0.0);
    const bool good = total.kills > 0 && total.corrupt == 0 && total.lost == 0 && total.torn == 0 &&
                      total.mismatched == 0 && total.failed == 0;
    if (temporary && good && !s.keep) {
        std::error_code ignored;
        fs::remove_all(s.work, ignored);
    } else if (!good) {
        std::cout << "the files are kept in " << s.work.string() << "\n";
    }
    return good ? 0 : 1;
}
