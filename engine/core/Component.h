// The base of everything attached to a scene object, and the lifecycle the engine drives it through:
// awake (first time its object is active), on_enable, start (before its first update), update every frame,
// fixed_update every physics step, on_trigger_enter, on_disable, on_destroy.
#pragma once

#include <string_view>

#include "engine/core/Handle.h"
#include "engine/core/Routine.h"

namespace engine {

class SceneObject;
class Transform;
struct TypeInfo;
class Collider;

class Component {
  public:
    Component() = default;
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;
    virtual ~Component() = default;

    virtual void awake() {}
    virtual void on_enable() {}
    virtual void start() {}
    virtual void update() {}
    virtual void fixed_update() {}
    virtual void on_trigger_enter(Collider&) {}
    virtual void on_disable() {}
    virtual void on_destroy() {}

    SceneObject& object() const { return *object_; }
    Transform& transform() const;
    const TypeInfo& type() const { return *type_; }
    HandleId handle() const { return handle_; }

    bool enabled() const { return enabled_; }
    void set_enabled(bool enabled);
    // Enabled, awake and its object active in the hierarchy: the component takes part in the frame.
    bool is_active_and_enabled() const { return live_; }

    // Calls `method` (a method of this component's class, registered in its method table) after
    // `seconds` of game time. Runs while the object is inactive; cancelled when this component dies.
    template <class T>
    void invoke(void (T::*method)(), float seconds) {
        schedule_invoke(static_cast<void (Component::*)()>(method), seconds);
    }
    // The same, by the registered method name; an unknown name is logged and ignored.
    void invoke(std::string_view method_name, float seconds);
    template <class T>
    void cancel_invoke(void (T::*method)()) {
        cancel_invoke_member(static_cast<void (Component::*)()>(method));
    }
    void cancel_all_invokes();
    template <class T>
    bool is_invoking(void (T::*method)()) const {
        return is_invoking_member(static_cast<void (Component::*)()>(method));
    }

    // Runs a routine owned by this component: it runs now up to its first wait, then on as its waits end.
    // It stops when the object is deactivated or destroyed.
    RoutineId start_routine(Routine routine);
    void stop_routine(RoutineId id);
    void stop_all_routines();

  private:
    friend class Engine;
    friend class SceneObject;
    void schedule_invoke(void (Component::*method)(), float seconds);
    void cancel_invoke_member(void (Component::*method)());
    bool is_invoking_member(void (Component::*method)()) const;

    SceneObject* object_ = nullptr;
    const TypeInfo* type_ = nullptr;
    HandleId handle_;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool start_queued_ = false;
    bool live_ = false;
    bool destroyed_ = false;
};

}  // namespace engine
