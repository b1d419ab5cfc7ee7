// The turn every creature makes towards its target: a spherical step by frame time × 9, yaw only.
#pragma once

#include "engine/core/Math.h"
#include "engine/core/Transform.h"

namespace creatures {

constexpr float k_turn_rate = 9;  // slerp factor per second of frame time

// Turns `t` towards `target` by the creature turn rule; pitch and roll end at 0 either way.
inline void turn_yaw_towards(engine::Transform& t, engine::Vec3 target, float dt) {
    const engine::Vec3 along = target - t.position();
    if (along.length_squared() > 1e-12f) {
        const engine::Quat look = engine::Quat::look_rotation(along);
        t.set_rotation(engine::slerp(t.rotation(), look, dt * k_turn_rate));
    }
    t.set_euler_angles({0, t.euler_angles().y, 0});
}

}  // namespace creatures
