// The physics world: a Bullet world run as an engine service. Bodies and colliders join it when they
// enable and leave it when they disable or die; it steps only in the engine's fixed steps, writes dynamic
// bodies' poses back to their transforms, reports trigger entries and answers ray casts.
#pragma once

#include <cstdint>
#include <limits>
#include <memory>

#include "engine/core/Engine.h"
#include "engine/core/Math.h"

namespace engine {

class Collider;
class RigidBody;

// Layers with a meaning of their own; every other layer (0..31) is the game's to name.
namespace layers {
constexpr int k_default = 0;
constexpr int k_ignore_raycast = 2;  // never hit by ray casts, whatever the mask
}  // namespace layers

struct RaycastHit {
    SceneObject* object = nullptr;
    Collider* collider = nullptr;
    Vec3 point;
    Vec3 normal;
    float distance = 0;
};

// A hit held by handles, for keeping past the call that cast the ray: once the object or collider is
// destroyed its handle reads empty, where RaycastHit's pointers would dangle.
struct KeptRaycastHit {
    ObjectRef object;
    Ref<Collider> collider;
    Vec3 point;
    Vec3 normal;
    float distance = 0;

    KeptRaycastHit() = default;
    explicit KeptRaycastHit(const RaycastHit& hit);
};

namespace physics {
struct BodyEntry;
struct WorldImpl;
}  // namespace physics

// Objects with colliders and no RigidBody are static scenery (they follow their transform when code moves
// them). Each object's layer (0..31) is its collision filter group, bit 1 << layer.
//
// Triggers: after each step, every collider pair newly touching where at least one is a trigger (and at
// least one object has a body: two static things never meet) is an entry. Both sides hear of it once:
// every enabled component on the trigger's object gets on_trigger_enter(the entering collider), and every
// enabled component on the entering object gets on_trigger_enter(the trigger). The pair must separate
// before it can enter again. Triggers push nothing.
//
// Colliders and bodies that enable join the world at the next sync (the next fixed step, ray cast or
// sync_transforms()), so fields set just after add_component() count; ones that disable or die leave at
// once.
class PhysicsWorld : public EngineService {
  public:
    static constexpr float k_unlimited = std::numeric_limits<float>::infinity();

    // Takes in the colliders and bodies already enabled in `engine`. It runs once added to the engine's
    // services (the service set does that) and must be removed from them before it is destroyed.
    explicit PhysicsWorld(Engine& engine);
    ~PhysicsWorld() override;
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // The world of the current engine, or null.
    static PhysicsWorld* find();

    // One Bullet step of exactly `dt`, between syncing transforms in and poses out; trigger entries after.
    void fixed_step(float dt) override;

    Vec3 gravity() const { return gravity_; }
    void set_gravity(Vec3 g);

    // Whether objects on layers a and b collide (all pairs do unless told otherwise).
    void set_layers_collide(int a, int b, bool collide);
    bool layers_collide(int a, int b) const;

    // The nearest collider along the ray from `origin` in `direction` (normalised here; a zero direction
    // hits nothing) within `max_distance` (k_unlimited: as far as the world reaches), on a layer in
    // `layer_mask`. The "Ignore Raycast" layer is never hit; triggers only with `hit_triggers`.
    // Allocates nothing.
    bool raycast(Vec3 origin, Vec3 direction, float max_distance, RaycastHit& hit, uint32_t layer_mask = ~0u,
                 bool hit_triggers = false) const;

    // Number of Bullet collision objects (bodies, static colliders, triggers) in the world.
    int collision_object_count() const;

    // Called by the components as they enable and disable.
    void collider_enabled(Collider& c);
    void collider_disabled(Collider& c);
    void collider_changed(Collider& c);
    void body_enabled(RigidBody& b);
    void body_disabled(RigidBody& b);
    // A body's settings changed; `rebuild` when Bullet must make the body anew (mass, kinematic).
    void body_settings_changed(RigidBody& b, bool rebuild);

    // Brings the Bullet side up to date with the scene now: colliders and bodies enabled since, and
    // transforms, scales and layers changed by code. Each fixed step starts with it; call it before ray
    // casting against objects moved since the last step.
    void sync_transforms();

    // The Bullet side, for the physics module's own code and its benchmark (a private header defines it).
    physics::WorldImpl& impl() { return *impl_; }

  private:
    physics::BodyEntry& entry_for(SceneObject& o);
    void mark_dirty(physics::BodyEntry& e);
    void flush() const;
    void build(physics::BodyEntry& e);
    void teardown(physics::BodyEntry& e);
    void drop_if_empty(physics::BodyEntry& e);
    void apply_settings(physics::BodyEntry& e);
    void move_parts(physics::BodyEntry& e);
    void write_poses();
    void find_trigger_entries();
    void fire_trigger_entries();

    Engine& engine_;
    std::unique_ptr<physics::WorldImpl> impl_;
    Vec3 gravity_{0, -9.81f, 0};
    uint32_t layer_masks_[32];
};

namespace physics {
// Ray cast in the current engine's physics world; false when there is none.
bool raycast(Vec3 origin, Vec3 direction, float max_distance, RaycastHit& hit, uint32_t layer_mask = ~0u,
             bool hit_triggers = false);
}  // namespace physics

}  // namespace engine
