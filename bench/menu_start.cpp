// Start-up, warm: from process start to the first drawn menu frame. Two parts, each in a fresh process:
//   Launch      the game executable run with --help: exec, loading its libraries, static start-up, exit;
//   OpenToFirstFrame  in a child forked from this program before it touched SDL or GL: the windowed game
//               opened as ./play opens it (window, store, scene data, services, renderer with its font
//               atlas, the menu) and its first frame played and drawn (WindowedGame::frame).
// Their sum is the figure. Warm: the caches a second start finds (font atlas, navigation meshes, Mesa's
// shader cache) are filled by a first start that is not timed.
#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "engine/runtime/CommandLine.h"
#include "engine/runtime/WindowedGame.h"
#include "game/GameTypes.h"

namespace {

using Clock = std::chrono::steady_clock;

std::string store_path() {
    return "/tmp/morvane-start-bench-" + std::to_string(::getpid()) + ".db";
}

// Opens the game in this process and plays its first frame; the milliseconds it took, or -1.
double open_and_draw_first_frame(const std::string& store) {
    const Clock::time_point t0 = Clock::now();
    register_game_types();
    engine::runtime::Options options;
    options.store_path = store;
    std::ostringstream out, err;
    engine::runtime::WindowedGame game(options, out, err);
    if (game.open() != 0 || !game.frame()) return -1;

    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// Runs the opening in a child of its own and reads back its time.
double in_fresh_child(const std::string& store) {
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0) return -1;
    const pid_t child = fork();
    if (child == 0) {
        close(pipe_fds[0]);
        const double ms = open_and_draw_first_frame(store);
        const ssize_t n = ::write(pipe_fds[1], &ms, sizeof ms);
        _exit(n == static_cast<ssize_t>(sizeof ms) ? 0 : 1);
    }
    close(pipe_fds[1]);
    double ms = -1;
    if (::read(pipe_fds[0], &ms, sizeof ms) != static_cast<ssize_t>(sizeof ms)) ms = -1;
    close(pipe_fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return ms;
}

void Launch(benchmark::State& state) {
    const std::string command = std::string(MORVANE_BIN) + " --help > /dev/null";
    for (auto _ : state) {
        const Clock::time_point t0 = Clock::now();
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("the game does not run");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - t0).count());
    }
}
BENCHMARK(Launch)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

void OpenToFirstFrame(benchmark::State& state) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    const std::string store = store_path();
    if (in_fresh_child(store) < 0) {  // the cold start that fills the caches
        state.SkipWithError("the windowed game did not open (no GL here?)");
        return;
    }
    for (auto _ : state) {
        const double ms = in_fresh_child(store);
        if (ms < 0) {
            state.SkipWithError("the windowed game did not open");
            break;
        }
        state.SetIterationTime(ms / 1000);
    }
    for (const char* suffix : {"", "-wal", "-shm"})
        std::remove((store + suffix).c_str());
}
BENCHMARK(OpenToFirstFrame)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
