// The game's entry point: reads the command line, registers the game's types and runs the game.
#include <iostream>
#include <string_view>
#include <vector>

#include "engine/headless/CommandLine.h"
#include "engine/headless/HeadlessGame.h"
#include "game/state/GameTypes.h"

int main(int argc, char** argv) {
    std::vector<std::string_view> args(argv + 1, argv + argc);
    const engine::headless::ParsedOptions parsed = engine::headless::parse_command_line(args);
    if (!parsed.error.empty()) {
        std::cerr << "error: " << parsed.error << "\n" << engine::headless::usage_text(argv[0]);
        return 2;
    }
    const engine::headless::Options& options = parsed.options;
    if (options.help) {
        std::cout << engine::headless::usage_text(argv[0]);
        return 0;
    }
    register_game_types();
    if (options.check_scenes) return engine::headless::check_scenes(options, std::cout, std::cerr);
    if (!options.headless)
        std::cerr << "The windowed game is not built yet: running headless instead (a state dump follows).\n";
    return engine::headless::run_headless(options, std::cout, std::cerr);
}
