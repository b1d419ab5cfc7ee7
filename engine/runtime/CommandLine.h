// The executable's command line: what to run (windowed, headless, the scene check) and with what.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace engine::runtime {

struct Options {
    bool help = false;
    bool headless = false;
    bool check_scenes = false;
    std::string scene;       // --scene NAME|INDEX; empty: the first scene of the build list
    std::string scene_file;  // --scene-file PATH: any scene file instead of a build-list scene
    std::string script;      // --script FILE: a scenario to play
    std::string store_path;  // --store PATH; empty: the run's default store
    std::string data_dir;    // --data DIR: the folder holding scenes/ (and assets/)
    uint64_t seed = 1;       // --seed N
    int fps = 60;            // --fps N: frames per second of game time in headless runs
    double seconds = 10;     // --seconds S: how long a headless run without a script plays
    // The windowed game.
    std::string screenshot;  // --screenshot FILE: play, write a PNG of the last frame, exit
    double at = 1;           // --at S: game seconds played before the screenshot (without a script)
    std::string record;      // --record FILE: write the player's input as a scenario
    std::string platform;    // --platform NAME: android (default), iphone, windows-editor, other
    // The simulated ad networks: --ads-file FILE (a settings file), then every --ads "SETTING" in order.
    std::string ads_file;
    std::vector<std::string> ads;
    int width = 1280;  // --width N, --height N: the window's size
    int height = 720;
    bool fullscreen = false;  // --fullscreen: the whole screen (F11 or Alt+Enter switch while playing)
};

struct ParsedOptions {
    Options options;
    std::string error;  // empty when the command line was understood
};

// `args` are the arguments after the program name. Besides the words and numbers it checks the paths: a
// --data folder must hold the game's scenes, and every other path must lie in a folder that is there.
ParsedOptions parse_command_line(const std::vector<std::string_view>& args);
std::string usage_text(std::string_view program);

}  // namespace engine::runtime
