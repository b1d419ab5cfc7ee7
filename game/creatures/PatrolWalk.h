// The walk both patrol walkers share: face the point (pitch included) and step along the walker's own forward
// axis; a point counts as reached below half a unit.
#pragma once

#include "engine/core/Math.h"
#include "engine/core/Transform.h"

namespace patrol {

constexpr float k_reach = 0.5f;

// One frame's step towards `target`; true when the walker is then within reach of it.
inline bool step_towards(engine::Transform& t, engine::Vec3 target, float speed, float dt) {
    t.look_at(target);
    t.translate({0, 0, speed * dt});
    return engine::distance(t.position(), target) < k_reach;
}

}  // namespace patrol
