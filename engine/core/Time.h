// Frame and game time: the scaled frame delta, the time scale and the fixed physics step.
#pragma once

#include <cstdint>

namespace engine {

class Time {
  public:
    static constexpr float k_fixed_delta = 0.02f;

    // Scaled seconds of this frame; inside a physics step, the fixed step.
    float delta() const { return in_fixed_step_ ? k_fixed_delta : delta_; }
    float unscaled_delta() const { return unscaled_delta_; }
    float fixed_delta() const { return k_fixed_delta; }
    float scale() const { return scale_; }
    // Game seconds since the engine started (scaled).
    double time() const { return time_; }
    double unscaled_time() const { return unscaled_time_; }
    uint64_t frame_count() const { return frame_; }
    bool in_fixed_step() const { return in_fixed_step_; }

    // Negative scales are taken as 0.
    void set_scale(float scale) { scale_ = scale < 0 ? 0 : scale; }

  private:
    friend class Engine;
    float delta_ = 0;
    float unscaled_delta_ = 0;
    float scale_ = 1;
    double time_ = 0;
    double unscaled_time_ = 0;
    double fixed_accumulator_ = 0;
    uint64_t frame_ = 0;
    bool in_fixed_step_ = false;
};

}  // namespace engine
