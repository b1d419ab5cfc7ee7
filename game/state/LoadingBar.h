// The loading bars of the menu and the levels: a fixed 0.005 a frame, whatever the frame rate or the time
// scale, so that a full bar takes 200 frames.
#pragma once

#include "engine/core/Math.h"
#include "engine/ui/Widgets.h"

namespace loading_bar {

inline constexpr float k_step = 0.005f;

// One frame's step of `fill`, shown on `image` when there is one; true once the bar is full.
inline bool step(float& fill, engine::Image* image) {
    fill = engine::clamp01(fill + k_step);
    // Two hundred float steps of 0.005 end a hair below 1: count the last half step as full.
    if (fill >= 1 - k_step * 0.5f) fill = 1;
    if (image) image->set_fill_amount(fill);
    return fill >= 1;
}

}  // namespace loading_bar
