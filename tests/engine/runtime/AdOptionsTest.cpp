// The simulated ad networks from the command line: --ads settings are checked as they are read, and a run
// applies the settings file first, then each --ads in order, with the platform's reachability following.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ads/AdSimulation.h"
#include "engine/core/Engine.h"
#include "engine/platform/PlatformSettings.h"
#include "engine/runtime/CommandLine.h"
#include "engine/runtime/EngineTypes.h"
#include "engine/runtime/HeadlessGame.h"
#include "engine/runtime/ServiceSet.h"

namespace engine::test {
namespace {

namespace fs = std::filesystem;
using runtime::parse_command_line;

// Each test gets a fresh fixture, so the types are registered before its Engine is built and the
// settings file is removed after it, even when an assertion ends the test early.
class AdOptions : public ::testing::Test {
  protected:
    AdOptions() { register_engine_types(); }
    ~AdOptions() override {
        std::error_code ignored;
        // The error_code overload keeps a failed removal from throwing out of a destructor; a test
        // that wrote no file has nothing to remove, which is not an error.
        fs::remove(file, ignored);
    }
    std::string settings_file(const std::string& text) {
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // the path is handed back.
        std::ofstream(file) << text;
        return file.string();
    }
    // The process id keeps test processes running side by side from overwriting each other's file.
    const fs::path file = fs::temp_directory_path() / ("morvane-ads-" + std::to_string(::getpid()) + ".txt");
};

TEST_F(AdOptions, SettingsAreCheckedWhenTheCommandLineIsRead) {
    const runtime::ParsedOptions p = parse_command_line(
        {"--headless", "--ads", "fill secondary 0", "--ads", "rewarded skip", "--ads-file", "a"});
    ASSERT_EQ(p.error, "");
    EXPECT_EQ(p.options.ads, (std::vector<std::string>{"fill secondary 0", "rewarded skip"}));
    EXPECT_EQ(p.options.ads_file, "a");
    // With no network named, the 2 is read as the rate itself and falls outside 0 to 1.
    EXPECT_EQ(parse_command_line({"--ads", "fill 2"}).error,
              "--ads \"fill 2\": fill: a fill rate is 0 to 1, got 2");
    EXPECT_EQ(parse_command_line({"--ads"}).error, "--ads needs a value");
}

TEST_F(AdOptions, TheFileComesFirstThenEachSettingAndTheDeviceFollowsOnline) {
    Engine engine;
    ServiceSet services(engine);
    runtime::Options o;
    // Latency without a network name sets both networks to 1.5, while the primary fill of 0.5 is
    // there to be overridden by the 0.25 below.
    o.ads_file = settings_file("# slow and patchy\nlatency 1.5\nfill primary 0.5\nonline 0\n");
    // The two online settings disagree, so ending offline shows that the last one wins.
    o.ads = {"fill primary 0.25", "online 1", "online 0"};
    std::ostringstream err;
    ASSERT_TRUE(runtime::configure_ads(o, services, err)) << err.str();
    const ads::AdSettings& s = services.ads().settings();
    EXPECT_FLOAT_EQ(s.primary.latency, 1.5f);
    EXPECT_FLOAT_EQ(s.secondary.latency, 1.5f);
    EXPECT_FLOAT_EQ(s.primary.fill, 0.25f);
    EXPECT_FALSE(s.online);
    EXPECT_FALSE(platform::internet_reachable());
}

TEST_F(AdOptions, ABadFileAppliesNothingAndSaysWhere) {
    Engine engine;
    ServiceSet services(engine);
    runtime::Options o;
    o.ads_file = settings_file("latency 1.5\nrewarded sometimes\n");
    std::ostringstream err;
    EXPECT_FALSE(runtime::configure_ads(o, services, err));
    EXPECT_EQ(err.str(),
              "error: " + o.ads_file + ": line 2: rewarded: expected rewarded complete|skip|nofill\n");
    EXPECT_FLOAT_EQ(services.ads().settings().primary.latency, ads::NetworkBehaviour{}.latency);

    o.ads_file = (fs::temp_directory_path() / "morvane-no-such-ads-file.txt").string();
    // The stream keeps the first message, which would break the exact comparison below.
    err.str({});
    EXPECT_FALSE(runtime::configure_ads(o, services, err));
    EXPECT_EQ(err.str(), "error: " + o.ads_file + ": cannot open the ad settings file\n");
}

}  // namespace
}  // namespace engine::test
