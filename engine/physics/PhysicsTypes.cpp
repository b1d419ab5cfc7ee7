// The physics module's component types in the registry.
#include "engine/physics/PhysicsTypes.h"

#include "engine/core/TypeRegistry.h"
#include "engine/physics/Colliders.h"
#include "engine/physics/RigidBody.h"

namespace engine {

void register_physics_types() {
    TypeRegistry& r = registry();
    if (r.find("Collider")) return;
    r.add<Collider>("Collider");  // first: the others inherit its fields
    r.add<BoxCollider>("BoxCollider");
    r.add<SphereCollider>("SphereCollider");
    r.add<CapsuleCollider>("CapsuleCollider");
    r.add<MeshCollider>("MeshCollider");
    r.add<RigidBody>("RigidBody");
}

}  // namespace engine
