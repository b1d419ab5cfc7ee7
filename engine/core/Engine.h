// The engine's world: every scene object and component, the frame loop, time, delayed calls, routines,
// finds, templates and scene loading. One Engine is current at a time; game code reaches it through the
// free functions at the bottom of this file.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Math.h"
#include "engine/core/Routine.h"
#include "engine/core/SceneManager.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/core/TypeRegistry.h"

namespace engine {

class ProgressStore;
class Engine;

// A service run by the frame loop at fixed points: physics, navigation, animation, audio, input, rendering.
class EngineService {
  public:
    virtual ~EngineService() = default;
    virtual void begin_frame() {}      // platform events into this frame's input state
    virtual void fixed_step(float) {}  // inside each physics step, after every fixed_update()
    virtual void frame_step(float) {}  // after routines: agents, animation, shake, particles, audio
    virtual void render() {}           // windowed only
    virtual void scene_unloading() {}  // before the old scene's objects go
    virtual void scene_loaded() {}     // after the new scene's objects woke
    // Whether begin_frame() runs while the engine is paused: the input that a pause menu takes its
    // presses from.
    virtual bool runs_while_paused() const { return false; }
    virtual void paused_changed(bool /*paused*/) {}  // the engine was paused or resumed
};

// Builds scenes and templates from scene data. Implemented by the scene data library.
class SceneBuilder {
  public:
    virtual ~SceneBuilder() = default;
    // Validates the whole file first; only a valid file replaces the current scene (through
    // Engine::replace_scene). Returns false, with the errors logged, and leaves the scene as it was
    // otherwise.
    virtual bool build_scene(Engine& engine, const SceneEntry& entry) = 0;
    virtual SceneObject* instantiate(Engine& engine, const TemplateRef& tmpl, Vec3 position,
                                     Quat rotation) = 0;
    virtual TemplateRef find_template(std::string_view name) const = 0;
};

class Engine {
  public:
    Engine();
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    static Engine* current() { return current_; }

    // --- frame loop -------------------------------------------------------------------------------
    // Runs one frame of `unscaled_seconds` in the order written in Engine.cpp.
    void step_frame(float unscaled_seconds);
    Time& time() { return time_; }
    const Time& time() const { return time_; }
    static constexpr int k_max_fixed_steps_per_frame = 8;

    // --- pause ----------------------------------------------------------------------------------------
    // The engine's pause, whatever the scene: while paused a frame runs only the begin_frame() of the
    // services that run while paused, rendering, and the end of the frame (destroys, and a scene load
    // asked for from a pause menu). Time, unscaled time and the frame count stand still, and no start(),
    // fixed step, update(), delayed call, routine or engine step runs, so nothing of the game changes. The
    // time scale is the game's own and is left alone. A change made during a frame takes effect at the
    // next; the services hear of it at once.
    void set_paused(bool paused);
    bool paused() const { return paused_; }

    // --- objects ------------------------------------------------------------------------------------
    SceneObject* create_object(std::string name, SceneObject* parent = nullptr);
    // Removes the object and its children at the end of this frame, or after `delay` game seconds.
    void destroy(SceneObject* object, float delay = 0);
    void destroy(Component* component);
    // Keeps a root object (and its children) alive across scene loads.
    void keep_across_loads(SceneObject* object);
    // Destroys every object now, kept ones included (shutting down: before the services go).
    void destroy_all_objects();

    // Objects created inside a batch wake together: every awake() of the batch before any on_enable().
    void begin_batch();
    void end_batch();

    SceneObject* object_at(HandleId id) const;
    Component* component_at(HandleId id) const;
    // Every live object in creation order (including inactive ones).
    const std::vector<SceneObject*>& objects() const { return objects_; }

    // --- finds (objects active in the hierarchy only) ------------------------------------------------
    SceneObject* find_with_tag(std::string_view tag) const;
    void find_all_with_tag(std::string_view tag, std::vector<ObjectRef>& out) const;
    SceneObject* find_by_name(std::string_view name) const;
    // Also inactive objects: scenarios and tools address objects by name whatever their state.
    SceneObject* find_by_name_any(std::string_view name) const;
    // Objects being destroyed (seen from an on_destroy()) are gone for finds already.
    template <class T>
    T* find_object_of_type() const {
        for (SceneObject* o : objects_)
            if (!o->destroyed() && o->active_in_hierarchy())
                if (T* t = o->get_component<T>(); t && t->enabled()) return t;
        return nullptr;
    }
    template <class T>
    void find_objects_of_type(std::vector<T*>& out) const {
        out.clear();
        for (SceneObject* o : objects_)
            if (!o->destroyed() && o->active_in_hierarchy())
                for (auto& c : o->components())
                    if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroyed_) out.push_back(t);
    }

    // --- templates and scenes -------------------------------------------------------------------------
    void set_scene_builder(SceneBuilder* builder) { builder_ = builder; }
    SceneBuilder* scene_builder() const { return builder_; }
    SceneObject* instantiate(const TemplateRef& tmpl, Vec3 position, Quat rotation = {});
    SceneManager& scenes() { return scenes_; }
    // Loads a scene now, outside the frame loop (start-up, tools, tests). False if the scene is invalid.
    bool load_scene_now(const SceneEntry& entry);
    // Called by the scene builder once a scene validated: the old scene's objects go, `build` makes the
    // new ones inside a batch, and the new scene becomes the active one.
    void replace_scene(const SceneEntry& entry, const std::function<void()>& build);
    // How many scenes have replaced the one before (a load that was refused does not count): callers that
    // request a load tell by it whether a scene came in, and whose.
    uint64_t scene_loads() const { return scene_loads_; }

    // --- services -------------------------------------------------------------------------------------
    void add_service(EngineService* service) { services_.push_back(service); }
    void remove_service(EngineService* service);
    // The first service of type S, or null: components reach physics, navigation, audio and input this way.
    template <class S>
    S* find_service() const {
        for (EngineService* s : services_)
            if (auto* typed = dynamic_cast<S*>(s)) return typed;
        return nullptr;
    }
    void set_store(ProgressStore* store) { store_ = store; }
    ProgressStore* store() const { return store_; }
    void set_rendering(bool rendering) { rendering_ = rendering; }

    // --- scheduler (used through Component) ------------------------------------------------------------
    void schedule_invoke(Component& c, void (Component::*method)(), float seconds);
    void cancel_invokes(const Component& c, void (Component::*method)());  // null method: all
    bool is_invoking(const Component& c, void (Component::*method)()) const;
    RoutineId start_routine(Component& c, Routine routine);
    void stop_routine(RoutineId id);
    void stop_routines_of(const Component& c);
    size_t pending_invokes() const { return invokes_.size(); }
    size_t running_routines() const;

  private:
    friend class Component;
    friend class SceneObject;

    struct Invoke {
        double due;
        uint64_t seq;
        HandleId component;
        void (Component::*method)();
    };
    struct RoutineEntry {
        Routine::Handle handle;
        HandleId component;
        uint64_t id;
        bool dead = false;
    };
    struct TimedDestroy {
        double due;
        HandleId object;
    };

    void register_component(SceneObject& o, std::unique_ptr<Component> c);
    void activation_changed(SceneObject& root);
    void refresh_live(Component& c);
    void wake(Component& c);
    void queue_start(Component& c);
    void step_paused_frame();
    void run_starts();
    void run_fixed_steps();
    void run_updates();
    void run_invokes();
    void run_routines();
    void end_of_frame();
    void destroy_now(SceneObject* o);
    void destroy_component_now(Component* c);
    void unload_scene_objects();
    void compact_lists();

    static Engine* current_;
    Time time_;
    SceneManager scenes_;
    SceneBuilder* builder_ = nullptr;
    ProgressStore* store_ = nullptr;
    bool rendering_ = false;
    bool paused_ = false;

    std::vector<SceneObject*> object_slots_{nullptr};
    std::vector<uint32_t> object_generations_{0};
    std::vector<uint32_t> free_object_slots_;
    std::vector<Component*> component_slots_{nullptr};
    std::vector<uint32_t> component_generations_{0};
    std::vector<uint32_t> free_component_slots_;

    std::vector<SceneObject*> objects_;  // creation order, live only
    std::vector<Component*> updaters_;   // started components whose type overrides update()
    std::vector<Component*> fixed_updaters_;
    std::vector<Component*> start_queue_;
    std::vector<Component*> start_batch_;
    std::vector<Component*> wake_batch_;
    int batch_depth_ = 0;
    std::vector<SceneObject*> destroy_queue_;
    std::vector<Component*> component_destroy_queue_;
    std::vector<TimedDestroy> timed_destroys_;
    bool lists_dirty_ = false;
    // Destroyed objects and components stay allocated until the lists pointing at them are compacted.
    std::vector<SceneObject*> object_graveyard_;
    std::vector<std::unique_ptr<Component>> graveyard_;

    std::vector<Invoke> invokes_;
    uint64_t invoke_seq_ = 0;
    std::vector<RoutineEntry> routines_;
    uint64_t routine_seq_ = 0;
    bool in_routines_ = false;

    std::vector<EngineService*> services_;
    uint64_t scene_loads_ = 0;
};

// --- the calls game code makes ------------------------------------------------------------------------
inline Engine& world() {
    return *Engine::current();
}
inline const Time& time() {
    return Engine::current()->time();
}
inline void set_time_scale(float s) {
    Engine::current()->time().set_scale(s);
}
inline SceneObject* find_with_tag(std::string_view tag) {
    return world().find_with_tag(tag);
}
inline void find_all_with_tag(std::string_view tag, std::vector<ObjectRef>& out) {
    world().find_all_with_tag(tag, out);
}
inline SceneObject* find_by_name(std::string_view name) {
    return world().find_by_name(name);
}
template <class T>
T* find_object_of_type() {
    return world().find_object_of_type<T>();
}
inline SceneObject* instantiate(const TemplateRef& t, Vec3 p, Quat r = {}) {
    return world().instantiate(t, p, r);
}
inline void destroy(SceneObject* o, float delay = 0) {
    world().destroy(o, delay);
}
inline void destroy(ObjectRef o, float delay = 0) {
    if (o) world().destroy(o.get(), delay);
}
SceneManager& scenes();

template <class T>
T* SceneObject::add_component() {
    return static_cast<T*>(add_component(registry().get<T>()));
}

}  // namespace engine
