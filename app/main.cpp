// The game's entry point: reads the command line, registers the game's types and runs the game: in the
// window (the default), headless, or the scene check.
#include <iostream>
#include <string_view>
#include <vector>

#include "engine/platform/PlatformSettings.h"
#include "engine/runtime/CommandLine.h"
#include "engine/runtime/HeadlessGame.h"
#include "engine/runtime/WindowedGame.h"
#include "game/GameTypes.h"

int main(int argc, char** argv) {
    std::vector<std::string_view> args(argv + 1, argv + argc);
    const engine::runtime::ParsedOptions parsed = engine::runtime::parse_command_line(args);
    if (!parsed.error.empty()) {
        // The error alone: the whole usage, controls and all, would scroll it out of sight.
        std::cerr << "error: " << parsed.error << "\n" << argv[0] << " --help lists the options\n";
        return 2;
    }
    const engine::runtime::Options& options = parsed.options;
    if (options.help) {
        std::cout << engine::runtime::usage_text(argv[0]);
        return 0;
    }
    if (!options.platform.empty()) {
        engine::platform::RunningPlatform platform = engine::platform::RunningPlatform::android;
        engine::platform::parse_platform(options.platform, platform);  // checked by the command line
        engine::platform::set_running_platform(platform);
    }
    register_game_types();
    if (options.check_scenes) return engine::runtime::check_scenes(options, std::cout, std::cerr);
    if (options.headless) return engine::runtime::run_headless(options, std::cout, std::cerr);
    return engine::runtime::run_windowed(options, std::cout, std::cerr);
}
