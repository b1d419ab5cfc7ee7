// Collider components: scene-data fields, world-space sizes, and joining the physics world on enable.
#include "engine/physics/Colliders.h"

#include <algorithm>
#include <cmath>

#include "engine/core/SceneObject.h"
#include "engine/physics/PhysicsWorld.h"

namespace engine {

namespace {

// Absolute values keep sizes positive on a mirrored object: a scale of (-2, 1, 1) measures like
// (2, 1, 1).
Vec3 abs_scale(const Component& c) {
    Vec3 s = c.transform().lossy_scale();
    return {std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)};
}

}  // namespace

// The scale keeps its sign here, unlike in the sizes, so mirroring an object moves an off-centre
// shape to the other side.
Vec3 Collider::world_center() const {
    const Transform& t = transform();
    return t.position() + t.rotation() * (t.lossy_scale() * center);
}

// With no world yet this does nothing; PhysicsWorld's constructor takes in colliders that are
// already enabled.
void Collider::on_enable() {
    if (PhysicsWorld* w = PhysicsWorld::find()) w->collider_enabled(*this);
}

void Collider::on_disable() {
    if (PhysicsWorld* w = PhysicsWorld::find()) w->collider_disabled(*this);
}

void Collider::shape_changed() {
    // A null entry_ means no world holds this collider. Otherwise its entry is only marked dirty,
    // so several changes before the next flush cost one rebuild.
    if (entry_)
        if (PhysicsWorld* w = PhysicsWorld::find()) w->collider_changed(*this);
}

void Collider::reflect(TypeBuilder<Collider>& t) {
    t.field("is_trigger", &Collider::is_trigger)
        .field("center", &Collider::center)
        .field("friction", &Collider::friction);
}

Vec3 BoxCollider::world_half_extents() const {
    return size * abs_scale(*this) * 0.5f;
}

void BoxCollider::reflect(TypeBuilder<BoxCollider>& t) {
    t.base<Collider>().field("size", &BoxCollider::size);
}

float SphereCollider::world_radius() const {
    Vec3 s = abs_scale(*this);
    return radius * std::max({s.x, s.y, s.z});
}

void SphereCollider::reflect(TypeBuilder<SphereCollider>& t) {
    t.base<Collider>().field("radius", &SphereCollider::radius);
}

// Scale along the capsule's own axis is left out, since it only affects the length.
float CapsuleCollider::world_radius() const {
    Vec3 s = abs_scale(*this);
    switch (axis()) {
        case 0:
            return radius * std::max(s.y, s.z);
        case 2:
            return radius * std::max(s.x, s.y);
        default:
            return radius * std::max(s.x, s.z);
    }
}

float CapsuleCollider::world_height() const {
    Vec3 s = abs_scale(*this);
    const float along = axis() == 0 ? s.x : axis() == 2 ? s.z : s.y;
    // With radius 0.5, height 2 and scale (3, 1, 1) along y, the radius becomes 1.5 and the height
    // max(2, 3) = 3, leaving no straight part.
    return std::max(height * along, 2.0f * world_radius());
}

void CapsuleCollider::reflect(TypeBuilder<CapsuleCollider>& t) {
    t.base<Collider>()
        .field("radius", &CapsuleCollider::radius)
        .field("height", &CapsuleCollider::height)
        .field("direction", &CapsuleCollider::direction);
}

// Make_shape indexes vertices unchecked and relies on this. An empty triangle list passes, so
// callers test for that themselves.
bool MeshCollider::valid() const {
    if (triangles.size() % 3 != 0) return false;
    const int n = static_cast<int>(vertices.size());
    return std::all_of(triangles.begin(), triangles.end(), [n](int i) { return i >= 0 && i < n; });
}

void MeshCollider::reflect(TypeBuilder<MeshCollider>& t) {
    t.base<Collider>()
        .field("vertices", &MeshCollider::vertices)
        .field("triangles", &MeshCollider::triangles);
}

}  // namespace engine
