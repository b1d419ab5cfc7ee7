// Collider components: the shapes an object collides with (box, sphere, capsule, static triangle mesh),
// solid or trigger. Without a RigidBody on the same object a collider is static scenery; with one, the
// object's solid colliders together make the body's shape.
#pragma once

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/TypeRegistry.h"

namespace engine {

namespace physics {
struct BodyEntry;
}

enum class ColliderShape { none, box, sphere, capsule, mesh };

// The base of every collider. A plain Collider has no shape and collides with nothing.
class Collider : public Component {
  public:
    // A trigger pushes nothing: it reports colliders entering it through on_trigger_enter().
    bool is_trigger = false;
    // Offset of the shape from the object's origin, in the object's local (scaled) space.
    Vec3 center;
    // Surface friction; a contact uses the product of both sides' values (0 on either side: no friction).
    // A body made of several colliders takes the lowest of theirs.
    float friction = 0.5f;

    virtual ColliderShape shape() const { return ColliderShape::none; }
    // Sizes, centre and is_trigger are read as the collider joins the physics world (and when the
    // object's scale or layer changes); after changing them on a live collider, call this.
    void shape_changed();
    // The centre of the shape in world space: position + rotation * (world scale * center).
    Vec3 world_center() const;

    void on_enable() override;
    void on_disable() override;
    static void reflect(TypeBuilder<Collider>& t);

  private:
    friend struct physics::BodyEntry;
    friend class PhysicsWorld;
    physics::BodyEntry* entry_ = nullptr;  // set while the collider is in a physics world
};

// An axis-aligned box (in the object's space) of `size`, centred on `center`.
class BoxCollider : public Collider {
  public:
    Vec3 size = Vec3::one();

    ColliderShape shape() const override { return ColliderShape::box; }
    // Half the size, times the object's world scale (absolute values).
    Vec3 world_half_extents() const;
    static void reflect(TypeBuilder<BoxCollider>& t);
};

class SphereCollider : public Collider {
  public:
    float radius = 0.5f;

    ColliderShape shape() const override { return ColliderShape::sphere; }
    // A sphere stays a sphere: the radius grows with the largest axis of the world scale.
    float world_radius() const;
    static void reflect(TypeBuilder<SphereCollider>& t);
};

// A capsule along one of the object's axes: `height` is the whole length, caps included (never less than
// twice the radius).
class CapsuleCollider : public Collider {
  public:
    float radius = 0.5f;
    float height = 2.0f;
    int direction = 1;  // 0 = x, 1 = y, 2 = z

    ColliderShape shape() const override { return ColliderShape::capsule; }
    // The axis index, with anything out of range taken as y.
    int axis() const { return direction >= 0 && direction <= 2 ? direction : 1; }
    // Radius scaled by the larger of the two cross axes of the world scale.
    float world_radius() const;
    // Whole length scaled along the axis, at least twice world_radius().
    float world_height() const;
    static void reflect(TypeBuilder<CapsuleCollider>& t);
};

// A triangle mesh in the object's local space: `triangles` holds three vertex indices per triangle.
// Meant for static scenery; on a dynamic body it collides as the convex hull of its vertices.
class MeshCollider : public Collider {
  public:
    std::vector<Vec3> vertices;
    std::vector<int> triangles;

    ColliderShape shape() const override { return ColliderShape::mesh; }
    // True when `triangles` is a whole number of triangles and every index names a vertex.
    bool valid() const;
    static void reflect(TypeBuilder<MeshCollider>& t);
};

}  // namespace engine
