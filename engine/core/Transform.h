// Position, rotation and scale of a scene object relative to its parent, with the derived world pose.
#pragma once

#include <string_view>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

class SceneObject;

class Transform {
  public:
    explicit Transform(SceneObject& owner) : owner_(&owner) {}

    Vec3 local_position() const { return position_; }
    Quat local_rotation() const { return rotation_; }
    Vec3 local_scale() const { return scale_; }
    void set_local_position(Vec3 p) { position_ = p; }
    void set_local_rotation(Quat r) { rotation_ = r; }
    void set_local_scale(Vec3 s) { scale_ = s; }

    Vec3 position() const;
    Quat rotation() const;
    Vec3 lossy_scale() const;
    void set_position(Vec3 world);
    void set_rotation(Quat world);
    Vec3 euler_angles() const { return rotation().euler_angles(); }
    void set_euler_angles(Vec3 degrees) { set_rotation(Quat::euler(degrees)); }
    Mat4 world_matrix() const;

    Vec3 forward() const { return rotation() * Vec3::forward(); }
    Vec3 right() const { return rotation() * Vec3::right(); }
    Vec3 up() const { return rotation() * Vec3::up(); }

    // Turns about the object's own axes by Euler degrees.
    void rotate(Vec3 degrees) { rotation_ = (rotation_ * Quat::euler(degrees)).normalized(); }
    // Turns about a world axis.
    void rotate_around_world(Vec3 axis, float degrees) {
        set_rotation((Quat::angle_axis(degrees, axis) * rotation()).normalized());
    }
    // Moves along the object's own axes.
    void translate(Vec3 local_offset) { set_position(position() + rotation() * local_offset); }
    void look_at(Vec3 target, Vec3 up = Vec3::up());

    Transform* parent() const { return parent_; }
    const std::vector<Transform*>& children() const { return children_; }
    SceneObject& object() const { return *owner_; }
    // Re-parents, keeping the world pose when `keep_world` is true. A null parent makes a root.
    void set_parent(Transform* parent, bool keep_world = true);
    // The child found by name, or a path of names separated by '/'. Null when absent.
    Transform* find(std::string_view path) const;

  private:
    friend class Engine;
    friend class SceneObject;
    SceneObject* owner_;
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
    Vec3 position_;
    Quat rotation_;
    Vec3 scale_ = Vec3::one();
};

}  // namespace engine
