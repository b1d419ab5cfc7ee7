// The walk both patrol walkers share: face the point (pitch included) and step along the walker's own forward
// axis; a point counts as reached below half a unit.
#pragma once

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Log.h"
#include "engine/core/Math.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/WarnOnce.h"

namespace patrol {

constexpr float k_reach = 0.5f;

// One frame's step towards `target`; true when the walker is then within reach of it.
inline bool step_towards(engine::Transform& t, engine::Vec3 target, float speed, float dt) {
    t.look_at(target);
    t.translate({0, 0, speed * dt});
    return engine::distance(t.position(), target) < k_reach;
}

// The walker's point at `index`, or null when its list has none there: the walker then stands (said once).
inline engine::SceneObject* point_at(const engine::Component& walker,
                                     const std::vector<engine::ObjectRef>& points, int index,
                                     engine::WarnOnce& warned) {
    const size_t i = static_cast<size_t>(index);
    engine::SceneObject* point = index >= 0 && i < points.size() ? points[i].get() : nullptr;
    if (!point && warned.first())
        engine::log::warning("%s on \"%s\": patrolPoints has no point %d (%zu entries); it stands",
                             walker.type().name.c_str(), walker.object().name().c_str(), index,
                             points.size());
    return point;
}

}  // namespace patrol
