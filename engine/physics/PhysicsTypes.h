// Registration of the physics module's component types.
#pragma once

namespace engine {
// Collider (base), BoxCollider, SphereCollider, CapsuleCollider, MeshCollider, RigidBody. Once per process.
void register_physics_types();
}  // namespace engine
