/*
 * Turns the program's arguments into a set of options, or into the text of the first mistake
 * found. parse_command_line walks the arguments from left to right and fills the options as it
 * goes, so a repeated option keeps its last value. Numbers go through parse_whole, which accepts
 * the entire argument or refuses it. A bad argument ends the walk at once with the options half
 * filled, so a caller must look at the error before it uses them.
 */
#include "engine/headless/CommandLine.h"

#include <charconv>
#include <cmath>

namespace engine::headless {

namespace {

// True only when the whole text is one number that fits T. std::from_chars skips no blanks and
// takes no plus sign, so " 5" and "+5" are refused.
template <class T>
bool parse_whole(std::string_view text, T& out) {
    auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    // For "60x" the parse itself succeeds with 60, but p stops at the x and the second test
    // refuses it. `out` may have changed by then, so callers must give up on false.
    return ec == std::errc() && p == text.data() + text.size();
}

}  // namespace

ParsedOptions parse_command_line(const std::vector<std::string_view>& args) {
    ParsedOptions result;
    Options& o = result.options;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        // Options that take a value read the next argument.
        auto value = [&](std::string_view& out) {
            // A next argument starting with "--" is taken as another option, so "--scene --seed 3"
            // reports that --scene needs a value. A single dash passes, which lets "--seconds -5"
            // reach its own range message.
            if (i + 1 >= args.size() || args[i + 1].starts_with("--")) {
                result.error = std::string(arg) + " needs a value";
                return false;
            }
            out = args[++i];
            return true;
        };
        std::string_view v;
        if (arg == "--help" || arg == "-h") {
            o.help = true;
        } else if (arg == "--headless") {
            o.headless = true;
        } else if (arg == "--check-scenes") {
            o.check_scenes = true;
        } else if (arg == "--scene") {
            if (!value(v)) return result;
            o.scene = v;
        } else if (arg == "--scene-file") {
            if (!value(v)) return result;
            o.scene_file = v;
        } else if (arg == "--script") {
            if (!value(v)) return result;
            o.script = v;
        } else if (arg == "--store") {
            if (!value(v)) return result;
            o.store_path = v;
        } else if (arg == "--data") {
            if (!value(v)) return result;
            o.data_dir = v;
        } else if (arg == "--seed") {
            if (!value(v)) return result;
            if (!parse_whole(v, o.seed)) {
                result.error = "--seed takes a whole number 0 or more, got \"" + std::string(v) + "\"";
                return result;
            }
        } else if (arg == "--fps") {
            if (!value(v)) return result;
            if (!parse_whole(v, o.fps) || o.fps < 1 || o.fps > 1000) {
                result.error = "--fps takes a whole number from 1 to 1000, got \"" + std::string(v) + "\"";
                return result;
            }
        } else if (arg == "--seconds") {
            if (!value(v)) return result;
            // from_chars reads "inf" and "nan" into a floating-point type, and nan < 0 is false,
            // so isfinite has to turn both away.
            if (!parse_whole(v, o.seconds) || !std::isfinite(o.seconds) || o.seconds < 0) {
                result.error = "--seconds takes a number 0 or more, got \"" + std::string(v) + "\"";
                return result;
            }
        } else {
            result.error = "unknown option \"" + std::string(arg) + "\" (try --help)";
            return result;
        }
    }
    // Tested after the loop because the two options can come in either order.
    if (!o.scene.empty() && !o.scene_file.empty()) result.error = "--scene and --scene-file cannot be used together";
    return result;
}

std::string usage_text(std::string_view program) {
    std::string p(program);
    return "usage: " + p + " [options]\n"
           "\n"
           "  --headless            run without a window or sound\n"
           "  --scene NAME|INDEX    start in this scene of the build list (default: the first)\n"
           "  --scene-file PATH     start in any scene file instead\n"
           "  --script FILE         play a scenario (headless); exit 1 when it fails\n"
           "  --seconds S           without a script: play S game seconds, then print the state (default 10)\n"
           "  --store PATH          the progress store file (headless default: in memory, nothing kept)\n"
           "  --seed N              seed of the game's random numbers (default 1)\n"
           "  --fps N               frames per second of game time in headless runs (default 60)\n"
           "  --data DIR            the folder holding scenes/ (default: the source tree)\n"
           "  --check-scenes        validate the build list, every scene and every template, then exit\n"
           "  --help                this text\n";
}

}  // namespace engine::headless
