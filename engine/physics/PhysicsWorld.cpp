// The physics world on Bullet: building each object's Bullet side from its colliders and body, the fixed
// step with transform sync in and out, trigger entries from the step's contacts, and ray casts.
#include "engine/physics/PhysicsWorld.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "engine/core/Log.h"
#include "engine/physics/Colliders.h"
#include "engine/physics/RigidBody.h"
#include "engine/physics/detail/BulletWorld.h"

namespace engine {

using physics::BodyEntry;
using physics::from_bt;
using physics::Part;
using physics::to_bt;

namespace physics {

Collider* BodyEntry::part_collider(const btCollisionObject* o, int child) const {
    int part = o->getUserIndex();
    if (part < 0) {
        if (child_parts.empty()) return nullptr;
        part = child_parts[child >= 0 && static_cast<size_t>(child) < child_parts.size()
                               ? static_cast<size_t>(child)
                               : 0];
    }
    return parts[static_cast<size_t>(part)].collider;
}

namespace {

bool is_ancestor(const Transform* ancestor, const Transform* t) {
    for (const Transform* p = t->parent(); p; p = p->parent())
        if (p == ancestor) return true;
    return false;
}

}  // namespace

bool PairFilter::needBroadphaseCollision(btBroadphaseProxy* a, btBroadphaseProxy* b) const {
    if (!(a->m_collisionFilterGroup & b->m_collisionFilterMask) ||
        !(b->m_collisionFilterGroup & a->m_collisionFilterMask))
        return false;
    auto* oa = static_cast<const btCollisionObject*>(a->m_clientObject);
    auto* ob = static_cast<const btCollisionObject*>(b->m_clientObject);
    auto* ea = static_cast<const BodyEntry*>(oa->getUserPointer());
    auto* eb = static_cast<const BodyEntry*>(ob->getUserPointer());
    if (ea == eb) return false;
    // An object's own children (a carried sensor, a part of a model) never collide with it.
    const Transform& ta = ea->object->transform();
    const Transform& tb = eb->object->transform();
    if (is_ancestor(&ta, &tb) || is_ancestor(&tb, &ta)) return false;
    if (ea->is_dynamic || eb->is_dynamic) return true;
    // Kinematic bodies push nothing static: only trigger contacts between them are worth finding.
    const bool trigger = (oa->getUserIndex2() | ob->getUserIndex2()) & k_flag_trigger;
    return trigger && (ea->has_body || eb->has_body);
}

WorldImpl::WorldImpl() {
    broadphase.getOverlappingPairCache()->setOverlapFilterCallback(&filter);
    entries.reserve(256);
    dirty.reserve(256);
    overlaps.reserve(64);
    current.reserve(64);
    enters.reserve(64);
}

WorldImpl::~WorldImpl() = default;

}  // namespace physics

namespace {

int clamp_layer(int layer) {
    return layer >= 0 && layer < 32 ? layer : 0;
}

btTransform pose_of(Vec3 position, Quat rotation) {
    return btTransform(to_bt(rotation), to_bt(position));
}

// Damping such that velocity decays as exp(-drag * t), whatever the step.
float bullet_damping(float drag) {
    return drag > 0 ? 1.0f - std::exp(-drag) : 0.0f;
}

float collider_volume(const Collider& c) {
    switch (c.shape()) {
        case ColliderShape::box: {
            Vec3 h = static_cast<const BoxCollider&>(c).world_half_extents();
            return 8 * h.x * h.y * h.z;
        }
        case ColliderShape::sphere: {
            float r = static_cast<const SphereCollider&>(c).world_radius();
            return 4.18879f * r * r * r;
        }
        case ColliderShape::capsule: {
            const auto& cap = static_cast<const CapsuleCollider&>(c);
            float r = cap.world_radius();
            return k_pi * r * r * (cap.world_height() - 2 * r) + 4.18879f * r * r * r;
        }
        default:
            return 1;
    }
}

}  // namespace

// ---- building an object's Bullet side -------------------------------------------------------------

namespace {

// The shape of `c` at world scale `scale`, owned by `e`; null when it has none.
btCollisionShape* make_shape(BodyEntry& e, const Collider& c, Vec3 scale, bool in_dynamic_body) {
    std::unique_ptr<btCollisionShape> shape;
    switch (c.shape()) {
        case ColliderShape::none:
            return nullptr;
        case ColliderShape::box: {
            Vec3 h = static_cast<const BoxCollider&>(c).world_half_extents();
            h = {std::max(h.x, 1e-3f), std::max(h.y, 1e-3f), std::max(h.z, 1e-3f)};
            auto box = std::make_unique<btBoxShape>(to_bt(h));
            // Bullet keeps the margin inside the box: thin boxes need a thinner one.
            box->setMargin(std::min(0.04f, 0.5f * std::min({h.x, h.y, h.z})));
            shape = std::move(box);
            break;
        }
        case ColliderShape::sphere:
            shape = std::make_unique<btSphereShape>(
                std::max(static_cast<const SphereCollider&>(c).world_radius(), 1e-3f));
            break;
        case ColliderShape::capsule: {
            const auto& cap = static_cast<const CapsuleCollider&>(c);
            const float r = std::max(cap.world_radius(), 1e-3f);
            const float straight = std::max(cap.world_height() - 2 * r, 0.0f);
            if (cap.axis() == 0)
                shape = std::make_unique<btCapsuleShapeX>(r, straight);
            else if (cap.axis() == 2)
                shape = std::make_unique<btCapsuleShapeZ>(r, straight);
            else
                shape = std::make_unique<btCapsuleShape>(r, straight);
            break;
        }
        case ColliderShape::mesh: {
            const auto& mesh = static_cast<const MeshCollider&>(c);
            if (!mesh.valid() || mesh.triangles.empty()) {
                log::warning(
                    "MeshCollider on \"%s\" has no whole triangles of its vertices; it collides with nothing",
                    c.object().name().c_str());
                return nullptr;
            }
            if (in_dynamic_body) {
                // Bullet cannot move a triangle mesh dynamically: its convex hull stands in.
                auto hull = std::make_unique<btConvexHullShape>();
                for (Vec3 v : mesh.vertices)
                    hull->addPoint(to_bt(v * scale), false);
                hull->recalcLocalAabb();
                shape = std::move(hull);
                break;
            }
            auto tris = std::make_unique<btTriangleMesh>();
            tris->preallocateVertices(static_cast<int>(mesh.triangles.size()));
            for (size_t i = 0; i + 2 < mesh.triangles.size(); i += 3)
                tris->addTriangle(to_bt(mesh.vertices[static_cast<size_t>(mesh.triangles[i])] * scale),
                                  to_bt(mesh.vertices[static_cast<size_t>(mesh.triangles[i + 1])] * scale),
                                  to_bt(mesh.vertices[static_cast<size_t>(mesh.triangles[i + 2])] * scale));
            shape = std::make_unique<btBvhTriangleMeshShape>(tris.get(), true);
            e.meshes.push_back(std::move(tris));
            break;
        }
    }
    btCollisionShape* raw = shape.get();
    e.shapes.push_back(std::move(shape));
    return raw;
}

}  // namespace

PhysicsWorld::PhysicsWorld(Engine& engine) : engine_(engine), impl_(std::make_unique<physics::WorldImpl>()) {
    for (uint32_t& m : layer_masks_)
        m = ~0u;
    impl_->world.setGravity(to_bt(gravity_));
    // Pushing bodies out of the ground moves them without giving them speed, so a body at rest reads a
    // velocity of zero (game code tells standing from walking by it).
    btContactSolverInfo& solver = impl_->world.getSolverInfo();
    solver.m_splitImpulse = true;
    solver.m_splitImpulsePenetrationThreshold = 0;
    // Colliders and bodies enabled before the world existed join now.
    for (SceneObject* o : engine_.objects())
        for (const auto& c : o->components()) {
            if (!c->is_active_and_enabled()) continue;
            if (auto* b = dynamic_cast<RigidBody*>(c.get()))
                body_enabled(*b);
            else if (auto* col = dynamic_cast<Collider*>(c.get()))
                collider_enabled(*col);
        }
}

PhysicsWorld::~PhysicsWorld() {
    for (auto& e : impl_->entries) {
        teardown(*e);
        for (Collider* c : e->colliders)
            c->entry_ = nullptr;
        if (e->body) e->body->entry_ = nullptr;
    }
    impl_->entries.clear();
}

PhysicsWorld* PhysicsWorld::find() {
    Engine* e = Engine::current();
    return e ? e->find_service<PhysicsWorld>() : nullptr;
}

void PhysicsWorld::set_gravity(Vec3 g) {
    gravity_ = g;
    impl_->world.setGravity(to_bt(g));  // reaches every body that uses gravity
}

void PhysicsWorld::set_layers_collide(int a, int b, bool collide) {
    a = clamp_layer(a);
    b = clamp_layer(b);
    if (collide) {
        layer_masks_[a] |= 1u << b;
        layer_masks_[b] |= 1u << a;
    } else {
        layer_masks_[a] &= ~(1u << b);
        layer_masks_[b] &= ~(1u << a);
    }
    // Existing pairs were let through under the old masks: rebuild so the broadphase asks again.
    for (auto& e : impl_->entries)
        mark_dirty(*e);
}

bool PhysicsWorld::layers_collide(int a, int b) const {
    return layer_masks_[clamp_layer(a)] & (1u << clamp_layer(b));
}

int PhysicsWorld::collision_object_count() const {
    flush();
    return impl_->world.getNumCollisionObjects();
}

BodyEntry& PhysicsWorld::entry_for(SceneObject& o) {
    for (const auto& c : o.components()) {
        if (auto* col = dynamic_cast<Collider*>(c.get()); col && col->entry_) return *col->entry_;
        if (auto* b = dynamic_cast<RigidBody*>(c.get()); b && b->entry_) return *b->entry_;
    }
    auto e = std::make_unique<BodyEntry>();
    e->object = &o;
    e->index = impl_->entries.size();
    impl_->entries.push_back(std::move(e));
    return *impl_->entries.back();
}

void PhysicsWorld::mark_dirty(BodyEntry& e) {
    if (e.dirty) return;
    e.dirty = true;
    impl_->dirty.push_back(&e);
}

void PhysicsWorld::flush() const {
    auto& dirty = impl_->dirty;
    // Building can log but never calls game code, so the list holds still while it runs.
    for (BodyEntry* e : dirty) {
        e->dirty = false;
        const_cast<PhysicsWorld*>(this)->build(*e);
    }
    dirty.clear();
}

void PhysicsWorld::drop_if_empty(BodyEntry& e) {
    if (!e.colliders.empty() || e.body) return;
    teardown(e);
    auto& dirty = impl_->dirty;
    dirty.erase(std::remove(dirty.begin(), dirty.end(), &e), dirty.end());
    auto& entries = impl_->entries;
    const size_t i = e.index;
    if (i + 1 != entries.size()) {
        std::swap(entries[i], entries.back());
        entries[i]->index = i;
    }
    entries.pop_back();  // frees e
}

void PhysicsWorld::teardown(BodyEntry& e) {
    auto& world = impl_->world;
    if (e.rigid) {
        if (e.body) {
            e.body->velocity_ = from_bt(e.rigid->getLinearVelocity());
            e.body->angular_velocity_ = from_bt(e.rigid->getAngularVelocity());
        }
        world.removeRigidBody(e.rigid.get());
    }
    for (Part& p : e.parts)
        if (p.object) world.removeCollisionObject(p.object.get());
    e.parts.clear();
    e.child_parts.clear();
    e.rigid.reset();
    e.compound.reset();
    e.shapes.clear();
    e.meshes.clear();
    e.has_body = false;
    e.is_dynamic = false;
}

void PhysicsWorld::build(BodyEntry& e) {
    teardown(e);
    auto& world = impl_->world;
    const Transform& t = e.object->transform();
    e.last_position = t.position();
    e.last_rotation = t.rotation();
    e.last_scale = t.lossy_scale();
    e.last_layer = clamp_layer(e.object->layer());
    const Vec3 scale = e.last_scale;
    const int group = static_cast<int>(1u << e.last_layer);
    const int mask = static_cast<int>(layer_masks_[e.last_layer]);
    const btTransform pose = pose_of(e.last_position, e.last_rotation);

    RigidBody* rb = e.body;
    const bool dynamic = rb && !rb->is_kinematic();
    // Set before anything joins the world: the pair filter reads them as objects are added.
    e.has_body = rb != nullptr;
    e.is_dynamic = dynamic;

    // Centre of mass of the solid colliders, weighted by volume.
    e.com = {};
    if (rb) {
        float total = 0;
        Vec3 sum;
        int solids = 0;
        for (Collider* c : e.colliders)
            if (!c->is_trigger && c->shape() != ColliderShape::none) {
                const float v = collider_volume(*c);
                sum += scale * c->center * v;
                total += v;
                ++solids;
            }
        if (total > 0) e.com = sum / total;
        // Exactly the collider's centre, so that a lone solid sits at the body's origin (see below).
        if (solids == 1)
            for (Collider* c : e.colliders)
                if (!c->is_trigger && c->shape() != ColliderShape::none) e.com = scale * c->center;
    }

    // Shapes first: solids of a body become children of its compound (built without a tree, so ray
    // casts stay allocation-free), everything else a collision object of its own. A body made of one
    // convex solid collides as that shape alone (the compound only gives its inertia): Bullet makes a
    // compound pair's collision algorithm on the heap every time two bodies come near each other, and a
    // convex pair's from its pools.
    if (rb) e.compound = std::make_unique<btCompoundShape>(false);
    e.parts.reserve(e.colliders.size());
    for (Collider* c : e.colliders) {
        const bool to_body = rb && !c->is_trigger;
        btCollisionShape* shape = make_shape(e, *c, scale, to_body && dynamic);
        if (!shape) continue;
        Part part;
        part.collider = c;
        part.trigger = c->is_trigger;
        part.local.setIdentity();
        part.local.setOrigin(to_bt(scale * c->center));
        if (to_body) {
            btTransform child;
            child.setIdentity();
            child.setOrigin(to_bt(scale * c->center - e.com));
            e.compound->addChildShape(child, shape);
            e.child_parts.push_back(static_cast<int>(e.parts.size()));
        } else {
            auto obj = std::make_unique<btCollisionObject>();
            obj->setCollisionShape(shape);
            obj->setFriction(c->friction);
            obj->setWorldTransform(pose * part.local);
            obj->setUserPointer(&e);
            obj->setUserIndex(static_cast<int>(e.parts.size()));
            obj->setUserIndex2(c->is_trigger ? physics::k_flag_trigger : 0);
            if (c->is_trigger)
                obj->setCollisionFlags(obj->getCollisionFlags() | btCollisionObject::CF_NO_CONTACT_RESPONSE);
            // Triggers carried by a body keep looking for contacts while it moves.
            if (rb) obj->setActivationState(DISABLE_DEACTIVATION);
            part.object = std::move(obj);
        }
        e.parts.push_back(std::move(part));
    }

    if (rb) {
        float mass = 0;
        btVector3 inertia(0, 0, 0);
        if (dynamic) {
            mass = rb->mass_;
            if (!(mass > 0)) {
                log::warning("RigidBody on \"%s\": mass %g is not positive; using 1",
                             e.object->name().c_str(), mass);
                mass = 1;
            }
            if (e.compound->getNumChildShapes() > 0)
                e.compound->calculateLocalInertia(mass, inertia);
            else
                inertia = btVector3(1, 1, 1) * (0.1f * mass);  // a 0.5 m ball
        }
        const bool lone = e.compound->getNumChildShapes() == 1 && e.compound->getChildShape(0)->isConvex();
        btCollisionShape* body_shape = lone ? e.compound->getChildShape(0) : e.compound.get();
        btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, body_shape, inertia);
        float friction = -1;
        for (Collider* c : e.colliders)
            if (!c->is_trigger && (friction < 0 || c->friction < friction)) friction = c->friction;
        if (friction >= 0) info.m_friction = friction;
        info.m_startWorldTransform = pose * btTransform(btQuaternion::getIdentity(), to_bt(e.com));
        e.rigid = std::make_unique<btRigidBody>(info);
        btRigidBody& body = *e.rigid;
        body.setUserPointer(&e);
        body.setUserIndex(-1);
        body.setUserIndex2(0);
        // Bodies never sleep: one resting on scenery that code moves or removes must still react.
        body.setActivationState(DISABLE_DEACTIVATION);
        if (!dynamic)
            body.setCollisionFlags(body.getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
        if (e.compound->getNumChildShapes() == 0)
            body.setCollisionFlags(body.getCollisionFlags() | btCollisionObject::CF_NO_CONTACT_RESPONSE);
        world.addRigidBody(&body, group, mask);
        apply_settings(e);
        if (dynamic) {
            body.setLinearVelocity(to_bt(rb->velocity_) * body.getLinearFactor());
            body.setAngularVelocity(to_bt(rb->angular_velocity_) * body.getAngularFactor());
        }
    }
    for (Part& part : e.parts)
        if (part.object) world.addCollisionObject(part.object.get(), group, mask);
}

// Settings that Bullet can change on a live body; the rest (kinematic, mass) rebuild it.
void PhysicsWorld::apply_settings(BodyEntry& e) {
    RigidBody& rb = *e.body;
    btRigidBody& body = *e.rigid;
    const int fp = rb.freeze_position_;
    const int fr = rb.freeze_rotation_ ? 7 : rb.freeze_rotation_axes_;
    body.setLinearFactor(btVector3(fp & 1 ? 0 : 1, fp & 2 ? 0 : 1, fp & 4 ? 0 : 1));
    body.setAngularFactor(btVector3(fr & 1 ? 0 : 1, fr & 2 ? 0 : 1, fr & 4 ? 0 : 1));
    body.setDamping(bullet_damping(rb.drag_), bullet_damping(rb.angular_drag_));
    if (!e.dynamic()) return;
    if (rb.use_gravity_) {
        body.setFlags(body.getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
        body.setGravity(to_bt(gravity_));
    } else {
        body.setFlags(body.getFlags() | BT_DISABLE_WORLD_GRAVITY);
        body.setGravity(btVector3(0, 0, 0));
    }
}

void PhysicsWorld::collider_enabled(Collider& c) {
    if (c.entry_) return;
    BodyEntry& e = entry_for(c.object());
    e.colliders.push_back(&c);
    c.entry_ = &e;
    mark_dirty(e);
}

void PhysicsWorld::collider_disabled(Collider& c) {
    BodyEntry* e = c.entry_;
    if (!e) return;
    c.entry_ = nullptr;
    e->colliders.erase(std::remove(e->colliders.begin(), e->colliders.end(), &c), e->colliders.end());
    auto& overlaps = impl_->overlaps;
    overlaps.erase(std::remove_if(overlaps.begin(), overlaps.end(),
                                  [&c](const physics::Overlap& o) { return o.a == &c || o.b == &c; }),
                   overlaps.end());
    // Nothing in Bullet may point at a collider that is leaving: take the object out now and put the
    // rest of it back at the next sync (objects being destroyed lose all their colliders one by one).
    teardown(*e);
    if (e->colliders.empty() && !e->body)
        drop_if_empty(*e);
    else
        mark_dirty(*e);
}

void PhysicsWorld::collider_changed(Collider& c) {
    if (c.entry_) mark_dirty(*c.entry_);
}

void PhysicsWorld::body_enabled(RigidBody& b) {
    if (b.entry_) return;
    BodyEntry& e = entry_for(b.object());
    if (e.body && e.body != &b) {
        log::warning("\"%s\" has more than one RigidBody; only the first is simulated",
                     b.object().name().c_str());
        return;
    }
    e.body = &b;
    b.entry_ = &e;
    mark_dirty(e);
}

void PhysicsWorld::body_disabled(RigidBody& b) {
    BodyEntry* e = b.entry_;
    if (!e) return;
    b.entry_ = nullptr;
    if (e->rigid) {
        b.velocity_ = from_bt(e->rigid->getLinearVelocity());
        b.angular_velocity_ = from_bt(e->rigid->getAngularVelocity());
    }
    e->body = nullptr;
    teardown(*e);
    if (e->colliders.empty())
        drop_if_empty(*e);
    else
        mark_dirty(*e);
}

void PhysicsWorld::body_settings_changed(RigidBody& b, bool rebuild) {
    BodyEntry* e = b.entry_;
    if (!e) return;
    if (rebuild || !e->rigid)
        mark_dirty(*e);
    else
        apply_settings(*e);
}

// ---- the step ----------------------------------------------------------------------------------------

void PhysicsWorld::sync_transforms() {
    flush();
    for (size_t i = 0; i < impl_->entries.size(); ++i) {
        BodyEntry& e = *impl_->entries[i];
        const Transform& t = e.object->transform();
        if (clamp_layer(e.object->layer()) != e.last_layer || !(t.lossy_scale() == e.last_scale)) {
            build(e);  // sizes and filter groups are baked into the Bullet side
            continue;
        }
        const Vec3 p = t.position();
        const Quat r = t.rotation();
        const bool moved = !(p == e.last_position) || !(r == e.last_rotation);
        if (e.rigid) {
            if (!moved && e.dynamic()) continue;
            const btTransform pose = pose_of(p, r) * btTransform(btQuaternion::getIdentity(), to_bt(e.com));
            if (e.dynamic()) {
                // Moved by code: the body jumps there and keeps its velocity.
                e.rigid->setWorldTransform(pose);
                e.rigid->setInterpolationWorldTransform(pose);
            } else {
                // Kinematic: Bullet derives the velocity it pushes with from this move.
                e.rigid->setWorldTransform(pose);
            }
            if (moved) impl_->world.updateSingleAabb(e.rigid.get());
        }
        if (!moved) continue;
        e.last_position = p;
        e.last_rotation = r;
        move_parts(e);
    }
}

void PhysicsWorld::move_parts(BodyEntry& e) {
    const btTransform pose = pose_of(e.last_position, e.last_rotation);
    for (Part& part : e.parts)
        if (part.object) {
            part.object->setWorldTransform(pose * part.local);
            // Ray casts between steps look objects up by their bounds: keep those where the object is.
            impl_->world.updateSingleAabb(part.object.get());
        }
}

void PhysicsWorld::fixed_step(float dt) {
    sync_transforms();
    // One step of exactly dt: no sub-stepping, no interpolation.
    impl_->world.stepSimulation(dt, 0);
    write_poses();
    find_trigger_entries();
    fire_trigger_entries();
}

void PhysicsWorld::write_poses() {
    for (size_t i = 0; i < impl_->entries.size(); ++i) {
        BodyEntry& e = *impl_->entries[i];
        if (!e.dynamic()) continue;
        const btTransform& w = e.rigid->getWorldTransform();
        const Quat r = from_bt(w.getRotation()).normalized();
        const Vec3 p = from_bt(w.getOrigin()) - r * e.com;
        Transform& t = e.object->transform();
        t.set_position(p);
        t.set_rotation(r);
        // What the transform reports back (parents round it): the reference for spotting moves by code.
        e.last_position = t.position();
        e.last_rotation = t.rotation();
        move_parts(e);
    }
}

void PhysicsWorld::find_trigger_entries() {
    auto& current = impl_->current;
    current.clear();
    btCollisionDispatcher& d = impl_->dispatcher;
    const int n = d.getNumManifolds();
    for (int i = 0; i < n; ++i) {
        const btPersistentManifold* m = d.getManifoldByIndexInternal(i);
        const btCollisionObject* a = m->getBody0();
        const btCollisionObject* b = m->getBody1();
        if (!((a->getUserIndex2() | b->getUserIndex2()) & physics::k_flag_trigger)) continue;
        const auto* ea = static_cast<const BodyEntry*>(a->getUserPointer());
        const auto* eb = static_cast<const BodyEntry*>(b->getUserPointer());
        for (int k = 0; k < m->getNumContacts(); ++k) {
            const btManifoldPoint& pt = m->getContactPoint(k);
            if (pt.getDistance() > 0) continue;
            Collider* ca = ea->part_collider(a, pt.m_index0);
            Collider* cb = eb->part_collider(b, pt.m_index1);
            if (!ca || !cb) continue;
            // A body's solid children touching a trigger count; two solids touching do not.
            if (!ca->is_trigger && !cb->is_trigger) continue;
            current.push_back(ca < cb ? physics::Overlap{ca, cb} : physics::Overlap{cb, ca});
        }
    }
    std::sort(current.begin(), current.end());
    current.erase(std::unique(current.begin(), current.end()), current.end());
    // Entries: pairs touching now that were not after the last step.
    auto& enters = impl_->enters;
    enters.clear();
    const auto& before = impl_->overlaps;
    size_t j = 0;
    for (const physics::Overlap& o : current) {
        while (j < before.size() && before[j] < o)
            ++j;
        if (j < before.size() && before[j] == o) continue;
        enters.push_back({o.a->handle(), o.b->handle()});
    }
    impl_->overlaps.swap(current);
}

namespace {

// on_trigger_enter(other) on every live component of `to`'s object. Callbacks may add components or
// switch others off: the list is walked by index and each component checked as it comes.
void send_enter(SceneObject& to, Collider& other) {
    const auto& list = to.components();
    for (size_t i = 0; i < list.size(); ++i) {
        Component* c = list[i].get();
        if (!c->is_active_and_enabled()) continue;
        try {
            c->on_trigger_enter(other);
        } catch (const std::exception& ex) {
            log::error("%s.on_trigger_enter threw: %s", c->type().name.c_str(), ex.what());
        } catch (...) {
            log::error("%s.on_trigger_enter threw an unknown exception", c->type().name.c_str());
        }
        if (!other.is_active_and_enabled()) return;
    }
}

}  // namespace

// Both sides hear of an entry: the trigger's object with the entering collider, and the entering object
// with the trigger. Game code may disable or destroy either side in the callbacks, so each side is looked
// up again by handle and must still be live.
void PhysicsWorld::fire_trigger_entries() {
    auto& enters = impl_->enters;
    for (size_t i = 0; i < enters.size(); ++i) {
        const physics::PendingEnter pe = enters[i];
        auto* a = dynamic_cast<Collider*>(engine_.component_at(pe.a));
        auto* b = dynamic_cast<Collider*>(engine_.component_at(pe.b));
        if (!a || !b || !a->entry_ || !b->entry_) continue;
        send_enter(a->object(), *b);
        if (a->entry_ && b->entry_) send_enter(b->object(), *a);
    }
    enters.clear();
}

// ---- ray casts ---------------------------------------------------------------------------------------

namespace {

struct RayCallback : btCollisionWorld::RayResultCallback {
    uint32_t layer_mask;
    bool hit_triggers;
    btVector3 normal;
    int child = -1;

    RayCallback(uint32_t mask, bool triggers) : layer_mask(mask), hit_triggers(triggers) {}

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (!hit_triggers && (o->getUserIndex2() & physics::k_flag_trigger)) return false;
        const int layer = static_cast<const BodyEntry*>(o->getUserPointer())->object->layer();
        if (layer < 0 || layer > 31 || layer == layers::k_ignore_raycast) return false;
        return layer_mask & (1u << layer);
    }

    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normal_in_world) override {
        m_closestHitFraction = r.m_hitFraction;
        m_collisionObject = r.m_collisionObject;
        normal = normal_in_world ? r.m_hitNormalLocal
                                 : m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        // For a compound, Bullet reports the child it hit as the triangle index (a lone shape reports none).
        child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        return r.m_hitFraction;
    }
};

}  // namespace

bool PhysicsWorld::raycast(Vec3 origin, Vec3 direction, float max_distance, RaycastHit& hit,
                           uint32_t layer_mask, bool hit_triggers) const {
    flush();
    const float len = direction.length();
    if (!(len > 1e-12f) || !(max_distance > 0)) return false;
    const Vec3 dir = direction / len;
    // Bullet needs an end point: an unlimited ray ends where the world's bounds do.
    btVector3 lo, hi;
    impl_->broadphase.getBroadphaseAabb(lo, hi);
    const Vec3 centre = from_bt((lo + hi) * 0.5f);
    const float reach = (origin - centre).length() + from_bt((hi - lo) * 0.5f).length() + 1.0f;
    const float length = std::min(max_distance, reach);
    const btVector3 from = to_bt(origin);
    const btVector3 to = to_bt(origin + dir * length);

    RayCallback cb(layer_mask, hit_triggers);
    impl_->world.rayTest(from, to, cb);
    if (!cb.hasHit()) return false;
    const auto* e = static_cast<const BodyEntry*>(cb.m_collisionObject->getUserPointer());
    hit.object = e->object;
    hit.collider = e->part_collider(cb.m_collisionObject, cb.child);
    hit.distance = cb.m_closestHitFraction * length;
    hit.point = origin + dir * hit.distance;
    hit.normal = from_bt(cb.normal).normalized();
    return true;
}

KeptRaycastHit::KeptRaycastHit(const RaycastHit& hit)
    : object(hit.object),
      collider(hit.collider),
      point(hit.point),
      normal(hit.normal),
      distance(hit.distance) {}

namespace physics {

bool raycast(Vec3 origin, Vec3 direction, float max_distance, RaycastHit& hit, uint32_t layer_mask,
             bool hit_triggers) {
    const PhysicsWorld* w = PhysicsWorld::find();
    return w && w->raycast(origin, direction, max_distance, hit, layer_mask, hit_triggers);
}

}  // namespace physics

}  // namespace engine
