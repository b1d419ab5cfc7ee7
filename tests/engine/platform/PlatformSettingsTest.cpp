// The platform settings the game reads: defaults, names, and that they work without any window.
#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/platform/PlatformSettings.h"

namespace engine::test {
namespace {

using namespace engine::platform;

// Exercises platform settings that live behind free functions and so outlast any single test. The
// fixture resets them both before and after each test, so no test sees what another has set, and
// keeps the log quiet meanwhile.
class PlatformSettings : public ::testing::Test {
  protected:
    PlatformSettings() : was_quiet_(log::set_quiet(true)) { reset_settings(); }
    ~PlatformSettings() override {
        reset_settings();
        log::set_quiet(was_quiet_);
    }

  private:
    bool was_quiet_;
};

// These are the values the constructor's reset_settings() leaves.
TEST_F(PlatformSettings, DesktopActsAsAnAndroidPhoneOnlineThatMaySleep) {
    EXPECT_EQ(running_platform(), RunningPlatform::android);
    EXPECT_TRUE(internet_reachable());
    EXPECT_EQ(screen_sleep(), ScreenSleep::system_setting);
    EXPECT_FALSE(quit_requested());
}

TEST_F(PlatformSettings, PlatformNamesReadBackAndOthersAreRefused) {
    const struct {
        const char* name;
        RunningPlatform platform;
    } cases[] = {{"android", RunningPlatform::android},
                 {"iphone", RunningPlatform::iphone},
                 {"windows-editor", RunningPlatform::windows_editor},
                 {"other", RunningPlatform::other}};
    for (const auto& c : cases) {
        // Starting from other means a parse that reported success without writing would fail on
        // the first three rows.
        RunningPlatform p = RunningPlatform::other;
        ASSERT_TRUE(parse_platform(c.name, p)) << c.name;
        EXPECT_EQ(p, c.platform);
        EXPECT_STREQ(platform_name(p), c.name);
    }
    // Neither the default platform nor other, so a refused name that wrote either one would show.
    RunningPlatform untouched = RunningPlatform::iphone;
    // Names match whole and by case: "Android" differs in one capital, and "windows" is only the
    // start of "windows-editor".
    for (const char* bad : {"", "Android", "ios", "windows"}) {
        EXPECT_FALSE(parse_platform(bad, untouched)) << bad;
        EXPECT_EQ(untouched, RunningPlatform::iphone);
    }
}

TEST_F(PlatformSettings, SettingsHoldUntilReset) {
    set_running_platform(RunningPlatform::iphone);
    set_internet_reachable(false);
    set_screen_sleep_never();  // no window: nothing to tell SDL, still remembered
    quit();
    EXPECT_EQ(running_platform(), RunningPlatform::iphone);
    EXPECT_FALSE(internet_reachable());
    EXPECT_EQ(screen_sleep(), ScreenSleep::never);
    EXPECT_TRUE(quit_requested());
    // Checked ahead of the full reset, so the cleared flag is this call's doing and not
    // reset_settings()'s.
    clear_quit_request();
    EXPECT_FALSE(quit_requested());
    reset_settings();
    EXPECT_EQ(running_platform(), RunningPlatform::android);
    EXPECT_TRUE(internet_reachable());
}

}  // namespace
}  // namespace engine::test
