// The Bullet side of the physics world: what each scene object with colliders or a body owns in Bullet,
// and the world itself. Private to engine/physics (and its benchmark): game code never sees Bullet.
#pragma once

#include <btBulletDynamicsCommon.h>

#include <memory>
#include <vector>

#include "engine/core/Handle.h"
#include "engine/core/Math.h"
#include "engine/physics/PhysicsWorld.h"

namespace engine::physics {

inline btVector3 to_bt(Vec3 v) {
    return {v.x, v.y, v.z};
}
inline btQuaternion to_bt(Quat q) {
    return {q.x, q.y, q.z, q.w};
}
inline Vec3 from_bt(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}
inline Quat from_bt(const btQuaternion& q) {
    return {q.x(), q.y(), q.z(), q.w()};
}

// Collision object user data: the user pointer is the BodyEntry, the user index the part (-1 for the body,
// whose compound's child i is part child_parts[i]), user index 2 the flags below.
constexpr int k_flag_trigger = 1;

// One collider's share of the Bullet world: a child of the body's compound, or a collision object of its
// own (a static collider, or any trigger).
struct Part {
    Collider* collider = nullptr;
    btTransform local;                          // from the object's pose (scale baked in)
    std::unique_ptr<btCollisionObject> object;  // null for children of the body's compound
    bool trigger = false;
};

// Everything one scene object has in the physics world.
struct BodyEntry {
    SceneObject* object = nullptr;
    RigidBody* body = nullptr;         // the live RigidBody on the object, if any
    std::vector<Collider*> colliders;  // its live colliders, in the order they enabled
    size_t index = 0;                  // in WorldImpl::entries
    bool dirty = false;                // waits in WorldImpl::dirty for its Bullet side to be rebuilt

    // Bullet side, rebuilt whenever the lists above change (declared so that they die in a safe order).
    std::vector<std::unique_ptr<btTriangleMesh>> meshes;
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::unique_ptr<btCompoundShape> compound;
    std::unique_ptr<btRigidBody> rigid;
    std::vector<Part> parts;
    std::vector<int> child_parts;
    Vec3 com;                 // the body's centre of mass from the object's origin, object axes, scaled
    bool has_body = false;    // a RigidBody is in Bullet for this object
    bool is_dynamic = false;  // ... and it is not kinematic

    // The pose last read from, or written to, the transform: a difference is code moving the object.
    Vec3 last_position;
    Quat last_rotation;
    Vec3 last_scale;
    int last_layer = 0;

    bool dynamic() const { return is_dynamic; }
    Collider* part_collider(const btCollisionObject* o, int child) const;
};

// Keeps pairs that can never matter out of the narrow phase: parts of the same object, two things without
// a body, and layers set not to collide.
struct PairFilter : btOverlapFilterCallback {
    bool needBroadphaseCollision(btBroadphaseProxy* a, btBroadphaseProxy* b) const override;
};

// A collider pair in contact after a step, the lower address first.
struct Overlap {
    Collider* a;
    Collider* b;
    bool operator==(const Overlap&) const = default;
    bool operator<(const Overlap& o) const { return a != o.a ? a < o.a : b < o.b; }
};

struct PendingEnter {
    HandleId a, b;
};

struct WorldImpl {
    WorldImpl();
    ~WorldImpl();

    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    PairFilter filter;

    std::vector<std::unique_ptr<BodyEntry>> entries;
    std::vector<BodyEntry*> dirty;
    std::vector<Overlap> overlaps;  // after the last step, sorted
    std::vector<Overlap> current;   // scratch for the step being checked
    std::vector<PendingEnter> enters;
};

}  // namespace engine::physics
