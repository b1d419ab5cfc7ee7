// A node of the scene graph: name, tag, layer, active flag, transform, components and children.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Transform.h"

namespace engine {

// Owns its components and embeds its Transform, which points back at the object. The tree itself
// is made of Transform pointers, so walks over children go through transform_ and return by
// Transform::object(). Construction is private, leaving creation to the friend classes, and
// components marked destroyed can still sit in the list until they are removed.
class SceneObject {
  public:
    // transform_ holds this object's address, so a copy would have a transform pointing at the
    // wrong owner. Deleting the copy operations also rules out moves.
    SceneObject(const SceneObject&) = delete;
    SceneObject& operator=(const SceneObject&) = delete;
    ~SceneObject();

    const std::string& name() const { return name_; }
    void set_name(std::string name) { name_ = std::move(name); }
    const std::string& tag() const { return tag_; }
    void set_tag(std::string tag) { tag_ = std::move(tag); }
    bool compare_tag(std::string_view tag) const { return tag_ == tag; }
    int layer() const { return layer_; }
    void set_layer(int layer) { layer_ = layer; }

    bool active_self() const { return active_self_; }
    // Reads a stored flag instead of walking up the parents, so code that changes the tree must
    // call hierarchy_changed(), as Transform::set_parent() does.
    bool active_in_hierarchy() const { return active_in_hierarchy_; }
    void set_active(bool active);

    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }
    HandleId handle() const { return handle_; }
    bool persistent() const { return persistent_; }
    bool destroyed() const { return destroyed_; }

    // Adds a registered component type; it wakes at once when the object is active.
    template <class T>
    T* add_component();
    Component* add_component(const TypeInfo& type);

    template <class T>
    T* get_component() const {
        // The dynamic_cast also matches types derived from T. With several matches the earliest in
        // the list wins.
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroyed_) return t;
        return nullptr;
    }
    template <class T>
    T* get_component_in_children(bool include_inactive = false) const;
    Component* get_component(const TypeInfo& type) const;
    // Unfiltered: callers have to skip destroyed components themselves, as get_component<T>()
    // does.
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

  private:
    friend class Engine;
    friend class Component;
    friend class Transform;
    void hierarchy_changed();
    explicit SceneObject(std::string name) : name_(std::move(name)), transform_(*this) {}

    std::string name_;
    std::string tag_ = "Untagged";
    int layer_ = 0;
    bool active_self_ = true;
    bool active_in_hierarchy_ = true;
    bool persistent_ = false;
    bool destroyed_ = false;
    HandleId handle_;
    Transform transform_;
    // Declared after transform_, so member destruction frees the components while the transform
    // still exists.
    std::vector<std::unique_ptr<Component>> components_;
};

// Its own component first, then its children's depth first; inactive ones only when asked.
template <class T>
T* SceneObject::get_component_in_children(bool include_inactive) const {
    // An inactive object ends the search for its whole subtree, not just for itself.
    if (!include_inactive && !active_in_hierarchy_) return nullptr;
    if (T* t = get_component<T>()) return t;
    // A match deep under the first child is returned before the second child is looked at.
    for (const Transform* child : transform_.children())
        if (T* t = child->object().get_component_in_children<T>(include_inactive)) return t;
    return nullptr;
}

}  // namespace engine
