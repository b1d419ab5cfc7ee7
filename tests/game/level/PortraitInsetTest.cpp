// PortraitInset: the top edge comes down in portrait and goes back in landscape, however often the window
// turns; without a rect it says so once.
#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/UiInput.h"
#include "engine/ui/Widgets.h"
#include "game/level/PortraitInset.h"
#include "tests/game/GameTestWorld.h"

namespace {

// Checks PortraitInset on a small engine world: a window size goes in through the input service,
// frames run, and the rect's offsets or the log show the outcome. Logging is quiet during each
// test and put back afterwards, and the history starts empty, so only messages from the test
// itself are counted.
class PortraitInsetTest : public game_test::GameTestWorld, public ::testing::Test {
  protected:
    PortraitInsetTest() { engine::log::clear_history(); }
    ~PortraitInsetTest() override { engine::log::set_quiet(was_quiet_); }

    bool was_quiet_ = engine::log::set_quiet(true);
};

TEST_F(PortraitInsetTest, TheTopEdgeFollowsTheWindowsShape) {
    engine::SceneObject* group = engine.create_object("Top Bar");
    auto* rect = group->add_component<engine::UiRect>();
    rect->offset_min = {0, 0};
    rect->offset_max = {0, -10};
    group->add_component<PortraitInset>()->top = 45;
    // Portrait gives -10 - 45 = -55. Two portrait sizes in a row must stay at -55, not sink to
    // -100, and the square 800x800 keeps the landscape value.
    const struct {
        engine::Vec2 window;
        float top;
    } steps[] = {{{1280, 720}, -10},  {{720, 1280}, -55}, {{1080, 2400}, -55},
                 {{2400, 1080}, -10}, {{720, 1280}, -55}, {{800, 800}, -10}};
    for (const auto& s : steps) {
        services.input().set_screen_size(s.window);
        frames(1);
        EXPECT_FLOAT_EQ(rect->offset_max.y, s.top) << s.window.x << "x" << s.window.y;
        EXPECT_FLOAT_EQ(rect->offset_max.x, 0);
        EXPECT_FLOAT_EQ(rect->offset_min.y, 0) << "the bottom edge stays";
    }
}

TEST_F(PortraitInsetTest, WithoutARectItSaysSoOnce) {
    engine.create_object("Bare")->add_component<PortraitInset>();
    services.input().set_screen_size({720, 1280});
    // Three frames, so a message repeated each frame would be counted 3 times.
    frames(3);
    int said = 0;
    for (const std::string& line : engine::log::recent())
        if (line.find("PortraitInset") != std::string::npos) ++said;
    EXPECT_EQ(said, 1);
    EXPECT_TRUE(engine::log::contains("no UiRect on this object"));
}

}  // namespace
