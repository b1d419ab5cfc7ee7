// RigidBody settings and velocities: stored here, and passed to the Bullet body while it is in a world.
#include "engine/physics/RigidBody.h"

#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/detail/BulletWorld.h"

namespace engine {

// Asks for a rebuild, as set_kinematic() does, because Bullet has to make the body anew for these
// two; the other setters leave the flag at its default.
void RigidBody::set_mass(float mass) {
    mass_ = mass, settings_changed(true);
}
void RigidBody::set_kinematic(bool k) {
    is_kinematic_ = k, settings_changed(true);
}
void RigidBody::set_use_gravity(bool g) {
    use_gravity_ = g, settings_changed();
}
void RigidBody::set_freeze_rotation(bool f) {
    freeze_rotation_ = f, settings_changed();
}
// Only the low three bits are kept, read by masked() as 1 for x, 2 for y and 4 for z: 5 freezes x
// and z, and 9 is stored as 1.
void RigidBody::set_freeze_position_axes(int a) {
    freeze_position_ = a & 7, settings_changed();
}
void RigidBody::set_freeze_rotation_axes(int a) {
    freeze_rotation_axes_ = a & 7, settings_changed();
}
void RigidBody::set_drag(float d) {
    drag_ = d, settings_changed();
}
void RigidBody::set_angular_drag(float d) {
    angular_drag_ = d, settings_changed();
}

// Without an entry there is nothing in the world to update, so the new value just stays in its
// field.
void RigidBody::settings_changed(bool rebuild) {
    if (entry_)
        if (PhysicsWorld* w = PhysicsWorld::find()) w->body_settings_changed(*this, rebuild);
}

namespace {

// Zeroes the components whose bit is set: (3, 4, 5) with frozen_axes 5 gives (0, 4, 0).
Vec3 masked(Vec3 v, int frozen_axes) {
    return {frozen_axes & 1 ? 0 : v.x, frozen_axes & 2 ? 0 : v.y, frozen_axes & 4 ? 0 : v.z};
}

}  // namespace

// While a Bullet body exists its value is the answer, since stepping changes it; velocity_ holds
// what was last set here.
Vec3 RigidBody::velocity() const {
    return entry_ && entry_->rigid ? physics::from_bt(entry_->rigid->getLinearVelocity()) : velocity_;
}

// Stores the masked value even with no Bullet body, so velocity() still returns it.
void RigidBody::set_velocity(Vec3 v) {
    velocity_ = masked(v, freeze_position_);
    if (entry_ && entry_->rigid) entry_->rigid->setLinearVelocity(physics::to_bt(velocity_));
}

Vec3 RigidBody::angular_velocity() const {
    return entry_ && entry_->rigid ? physics::from_bt(entry_->rigid->getAngularVelocity())
                                   : angular_velocity_;
}

void RigidBody::set_angular_velocity(Vec3 w) {
    // The whole-rotation flag overrides the per-axis bits: 7 masks all three axes.
    angular_velocity_ = masked(w, freeze_rotation_ ? 7 : freeze_rotation_axes_);
    if (entry_ && entry_->rigid) entry_->rigid->setAngularVelocity(physics::to_bt(angular_velocity_));
}

// Dropped, not queued, unless the entry is dynamic at the time of the call.
void RigidBody::add_force(Vec3 force) {
    if (entry_ && entry_->dynamic()) entry_->rigid->applyCentralForce(physics::to_bt(force));
}

// Changes velocity at once, by impulse over mass: 6 on a mass of 2 adds 3 along an unfrozen axis.
// Dropped under the same condition as add_force().
void RigidBody::add_impulse(Vec3 impulse) {
    if (entry_ && entry_->dynamic()) entry_->rigid->applyCentralImpulse(physics::to_bt(impulse));
}

void RigidBody::on_enable() {
    if (PhysicsWorld* w = PhysicsWorld::find()) w->body_enabled(*this);
}

void RigidBody::on_disable() {
    if (PhysicsWorld* w = PhysicsWorld::find()) w->body_disabled(*this);
}

// Writes go through the setters, so they are masked and reach Bullet like calls from code.
// set_velocity() masks with the freeze bits held at that moment.
void RigidBody::reflect(TypeBuilder<RigidBody>& t) {
    t.property("mass", &RigidBody::mass, &RigidBody::set_mass)
        .property("is_kinematic", &RigidBody::is_kinematic, &RigidBody::set_kinematic)
        .property("use_gravity", &RigidBody::use_gravity, &RigidBody::set_use_gravity)
        .property("freeze_rotation", &RigidBody::freeze_rotation, &RigidBody::set_freeze_rotation)
        .property("freeze_position_axes", &RigidBody::freeze_position_axes,
                  &RigidBody::set_freeze_position_axes)
        .property("freeze_rotation_axes", &RigidBody::freeze_rotation_axes,
                  &RigidBody::set_freeze_rotation_axes)
        .property("drag", &RigidBody::drag, &RigidBody::set_drag)
        .property("angular_drag", &RigidBody::angular_drag, &RigidBody::set_angular_drag)
        .property("velocity", &RigidBody::velocity, &RigidBody::set_velocity);
}

}  // namespace engine
