// How long the windowed loop sleeps after each frame, so that no core spins drawing frames nobody sees.
//
// With vsync the swap itself holds the loop to the display. Without it, or where the driver takes the swap
// interval and ignores it (frames keep coming in well under the display's period), the pacer sleeps out
// the rest of each frame. A window out of sight is drawn a few times a second only. Plain arithmetic on the
// times it is given, so tests need no clock.
#pragma once

namespace engine::platform {

class FramePacer {
  public:
    static constexpr double k_default_rate = 60;    // frames a second where the display says nothing
    static constexpr double k_hidden_period = 0.1;  // seconds a frame while out of sight
    // Frames this much shorter than the period, this many in a row, show vsync is not holding the swap.
    static constexpr double k_fast_share = 0.5;
    static constexpr int k_fast_frames = 30;

    // `refresh_rate`: the display's, in Hz (0 or less: unknown); `vsync`: the swap interval took.
    FramePacer(double refresh_rate, bool vsync);

    // The display changed (a resize, full screen): its rate and the vsync state as they are now.
    void set_display(double refresh_rate, bool vsync);

    // A frame began at `start` and is done (swapped) at `now`, in seconds of a steady clock that does not
    // start at 0: the seconds to sleep before the next one.
    double sleep_after(double start, double now, bool hidden);

    bool capping() const { return !vsync_ || vsync_ignored_; }
    double period() const { return period_; }

  private:
    double period_ = 1 / k_default_rate;
    bool vsync_ = false;
    bool vsync_ignored_ = false;
    int fast_in_a_row_ = 0;
    double deadline_ = 0;  // when the frame being slept out should end; 0: no beat yet
};

}  // namespace engine::platform
