// Frame pacing on made-up times: vsync that holds needs no sleep, vsync that is ignored and no vsync at all
// are slept out to the display's beat, a slow frame is not followed by a rush, and a window out of sight is
// drawn a few times a second.
#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/platform/FramePacer.h"

namespace engine::test {
namespace {

using platform::FramePacer;

// Frames of `work` seconds each, from `t`, each followed by the sleep the pacer asks for; the sleeps.
std::vector<double> run(FramePacer& pacer, double& t, int frames, double work, bool hidden = false) {
    std::vector<double> sleeps;
    for (int i = 0; i < frames; ++i) {
        const double start = t;
        t += work;
        const double sleep = pacer.sleep_after(start, t, hidden);
        sleeps.push_back(sleep);
        t += sleep;
    }
    return sleeps;
}

class FramePacing : public ::testing::Test {
  protected:
    FramePacing() { was_quiet_ = log::set_quiet(true); }
    ~FramePacing() override { log::set_quiet(was_quiet_); }
    double t = 1000;

  private:
    bool was_quiet_ = false;
};

TEST_F(FramePacing, TheDisplaysRateOrSixty) {
    const struct {
        double rate, period;
    } cases[] = {{60, 1 / 60.0}, {144, 1 / 144.0}, {0, 1 / 60.0}, {-1, 1 / 60.0}, {100000, 1 / 60.0}};
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(FramePacer(c.rate, false).period(), c.period) << c.rate;
}

TEST_F(FramePacing, VsyncThatHoldsTheSwapNeedsNoSleep) {
    FramePacer pacer(60, true);
    for (double sleep : run(pacer, t, 200, 1 / 60.0))
        EXPECT_EQ(sleep, 0);
    EXPECT_FALSE(pacer.capping());
    // A few quick frames (a swap that did not wait once) are not enough to give up on it.
    run(pacer, t, FramePacer::k_fast_frames - 1, 0.001);
    run(pacer, t, 1, 1 / 60.0);
    EXPECT_FALSE(pacer.capping());
}

TEST_F(FramePacing, IgnoredVsyncAndNoVsyncAreSleptOutToTheDisplaysBeat) {
    FramePacer ignored(60, true);
    const std::vector<double> sleeps = run(ignored, t, FramePacer::k_fast_frames + 60, 0.002);
    EXPECT_EQ(sleeps[FramePacer::k_fast_frames - 2], 0) << "still trusted";
    EXPECT_TRUE(ignored.capping());
    EXPECT_NEAR(sleeps.back(), 1 / 60.0 - 0.002, 1e-9);

    FramePacer none(60, false);
    const double from = t;
    run(none, t, 60, 0.004);
    EXPECT_NEAR(t - from, 1.0, 1e-9) << "60 frames a second from the first";
}

TEST_F(FramePacing, ASlowFrameIsNotFollowedByARush) {
    FramePacer pacer(60, false);
    run(pacer, t, 10, 0.004);
    run(pacer, t, 1, 0.1);  // a stall
    const std::vector<double> after = run(pacer, t, 3, 0.004);
    EXPECT_NEAR(after[0], 1 / 60.0 - 0.004, 1e-9) << "the beat starts again from the frame after the stall";
    // A frame a little over its time is made up by the next.
    const double from = t;
    run(pacer, t, 1, 0.020);
    run(pacer, t, 1, 0.004);
    EXPECT_NEAR(t - from, 2 / 60.0, 1e-9);
}

TEST_F(FramePacing, AWindowOutOfSightIsDrawnAFewTimesASecond) {
    FramePacer pacer(60, true);
    const double from = t;
    run(pacer, t, 10, 1 / 60.0, true);
    EXPECT_NEAR(t - from, 10 * FramePacer::k_hidden_period, 1e-9);
    EXPECT_EQ(run(pacer, t, 1, 1 / 60.0).back(), 0) << "back in sight, vsync holds it again";
}

}  // namespace
}  // namespace engine::test
