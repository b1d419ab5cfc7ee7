// RigidBody: puts its object under the physics simulation. Dynamic bodies fall, collide and write their
// pose to the transform after every step (moving the transform from code teleports them, keeping their
// velocity); kinematic bodies follow their transform and push dynamic ones. The solid colliders on the
// same object make its shape (that collider alone when there is one, else a compound of them), their
// volumes its centre of mass; colliders on child objects are not part of it. Bodies never sleep.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/TypeRegistry.h"

namespace engine {

namespace physics {
struct BodyEntry;
}

class RigidBody : public Component {
  public:
    // Settings: set them in scene data or through the setters (which reach a body already simulated).
    float mass() const { return mass_; }
    void set_mass(float mass);
    bool is_kinematic() const { return is_kinematic_; }
    void set_kinematic(bool kinematic);
    bool use_gravity() const { return use_gravity_; }
    void set_use_gravity(bool use);
    // No rotation at all from collisions or torques (a character's body).
    bool freeze_rotation() const { return freeze_rotation_; }
    void set_freeze_rotation(bool freeze);
    // Per axis (world axes), as bits: 1 = x, 2 = y, 4 = z.
    int freeze_position_axes() const { return freeze_position_; }
    void set_freeze_position_axes(int axes);
    int freeze_rotation_axes() const { return freeze_rotation_axes_; }
    void set_freeze_rotation_axes(int axes);
    // Damping: velocity decays as exp(-drag * t); 0 = none.
    float drag() const { return drag_; }
    void set_drag(float drag);
    float angular_drag() const { return angular_drag_; }
    void set_angular_drag(float drag);

    // Linear velocity, metres per second, world space; read and written directly (frozen axes stay 0).
    // A kinematic body reports the velocity of its last move; writing it has no effect.
    Vec3 velocity() const;
    void set_velocity(Vec3 v);
    // Angular velocity, radians per second about world axes.
    Vec3 angular_velocity() const;
    void set_angular_velocity(Vec3 w);
    // A force (newtons) through the next step, at the centre of mass. Dynamic bodies in a world only.
    void add_force(Vec3 force);
    // A change of momentum at once, at the centre of mass. Dynamic bodies in a world only.
    void add_impulse(Vec3 impulse);

    void on_enable() override;
    void on_disable() override;
    static void reflect(TypeBuilder<RigidBody>& t);

  private:
    friend struct physics::BodyEntry;
    friend class PhysicsWorld;
    void settings_changed(bool rebuild = false);

    float mass_ = 1;
    bool is_kinematic_ = false;
    bool use_gravity_ = true;
    bool freeze_rotation_ = false;
    int freeze_position_ = 0;
    int freeze_rotation_axes_ = 0;
    float drag_ = 0;
    float angular_drag_ = 0.05f;
    // Kept here while the body is outside a world, handed to Bullet when it joins.
    Vec3 velocity_;
    Vec3 angular_velocity_;
    physics::BodyEntry* entry_ = nullptr;
};

}  // namespace engine
