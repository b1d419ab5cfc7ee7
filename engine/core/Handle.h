// Generational handles to scene objects and components. A handle to something destroyed (or whose scene
// was unloaded) is empty, so `if (ref)` is the "still exists" test; handles are what game code keeps
// across frames, never raw pointers.
#pragma once

#include <cstdint>
#include <type_traits>

namespace engine {

class SceneObject;
class Component;

struct HandleId {
    uint32_t index = 0;  // 0 is never a live slot
    uint32_t generation = 0;
    constexpr bool operator==(const HandleId&) const = default;
};

namespace detail {
SceneObject* resolve_object(HandleId id);
Component* resolve_component(HandleId id);
// Going through a handle that leads nowhere is a programming error (the code should have tested the
// handle): it is logged and stops the run in every build, asserting where asserts are on, rather than
// reading or writing through a null pointer.
[[noreturn]] void dereferenced_nothing(const char* kind, HandleId id);
template <class P>
P* must_lead_somewhere(P* p, const char* kind, HandleId id) {
    if (!p) [[unlikely]]
        dereferenced_nothing(kind, id);
    return p;
}
}  // namespace detail

class ObjectRef {
  public:
    constexpr ObjectRef() = default;
    ObjectRef(const SceneObject* object);  // NOLINT: a pointer converts to its handle
    explicit ObjectRef(HandleId id) : id_(id) {}

    SceneObject* get() const { return detail::resolve_object(id_); }
    SceneObject* operator->() const { return detail::must_lead_somewhere(get(), "object", id_); }
    SceneObject& operator*() const { return *operator->(); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(const ObjectRef& o) const { return get() == o.get(); }
    HandleId id() const { return id_; }
    void reset() { id_ = {}; }

  private:
    HandleId id_;
};

class ComponentRef {
  public:
    constexpr ComponentRef() = default;
    ComponentRef(const Component* component);  // NOLINT
    explicit ComponentRef(HandleId id) : id_(id) {}

    Component* get() const { return detail::resolve_component(id_); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(const ComponentRef& o) const { return get() == o.get(); }
    HandleId id() const { return id_; }
    void reset() { id_ = {}; }

  protected:
    HandleId id_;
};

// A typed handle to a component. The loader and setters only ever store a component of type T here.
template <class T>
class Ref : public ComponentRef {
  public:
    constexpr Ref() = default;
    Ref(const T* component) : ComponentRef(component) {}  // NOLINT
    explicit Ref(HandleId id) : ComponentRef(id) {}

    T* get() const { return static_cast<T*>(ComponentRef::get()); }
    T* operator->() const { return detail::must_lead_somewhere(get(), "component", id_); }
    T& operator*() const { return *operator->(); }
    explicit operator bool() const { return get() != nullptr; }
};

}  // namespace engine
