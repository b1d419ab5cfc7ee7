// The game's options on the command line: what they set, the values and combinations refused at once
// (numbers past a day of game time, paths in folders that are not there, a --data folder without the
// game's scenes), and what a run says about a scene or a data folder it cannot use.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Log.h"
#include "engine/runtime/CommandLine.h"
#include "engine/runtime/HeadlessGame.h"

namespace engine::test {
namespace {

namespace fs = std::filesystem;
using runtime::parse_command_line;

// The list starts at the first option, with no program name in front. It holds only views, so the
// text behind each argument must outlive the call.
runtime::ParsedOptions parse(std::vector<std::string_view> args) {
    return parse_command_line(args);
}

TEST(WindowedCommandLine, WindowOptionsAreRead) {
    // Each value is the argument after its option, so "Level 2" with its space arrives as one
    // value.
    const runtime::ParsedOptions p = parse({"--screenshot", "out.png", "--at", "2.5", "--platform", "iphone",
                                            "--width", "800", "--height", "480", "--scene", "Level 2"});
    // Stops the test here on a refusal, since the option values below mean something only when
    // parsing succeeded.
    ASSERT_EQ(p.error, "");
    EXPECT_FALSE(p.options.headless);
    EXPECT_EQ(p.options.screenshot, "out.png");
    EXPECT_DOUBLE_EQ(p.options.at, 2.5);
    EXPECT_EQ(p.options.platform, "iphone");
    EXPECT_EQ(p.options.width, 800);
    EXPECT_EQ(p.options.height, 480);

    const runtime::ParsedOptions defaults = parse({});
    EXPECT_DOUBLE_EQ(defaults.options.at, 1);
    EXPECT_EQ(defaults.options.width, 1280);
    EXPECT_EQ(defaults.options.height, 720);
    EXPECT_EQ(defaults.options.platform, "");

    EXPECT_EQ(parse({"--record", "run.scn"}).options.record, "run.scn");
    EXPECT_TRUE(parse({"--fullscreen"}).options.fullscreen);
    EXPECT_FALSE(defaults.options.fullscreen);
    // No --at is given here. The same pair with --at 2 is refused in the next test, so the default
    // of 1 second must not count as a given --at.
    EXPECT_EQ(parse({"--screenshot", "a.png", "--script", "s.scn"}).error, "")
        << "a scenario, then the picture";
    EXPECT_EQ(parse({"--headless", "--platform", "windows-editor"}).error, "");
}

TEST(WindowedCommandLine, BadValuesAndCombinationsSayWhy) {
    // Each row is compared with the whole message, so a change of wording in the parser has to be
    // made here too. The rows with a bad --at also give --screenshot, so that the value is what
    // gets refused and not the missing partner. "-1" must be read as the value of --at although it
    // starts with a dash, and 1e12 is a number but fails the range.
    const struct {
        std::vector<std::string_view> args;
        const char* error;
    } cases[] = {
        {{"--screenshot"}, "--screenshot needs a value"},
        {{"--screenshot", "a.png", "--at", "-1"},
         "--at takes a number of seconds from 0 to 86400 (a day), got \"-1\""},
        {{"--screenshot", "a.png", "--at", "soon"},
         "--at takes a number of seconds from 0 to 86400 (a day), got \"soon\""},
        {{"--screenshot", "a.png", "--at", "86401"},
         "--at takes a number of seconds from 0 to 86400 (a day), got \"86401\""},
        {{"--headless", "--seconds", "1e12"},
         "--seconds takes a number of seconds from 0 to 86400 (a day), got \"1e12\""},
        {{"--headless", "--seconds", "inf"},
         "--seconds takes a number of seconds from 0 to 86400 (a day), got \"inf\""},
        {{"--platform", "ios"}, "--platform is android, iphone, windows-editor or other, got \"ios\""},
        {{"--width", "10"}, "--width takes a whole number of pixels from 64 to 16384, got \"10\""},
        {{"--height", "7.5"}, "--height takes a whole number of pixels from 64 to 16384, got \"7.5\""},
        {{"--headless", "--screenshot", "a.png"}, "--screenshot needs the window: leave out --headless"},
        {{"--headless", "--record", "r.scn"}, "--record records windowed play: leave out --headless"},
        {{"--headless", "--fullscreen"}, "--fullscreen needs the window: leave out --headless"},
        {{"--record", "r.scn", "--script", "s.scn"}, "--record cannot be used with --script or --screenshot"},
        {{"--record", "r.scn", "--screenshot", "a.png"},
         "--record cannot be used with --script or --screenshot"},
        {{"--at", "2"}, "--at goes with --screenshot"},
        {{"--screenshot", "a.png", "--script", "s.scn", "--at", "2"},
         "--at and --script cannot be used together (the scenario decides)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        EXPECT_EQ(parse(c.args).error, c.error);
    }
    // The upper limit is inclusive: 86400 passes here, while 86401 is refused in the table.
    EXPECT_EQ(parse({"--headless", "--seconds", "86400"}).error, "") << "a whole day is allowed";
}

// Gives each test a scratch folder with the process id in its name, so test processes running side
// by side do not delete each other's files.
class CommandLinePaths : public ::testing::Test {
  protected:
    CommandLinePaths() {
        dir = fs::temp_directory_path() / ("morvane-command-line-" + std::to_string(::getpid()));
        // An earlier process with the same id may have left its folder behind; removing one that
        // is not there is no error.
        fs::remove_all(dir);
        // Makes the scratch folder and "empty" in one call. The tests rely on "gone" never being
        // made.
        fs::create_directories(dir / "empty");
    }
    ~CommandLinePaths() override { fs::remove_all(dir); }
    fs::path dir;
};

TEST_F(CommandLinePaths, APathInAFolderThatIsNotThereIsRefusedNamingIt) {
    // Both strings need names of their own: the table below keeps only views of the path, which
    // would dangle if it were built from a temporary.
    const std::string gone = (dir / "gone").string();
    const std::string file = gone + "/file";
    const struct {
        std::vector<std::string_view> args;
        const char* option;
    } cases[] = {
        {{"--store", file}, "--store"},
        {{"--record", file}, "--record"},
        {{"--screenshot", file}, "--screenshot"},
        {{"--headless", "--script", file}, "--script"},
        {{"--headless", "--scene-file", file}, "--scene-file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.option);
        // Only the folder part is reported as missing: for --store with ".../gone/file" the
        // message quotes the full path first and then ".../gone".
        EXPECT_EQ(parse(c.args).error,
                  std::string(c.option) + " " + file + ": there is no folder \"" + gone + "\"");
    }
    EXPECT_FALSE(fs::exists(gone)) << "and nothing made it";
    const std::string here = (dir / "p.db").string();
    // The file p.db does not exist yet, and that is accepted because its folder does. "run.scn"
    // has no folder part to look for.
    EXPECT_EQ(parse({"--store", here, "--record", "run.scn"}).error, "") << "a folder that is there, or none";
}

TEST_F(CommandLinePaths, ADataFolderMustHoldTheScenes) {
    const std::string gone = (dir / "gone").string(), empty = (dir / "empty").string();
    EXPECT_EQ(parse({"--data", gone}).error, "--data \"" + gone + "\": there is no such folder");
    EXPECT_EQ(parse({"--data", empty}).error,
              "--data \"" + empty + "\": it holds no scenes/build.json (the game's data folder does)");
    EXPECT_EQ(parse({"--data", MORVANE_DATA_DIR}).error, "");

    // Scenes there but broken: the run's last word names the folder, so a mistyped --data is easy to see.
    fs::create_directories(dir / "broken" / "scenes" / "templates");
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the run reads it. The text is valid JSON, but its one scene has nothing except an
    // index.
    std::ofstream(dir / "broken" / "scenes" / "build.json") << R"({"scenes": [{"index": 0}]})";
    // The options are filled in by hand, without the parser, so the error has to come from the run
    // itself.
    runtime::Options o;
    o.headless = true;
    o.data_dir = (dir / "broken").string();
    std::ostringstream out, err;
    // The quiet setting outlives this test, so the former value is kept and put back. The check in
    // between is an EXPECT, which lets the test go on to that line even when it fails.
    const bool was_quiet = log::set_quiet(true);
    EXPECT_EQ(runtime::run_headless(o, out, err), 1);
    log::set_quiet(was_quiet);
    // Looks for the message inside the output, because the run may print other errors before it.
    EXPECT_NE(err.str().find("error: the scene data in --data \"" + o.data_dir + "\" has errors"),
              std::string::npos)
        << err.str();
}

TEST(CommandLineScenes, AnUnknownSceneIsToldTheScenesThereAre) {
    SceneManager scenes;
    // The indices leave a gap on purpose of the check below: "2" is an index in this list but
    // would be past the end as a position.
    scenes.set_build_list({{0, "Menu", "menu.json"}, {2, "Level 2", "level02.json"}});
    runtime::Options o;
    SceneEntry entry;
    std::ostringstream err;
    // One wanted scene is a name and the other a number; both fail with the same message, quoting
    // what was asked for.
    for (const char* wanted : {"Level 9", "7"}) {
        o.scene = wanted;
        // Empties the stream, since the comparison below expects the message of this pass alone.
        err.str({});
        EXPECT_FALSE(runtime::first_scene(o, scenes, entry, err));
        EXPECT_EQ(err.str(), std::string("error: no scene \"") + wanted +
                                 "\" in the build list, which has: 0 \"Menu\", 2 \"Level 2\"\n");
    }
    // A number is matched against the scene's own index, so "2" finds the second entry and fills
    // in its name.
    o.scene = "2";
    EXPECT_TRUE(runtime::first_scene(o, scenes, entry, err));
    EXPECT_EQ(entry.name, "Level 2");
}

}  // namespace
}  // namespace engine::test
