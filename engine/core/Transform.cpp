// World pose from the parent chain, re-parenting, and name lookups among children.
#include "engine/core/Transform.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"

namespace engine {

// The stored pose is relative to the parent; world values are worked out on each call by recursing
// up the parent chain, with nothing cached. The world setters run the other way, undoing the
// parent's pose to get the local value to store. Moving a parent thus moves its descendants
// without touching them.
Vec3 Transform::position() const {
    if (!parent_) return position_;
    // Scale, then rotate, then offset: under an unrotated parent at x = 10 with scale 2, local x =
    // 3 lands at 16.
    return parent_->rotation() * (parent_->lossy_scale() * position_) + parent_->position();
}

Quat Transform::rotation() const {
    if (!parent_) return rotation_;
    return (parent_->rotation() * rotation_).normalized();
}

Vec3 Transform::lossy_scale() const {
    if (!parent_) return scale_;
    // Multiplies scales axis by axis and ignores rotation, so the skew of a turned child under an
    // uneven scale shows only in world_matrix().
    return parent_->lossy_scale() * scale_;
}

void Transform::set_position(Vec3 world) {
    if (!parent_) {
        position_ = world;
        return;
    }
    Vec3 s = parent_->lossy_scale();
    Vec3 local = parent_->rotation().conjugate() * (world - parent_->position());
    // Reverses position(): (16 - 10) / 2 = 3. An axis with zero parent scale cannot be reversed
    // and gets 0 instead of a division by zero.
    position_ = {s.x != 0 ? local.x / s.x : 0, s.y != 0 ? local.y / s.y : 0, s.z != 0 ? local.z / s.z : 0};
}

void Transform::set_rotation(Quat world) {
    rotation_ = parent_ ? (parent_->rotation().conjugate() * world).normalized() : world.normalized();
}

Mat4 Transform::world_matrix() const {
    Mat4 local = Mat4::trs(position_, rotation_, scale_);
    return parent_ ? parent_->world_matrix() * local : local;
}

void Transform::look_at(Vec3 target, Vec3 up) {
    Vec3 dir = target - position();
    // A target practically at this position gives no direction, so the rotation stays as it is.
    if (dir.length_squared() < 1e-12f) return;
    set_rotation(Quat::look_rotation(dir, up));
}

void Transform::set_parent(Transform* parent, bool keep_world) {
    if (parent == parent_) return;
    for (Transform* p = parent; p; p = p->parent_)
        if (p == this) return;  // would make a cycle
    // Read before parent_ changes, since both depend on the old chain.
    Vec3 world_pos = position();
    Quat world_rot = rotation();
    if (parent_) {
        auto& siblings = parent_->children_;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    }
    parent_ = parent;
    if (parent_) parent_->children_.push_back(this);
    if (keep_world) {
        // Only position and rotation are restored; scale_ stays local, so the world size can
        // change with the new parent.
        set_position(world_pos);
        set_rotation(world_rot);
    }
    owner_->hierarchy_changed();
}

Transform* Transform::find(std::string_view path) const {
    const Transform* node = this;
    while (!path.empty()) {
        size_t slash = path.find('/');
        std::string_view head = path.substr(0, slash);
        const Transform* next = nullptr;
        // The first child of that name is taken with no backtracking: "A/B" fails when the first A
        // lacks B, even if a second A has it. An empty path returns this transform, and "A/" finds
        // A.
        for (Transform* c : node->children_)
            if (c->owner_->name() == head) {
                next = c;
                break;
            }
        if (!next) return nullptr;
        node = next;
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return const_cast<Transform*>(node);
}

}  // namespace engine
