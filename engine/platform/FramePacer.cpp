// Frame pacing: the display's period, vsync that holds or does not, and the sleep that stands in for it.
#include "engine/platform/FramePacer.h"

#include <algorithm>

#include "engine/core/Log.h"

namespace engine::platform {

namespace {

// Rates outside this are a display reporting nonsense; the default serves better.
constexpr double k_lowest_rate = 24, k_highest_rate = 500;

}  // namespace

FramePacer::FramePacer(double refresh_rate, bool vsync) {
    set_display(refresh_rate, vsync);
}

void FramePacer::set_display(double refresh_rate, bool vsync) {
    const bool known = refresh_rate >= k_lowest_rate && refresh_rate <= k_highest_rate;
    period_ = 1 / (known ? refresh_rate : k_default_rate);
    if (vsync != vsync_) vsync_ignored_ = false;  // a new swap interval gets a fresh hearing
    vsync_ = vsync;
    fast_in_a_row_ = 0;
    deadline_ = 0;
}

double FramePacer::sleep_after(double start, double now, bool hidden) {
    const double took = std::max(0.0, now - start);
    if (vsync_ && !vsync_ignored_) {
        fast_in_a_row_ = took < period_ * k_fast_share ? fast_in_a_row_ + 1 : 0;
        if (fast_in_a_row_ >= k_fast_frames) {
            vsync_ignored_ = true;
            log::info("vsync does not hold the frames to the display here: sleeping to %.0f frames a second",
                      1 / period_);
        }
    }
    if (!hidden && !capping()) {
        deadline_ = 0;
        return 0;
    }
    // Frames end on a steady beat of deadlines, so a sleep that overruns a little is made up by the next
    // one; a loop that fell behind by more than a frame starts the beat again rather than racing to catch up.
    const double period = hidden ? k_hidden_period : period_;
    if (deadline_ == 0 || now - deadline_ > period) deadline_ = start;
    deadline_ += period;
    return std::max(0.0, deadline_ - now);
}

}  // namespace engine::platform
