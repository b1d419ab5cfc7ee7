/*
 * Turns the argument list into an Options value or one error message. A single pass from left to
 * right reads each option with its value and checks its form and range on the spot, then
 * combinations of options are judged, and last the paths are looked up on disk. The first problem
 * ends the work, so Options may be half filled when the error is set, and callers must look at the
 * error first.
 */
#include "engine/runtime/CommandLine.h"

#include <charconv>
#include <cmath>
#include <filesystem>

#include "engine/ads/AdSettings.h"
#include "engine/platform/Controls.h"
#include "engine/platform/PlatformSettings.h"

namespace engine::runtime {

namespace {

namespace fs = std::filesystem;

// A day of game time: more is a typing mistake, and would keep the machine busy for hours.
constexpr double k_max_game_seconds = 86400;

// Succeeds only when the number takes up the entire text: "60x" stops at the x and fails, as do an
// empty text, a leading plus and a value too large for T. On "60x" the 60 has already been written
// to `out`, so a caller must not use it after false. With a double, "inf" and "nan" count as
// numbers, which is why those callers test isfinite as well.
template <class T>
bool parse_whole(std::string_view text, T& out) {
    auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && p == text.data() + text.size();
}

// Where a path of the command line would be read or written, that folder must be there: the game makes
// no folder but the player's own data folder, so a mistyped one fails now instead of after play.
std::string missing_folder(const char* option, const std::string& path) {
    // Empty means the option was not given, as the parser refuses an empty value.
    if (path.empty()) return {};
    const fs::path folder = fs::path(path).parent_path();
    std::error_code ec;
    // A bare file name such as "run.json" has no parent part and lies in the current folder, so it
    // passes. The error_code form keeps the file system from throwing; a folder that cannot be
    // examined is reported like a missing one.
    if (folder.empty() || fs::is_directory(folder, ec)) return {};
    return std::string(option) + " " + path + ": there is no folder \"" + folder.string() + "\"";
}

// Returns the first complaint, or an empty string when the paths are usable. The data folder is
// held to more than the others: it must exist itself and contain the build list, while for the
// paths in the table below only the parent folder is looked up, so a file that does not exist yet
// is accepted.
std::string check_paths(const Options& o) {
    if (!o.data_dir.empty()) {
        std::error_code ec;
        if (!fs::is_directory(o.data_dir, ec))
            return "--data \"" + o.data_dir + "\": there is no such folder";
        if (!fs::is_regular_file(fs::path(o.data_dir) / "scenes" / "build.json", ec))
            return "--data \"" + o.data_dir +
                   "\": it holds no scenes/build.json (the game's data folder does)";
    }
    // The rows refer to the strings inside `o` without copying them, so the table must not outlive
    // this call. Their order decides which message appears when several folders are missing.
    const struct {
        const char* option;
        const std::string& path;
    } paths[] = {{"--store", o.store_path},
                 {"--record", o.record},
                 {"--screenshot", o.screenshot},
                 {"--script", o.script},
                 {"--scene-file", o.scene_file}};
    for (const auto& p : paths)
        if (std::string e = missing_folder(p.option, p.path); !e.empty()) return e;
    return {};
}

}  // namespace

// Each early return hands back `result` with its error set. When an option is repeated the later
// value replaces the earlier one, except for --ads, whose values are collected in order.
ParsedOptions parse_command_line(const std::vector<std::string_view>& args) {
    ParsedOptions result;
    Options& o = result.options;
    // Needed because `at` has a default: "--at 1" leaves the same number as no --at at all, and
    // the combination checks below must tell the two apart.
    bool at_given = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        // Options that take a value read the next argument.
        auto value = [&](std::string_view& out) {
            // A following option is not swallowed as a value: "--scene --headless" reports that
            // --scene needs a value. A single dash is let through, so "--seconds -1" reaches the
            // range message, which explains more.
            if (i + 1 >= args.size() || args[i + 1].starts_with("--")) {
                result.error = std::string(arg) + " needs a value";
                return false;
            }
            // Moves the loop's own index, so the value is not read again as an option on the next
            // round.
            out = args[++i];
            // An empty value would quietly mean the default (for --store: progress kept in memory only).
            if (out.empty()) {
                result.error = std::string(arg) + " needs a value, not an empty string";
                return false;
            }
            return true;
        };
        std::string_view v;
        if (arg == "--help" || arg == "-h") {
            // Reading goes on after this, so a mistake later on the line is still reported as an
            // error.
            o.help = true;
        } else if (arg == "--headless") {
            o.headless = true;
        } else if (arg == "--fullscreen") {
            o.fullscreen = true;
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
            // The seed is unsigned, and from_chars takes no minus sign for such a type, so "-1" is
            // refused instead of wrapping round to a huge seed.
            if (!parse_whole(v, o.seed)) {
                result.error = "--seed takes a whole number 0 or more, got \"" + std::string(v) + "\"";
                return result;
            }
        } else if (arg == "--fps") {
            if (!value(v)) return result;
            // The lower limit also protects the headless run, which divides by this number to get
            // its frame time.
            if (!parse_whole(v, o.fps) || o.fps < 1 || o.fps > 1000) {
                result.error = "--fps takes a whole number from 1 to 1000, got \"" + std::string(v) + "\"";
                return result;
            }
        } else if (arg == "--seconds") {
            if (!value(v)) return result;
            // The isfinite test is what stops "nan": it compares false with both limits, so the
            // range tests alone would let it through.
            if (!parse_whole(v, o.seconds) || !std::isfinite(o.seconds) || o.seconds < 0 ||
                o.seconds > k_max_game_seconds) {
                result.error = "--seconds takes a number of seconds from 0 to 86400 (a day), got \"" +
                               std::string(v) + "\"";
                return result;
            }
        } else if (arg == "--screenshot") {
            if (!value(v)) return result;
            o.screenshot = v;
        } else if (arg == "--at") {
            if (!value(v)) return result;
            at_given = true;
            if (!parse_whole(v, o.at) || !std::isfinite(o.at) || o.at < 0 || o.at > k_max_game_seconds) {
                result.error =
                    "--at takes a number of seconds from 0 to 86400 (a day), got \"" + std::string(v) + "\"";
                return result;
            }
        } else if (arg == "--record") {
            if (!value(v)) return result;
            o.record = v;
        } else if (arg == "--platform") {
            if (!value(v)) return result;
            platform::RunningPlatform p;
            // Parsed only to find out whether the name is known; the text itself is what the
            // options keep.
            if (!platform::parse_platform(v, p)) {
                result.error =
                    "--platform is android, iphone, windows-editor or other, got \"" + std::string(v) + "\"";
                return result;
            }
            o.platform = v;
        } else if (arg == "--ads") {
            if (!value(v)) return result;
            // The setting is tried on a throwaway object so that a bad one fails here, before any
            // game exists. The text is stored and applied to the real settings later, by
            // configure_ads.
            ads::AdSettings scratch;
            std::string why;
            if (!ads::parse_ad_setting(v, scratch, why)) {
                result.error = "--ads \"" + std::string(v) + "\": " + why;
                return result;
            }
            o.ads.emplace_back(v);
        } else if (arg == "--ads-file") {
            if (!value(v)) return result;
            o.ads_file = v;
        } else if (arg == "--width" || arg == "--height") {
            if (!value(v)) return result;
            // Binds to the field that the option names, so width and height share one range check
            // and one message.
            int& size = arg == "--width" ? o.width : o.height;
            if (!parse_whole(v, size) || size < 64 || size > 16384) {
                result.error = std::string(arg) + " takes a whole number of pixels from 64 to 16384, got \"" +
                               std::string(v) + "\"";
                return result;
            }
        } else {
            // A plain word that no option has taken as its value ends up here too, since there are
            // no positional arguments.
            result.error = "unknown option \"" + std::string(arg) + "\" (try --help)";
            return result;
        }
    }
    // One chain, so a single message comes out even when several rules are broken. For example,
    // --at with --script but no --screenshot is told that --at goes with --screenshot; the
    // scenario message needs all three. The disk is looked at last, once the combination makes
    // sense, and an empty answer from check_paths is what marks success.
    if (!o.scene.empty() && !o.scene_file.empty())
        result.error = "--scene and --scene-file cannot be used together";
    else if (o.headless && !o.screenshot.empty())
        result.error = "--screenshot needs the window: leave out --headless";
    else if (o.headless && o.fullscreen)
        result.error = "--fullscreen needs the window: leave out --headless";
    else if (o.headless && !o.record.empty())
        result.error = "--record records windowed play: leave out --headless";
    else if (!o.record.empty() && (!o.script.empty() || !o.screenshot.empty()))
        result.error = "--record cannot be used with --script or --screenshot";
    else if (at_given && o.screenshot.empty())
        result.error = "--at goes with --screenshot";
    else if (at_given && !o.script.empty())
        result.error = "--at and --script cannot be used together (the scenario decides)";
    else
        result.error = check_paths(o);
    return result;
}

// The defaults and limits quoted in this text are plain words, not taken from Options or the
// parser, so a change there must be repeated here by hand. Neighbouring literals join into one
// string, which means a line ends only where "\n" is written. The key list at the end comes from
// the platform code.
std::string usage_text(std::string_view program) {
    std::string p(program);
    return "usage: " + p +
           " [options]\n"
           "\n"
           "  --headless            run without a window or sound (default: the window)\n"
           "  --scene NAME|INDEX    start in this scene of the build list (default: the first, the menu)\n"
           "  --scene-file PATH     start in any scene file instead\n"
           "  --script FILE         play a scenario; exit 1 when it fails (in the window: then play on)\n"
           "  --seconds S           headless, without a script: play S game seconds (at most a day), then\n"
           "                        print the state (default 10)\n"
           "  --store PATH          the progress store file (default: the player's own; headless: in "
           "memory)\n"
           "  --seed N              seed of the game's random numbers (default 1)\n"
           "  --fps N               frames per second of game time in headless runs, scenarios and "
           "screenshots\n"
           "                        (default 60)\n"
           "  --data DIR            the folder holding scenes/ (default: the source tree)\n"
           "  --screenshot FILE     play in the window, write its last frame as a PNG, then exit\n"
           "                        (SDL_VIDEODRIVER=offscreen needs no display)\n"
           "  --at S                game seconds played before the screenshot (default 1; with --script: its "
           "end)\n"
           "  --record FILE         write the windowed play as a scenario that replays it headless\n"
           "  --platform NAME       android (default), iphone, windows-editor or other\n"
           "  --ads \"SETTING\"       how the simulated ad networks behave, e.g. --ads \"fill 0\" --ads "
           "\"rewarded\n"
           "                        skip\"; repeatable, applied in order (the settings are listed in\n"
           "                        engine/ads/AdSettings.h). \"online 0\" takes the whole device offline.\n"
           "                        Without any: online, both networks fill after a short wait\n"
           "  --ads-file FILE       the same settings from a file, one a line, applied before any --ads\n"
           "  --width N, --height N the window's size (default 1280 x 720)\n"
           "  --fullscreen          play on the whole screen (F11 or Alt+Enter switch while playing)\n"
           "  --check-scenes        validate the build list, every scene and every template, then exit\n"
           "  --help                this text\n"
           "\n"
           "controls in the window (touches and the mouse work the on-screen controls too):\n" +
           platform::controls_text();
}

}  // namespace engine::runtime
