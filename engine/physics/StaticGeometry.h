// The world-space triangles of a scene's static colliders: what the navigation mesh is baked from.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

class Engine;
class Collider;
class SceneObject;

// Clears both lists, then fills them with the triangles of every active, enabled, solid (non-trigger)
// collider on an object active in the hierarchy, with no dynamic RigidBody on it (kinematic ones count
// as static), on a layer in `layer_mask`: boxes as 12 triangles, spheres and capsules as coarse meshes,
// mesh colliders as given, all scaled by the object's world scale as the physics shapes are. Three
// indices per triangle, wound so that cross(b - a, c - a) points out of the solid (a floor faces +y).
// Objects for which `leave_out` (when given) is true are passed over, with their colliders.
void collect_static_geometry(const Engine& engine, std::vector<Vec3>& vertices, std::vector<int>& indices,
                             uint32_t layer_mask = ~0u, bool (*leave_out)(const SceneObject&) = nullptr);

// The triangles of one collider in world space, appended to the lists (indices offset by what is there).
void append_collider_triangles(const Collider& collider, std::vector<Vec3>& vertices,
                               std::vector<int>& indices);

}  // namespace engine
