// The windowed game's options on the command line: what they set, and the combinations refused.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "engine/runtime/CommandLine.h"

namespace engine::test {
namespace {

using runtime::parse_command_line;

runtime::ParsedOptions parse(std::vector<std::string_view> args) {
    return parse_command_line(args);
}

TEST(WindowedCommandLine, WindowOptionsAreRead) {
    const runtime::ParsedOptions p = parse({"--screenshot", "out.png", "--at", "2.5", "--platform", "iphone",
                                            "--width", "800", "--height", "480", "--scene", "Level 2"});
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
    EXPECT_EQ(parse({"--screenshot", "a.png", "--script", "s.scn"}).error, "")
        << "a scenario, then the picture";
    EXPECT_EQ(parse({"--headless", "--platform", "windows-editor"}).error, "");
}

TEST(WindowedCommandLine, BadValuesAndCombinationsSayWhy) {
    const struct {
        std::vector<std::string_view> args;
        const char* error;
    } cases[] = {
        {{"--screenshot"}, "--screenshot needs a value"},
        {{"--screenshot", "a.png", "--at", "-1"}, "--at takes a number of seconds 0 or more, got \"-1\""},
        {{"--screenshot", "a.png", "--at", "soon"}, "--at takes a number of seconds 0 or more, got \"soon\""},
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
}

}  // namespace
}  // namespace engine::test
