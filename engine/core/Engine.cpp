// The frame loop, the object and component lifecycle, and the scheduler of delayed calls and routines.
#include "engine/core/Engine.h"

#include <algorithm>
#include <cassert>
#include <exception>
#include <memory>
#include <vector>

#include "engine/core/Log.h"

namespace engine {

Engine* Engine::current_ = nullptr;

namespace detail {
SceneObject* resolve_object(HandleId id) {
    Engine* e = Engine::current();
    return e ? e->object_at(id) : nullptr;
}
Component* resolve_component(HandleId id) {
    Engine* e = Engine::current();
    return e ? e->component_at(id) : nullptr;
}
void dereferenced_nothing(const char* kind, HandleId id) {
    // The run ends here, so the line is written even where the log is quiet.
    log::set_quiet(false);
    log::error(
        "dereferenced a handle to nothing: %s handle (slot %u, generation %u) is empty or what it named "
        "was destroyed",
        kind, id.index, id.generation);
    assert(false && "dereferenced a handle to nothing");
    std::terminate();
}
double game_time_now() {
    return Engine::current()->time().time();
}
double unscaled_time_now() {
    return Engine::current()->time().unscaled_time();
}
uint64_t frame_now() {
    return Engine::current()->time().frame_count();
}
}  // namespace detail

ObjectRef::ObjectRef(const SceneObject* object) : id_(object ? object->handle() : HandleId{}) {}
ComponentRef::ComponentRef(const Component* component) : id_(component ? component->handle() : HandleId{}) {}

namespace {

// Runs one game callback; a throw is logged with the component's type and does not escape the frame.
template <class F>
void guarded(const Component& c, const char* what, F&& f) {
    try {
        f();
    } catch (const std::exception& ex) {
        log::error("%s.%s threw: %s", c.type().name.c_str(), what, ex.what());
    } catch (...) {
        log::error("%s.%s threw an unknown exception", c.type().name.c_str(), what);
    }
}

// The bare name of a routine's function out of the compiler's signature ("Routine Foo::Fire(int)" gives
// "Fire"); "routine" when the compiler gave none.
std::string_view routine_name(const char* signature) {
    if (!signature) return "routine";
    std::string_view s(signature);
    s = s.substr(0, s.find('('));
    if (const size_t cut = s.find_last_of(": "); cut != std::string_view::npos) s.remove_prefix(cut + 1);
    return s.empty() ? std::string_view("routine") : s;
}

// A routine whose body threw is over: the throw is logged as a callback's would be, and the caller ends it.
void report_if_threw(const Component* c, Routine::Handle h) {
    const std::exception_ptr error = std::exchange(h.promise().error, nullptr);
    if (!error) return;
    const std::string_view name = routine_name(h.promise().function);
    const char* type = c ? c->type().name.c_str() : "a destroyed component";
    const char* object = c ? c->object().name().c_str() : "";
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& ex) {
        log::error("%s.%.*s on \"%s\" threw: %s; the routine is stopped", type, static_cast<int>(name.size()),
                   name.data(), object, ex.what());
    } catch (...) {
        log::error("%s.%.*s on \"%s\" threw an unknown exception; the routine is stopped", type,
                   static_cast<int>(name.size()), name.data(), object);
    }
}

// Delays and waits are float seconds and game time sums float frame times, so a delay that should end on
// a frame can miss it by a rounding error (0.3f is a little more than three frames of 0.1f). Anything due
// within this much of now is due now: far below a frame, far above the rounding.
constexpr double k_due_slack = 1e-5;

void collect_subtree(SceneObject& root, std::vector<SceneObject*>& out) {
    out.push_back(&root);
    for (Transform* child : root.transform().children())
        collect_subtree(child->object(), out);
}

// A scratch list for a walk over a subtree, so that switching objects on and off (and re-parenting them)
// allocates nothing once the lists have grown. The walks nest (an on_enable() may switch other objects),
// so every level of nesting borrows a list of its own; each keeps its capacity for the next walk.
template <class T>
class ScratchList {
  public:
    ScratchList() {
        if (depth_ == pool_.size()) pool_.push_back(std::make_unique<std::vector<T>>());
        list_ = pool_[depth_++].get();
    }
    ~ScratchList() {
        list_->clear();
        --depth_;
    }
    ScratchList(const ScratchList&) = delete;
    ScratchList& operator=(const ScratchList&) = delete;

    std::vector<T>& operator*() { return *list_; }

  private:
    inline static std::vector<std::unique_ptr<std::vector<T>>> pool_;
    inline static size_t depth_ = 0;
    std::vector<T>* list_;
};

}  // namespace

Engine::Engine() {
    assert(current_ == nullptr && "only one Engine at a time");
    current_ = this;
    updaters_.reserve(1024);
    fixed_updaters_.reserve(1024);
    start_queue_.reserve(1024);
    invokes_.reserve(256);
    routines_.reserve(256);
    destroy_queue_.reserve(256);
    timed_destroys_.reserve(256);
}

Engine::~Engine() {
    destroy_all_objects();
    for (auto& r : routines_)
        r.handle.destroy();
    routines_.clear();
    current_ = nullptr;
}

// ---- frame loop ------------------------------------------------------------------------------------------

// The frame order. Every frame, exactly:
//   1. platform events -> this frame's input state (services' begin_frame)
//   2. start() of every component created since the last frame
//   3. fixed steps of 0.02 game seconds while the accumulator holds one (at most a few a frame):
//      fixed_update() on all, then the services' fixed step (physics step, trigger callbacks)
//   4. update() on every live behaviour in creation order (objects made now start next frame)
//   5. delayed calls that are due, then routines whose waits are over
//   6. engine steps: navigation agents, animation, camera shake, particles, audio
//   7. render (windowed runs only)
//   8. end of frame: queued and timed destroys, then a pending scene load
void Engine::step_frame(float unscaled_seconds) {
    if (paused_) {
        step_paused_frame();
        return;
    }
    time_.unscaled_delta_ = unscaled_seconds;
    time_.delta_ = unscaled_seconds * time_.scale_;
    time_.time_ += time_.delta_;
    time_.unscaled_time_ += unscaled_seconds;
    ++time_.frame_;

    for (EngineService* s : services_)
        s->begin_frame();
    run_starts();
    run_fixed_steps();
    run_updates();
    run_invokes();
    run_routines();
    for (EngineService* s : services_)
        s->frame_step(time_.delta_);
    if (rendering_)
        for (EngineService* s : services_)
            s->render();
    end_of_frame();
}

// A paused frame: the pause menu's input, the picture, and what the pause menu asked for at the end.
// The deltas read zero, so anything that looks at them sees no time pass.
void Engine::step_paused_frame() {
    time_.delta_ = 0;
    time_.unscaled_delta_ = 0;
    for (size_t i = 0; i < services_.size(); ++i)
        if (services_[i]->runs_while_paused()) services_[i]->begin_frame();
    if (rendering_)
        for (EngineService* s : services_)
            s->render();
    end_of_frame();
}

void Engine::set_paused(bool paused) {
    if (paused == paused_) return;
    paused_ = paused;
    log::info("%s", paused ? "the game is paused" : "the game resumes");
    for (size_t i = 0; i < services_.size(); ++i)
        services_[i]->paused_changed(paused);
}

void Engine::run_starts() {
    // Only the components queued before this pass: anything a start() creates starts next frame.
    const size_t n = start_queue_.size();
    for (size_t i = 0; i < n; ++i) {
        Component* c = start_queue_[i];
        c->start_queued_ = false;
        if (c->destroyed_ || c->started_ || !c->live_) continue;
        c->started_ = true;
        guarded(*c, "start", [c] { c->start(); });
        if (c->type_->has_update) updaters_.push_back(c);
        if (c->type_->has_fixed_update) fixed_updaters_.push_back(c);
    }
    start_queue_.erase(start_queue_.begin(), start_queue_.begin() + static_cast<std::ptrdiff_t>(n));
}

void Engine::run_fixed_steps() {
    const double step = Time::k_fixed_delta;
    time_.fixed_accumulator_ += time_.delta_;
    int steps = 0;
    while (time_.fixed_accumulator_ + 1e-9 >= step && steps < k_max_fixed_steps_per_frame) {
        time_.in_fixed_step_ = true;
        const size_t n = fixed_updaters_.size();
        for (size_t i = 0; i < n; ++i) {
            Component* c = fixed_updaters_[i];
            if (c->live_) guarded(*c, "fixed_update", [c] { c->fixed_update(); });
        }
        for (EngineService* s : services_)
            s->fixed_step(Time::k_fixed_delta);
        time_.in_fixed_step_ = false;
        time_.fixed_accumulator_ -= step;
        ++steps;
    }
    // A frame too long for the step budget drops the rest rather than spiralling.
    if (steps == k_max_fixed_steps_per_frame && time_.fixed_accumulator_ > step) time_.fixed_accumulator_ = 0;
}

// The update pass is the engine's hottest loop: where it happened to fall against 64-byte code lines,
// as code ahead of it came and went, changed its speed by a sixth. Aligned, it no longer depends on that.
[[gnu::aligned(64)]] void Engine::run_updates() {
    const size_t n = updaters_.size();
    Component* const* list = updaters_.data();
    for (size_t i = 0; i < n; ++i) {
        Component* c = list[i];
        if (c->live_) {
            try {
                c->update();
            } catch (const std::exception& ex) {
                log::error("%s.update threw: %s", c->type().name.c_str(), ex.what());
            } catch (...) {
                log::error("%s.update threw an unknown exception", c->type().name.c_str());
            }
            list = updaters_.data();  // update() may have grown the list
        }
    }
}

void Engine::run_invokes() {
    const double now = time_.time_ + k_due_slack;
    const uint64_t limit = invoke_seq_;  // calls scheduled while running wait for the next frame
    for (;;) {
        auto it = std::find_if(invokes_.begin(), invokes_.end(),
                               [&](const Invoke& inv) { return inv.due <= now && inv.seq < limit; });
        if (it == invokes_.end() || it->due > now) break;
        Invoke inv = *it;
        invokes_.erase(it);
        Component* c = component_at(inv.component);
        if (!c || c->destroyed_) continue;
        const MethodInfo* m = c->type_->method(inv.method);
        guarded(*c, m ? m->name.c_str() : "delayed call", [&] { (c->*inv.method)(); });
    }
}

void Engine::run_routines() {
    in_routines_ = true;
    const size_t n = routines_.size();
    const double now = time_.time_ + k_due_slack;
    const double unscaled_now = time_.unscaled_time_ + k_due_slack;
    for (size_t i = 0; i < n; ++i) {
        if (routines_[i].dead) continue;
        Component* c = component_at(routines_[i].component);
        if (!c || c->destroyed_) {
            routines_[i].dead = true;
            continue;
        }
        auto h = routines_[i].handle;
        const auto& p = h.promise();
        if (time_.frame_ < p.wake_frame) continue;
        if ((p.unscaled ? unscaled_now : now) < p.wake_time) continue;
        h.resume();
        if (h.done()) {
            report_if_threw(component_at(routines_[i].component), h);
            routines_[i].dead = true;
        }
    }
    in_routines_ = false;
    auto dead = std::remove_if(routines_.begin(), routines_.end(), [](const RoutineEntry& r) {
        if (r.dead) r.handle.destroy();
        return r.dead;
    });
    routines_.erase(dead, routines_.end());
}

void Engine::end_of_frame() {
    const double now = time_.time_ + k_due_slack;
    for (size_t i = 0; i < timed_destroys_.size();) {
        if (timed_destroys_[i].due <= now) {
            if (SceneObject* o = object_at(timed_destroys_[i].object)) destroy_queue_.push_back(o);
            timed_destroys_[i] = timed_destroys_.back();
            timed_destroys_.pop_back();
        } else {
            ++i;
        }
    }
    // Destroying can queue more (on_destroy() destroying others): run until the queues are empty.
    while (!destroy_queue_.empty() || !component_destroy_queue_.empty()) {
        std::vector<SceneObject*> objs;
        objs.swap(destroy_queue_);
        for (SceneObject* o : objs)
            if (object_at(o->handle_) == o) destroy_now(o);
        std::vector<Component*> comps;
        comps.swap(component_destroy_queue_);
        for (Component* c : comps)
            if (component_at(c->handle_) == c) destroy_component_now(c);
    }
    if (lists_dirty_) compact_lists();

    if (scenes_.pending_) {
        SceneEntry entry = std::move(*scenes_.pending_);
        scenes_.pending_.reset();
        load_scene_now(entry);
    }
}

// ---- objects and lifecycle -------------------------------------------------------------------------------

SceneObject* Engine::create_object(std::string name, SceneObject* parent) {
    auto* o = new SceneObject(std::move(name));
    uint32_t index;
    if (!free_object_slots_.empty()) {
        index = free_object_slots_.back();
        free_object_slots_.pop_back();
    } else {
        index = static_cast<uint32_t>(object_slots_.size());
        object_slots_.push_back(nullptr);
        object_generations_.push_back(1);
    }
    object_slots_[index] = o;
    o->handle_ = {index, object_generations_[index]};
    objects_.push_back(o);
    if (parent) {
        o->transform_.parent_ = &parent->transform_;
        parent->transform_.children_.push_back(&o->transform_);
        o->active_in_hierarchy_ = parent->active_in_hierarchy_;
        o->persistent_ = parent->persistent_;
    }
    return o;
}

Component* SceneObject::add_component(const TypeInfo& type) {
    std::unique_ptr<Component> c = type.create();
    Component* raw = c.get();
    raw->type_ = &type;
    Engine::current()->register_component(*this, std::move(c));
    return raw;
}

Component* SceneObject::get_component(const TypeInfo& type) const {
    for (auto& c : components_)
        if (!c->destroyed_ && type.is_instance(*c)) return c.get();
    return nullptr;
}

void Engine::register_component(SceneObject& o, std::unique_ptr<Component> c) {
    Component* raw = c.get();
    raw->object_ = &o;
    uint32_t index;
    if (!free_component_slots_.empty()) {
        index = free_component_slots_.back();
        free_component_slots_.pop_back();
    } else {
        index = static_cast<uint32_t>(component_slots_.size());
        component_slots_.push_back(nullptr);
        component_generations_.push_back(1);
    }
    component_slots_[index] = raw;
    raw->handle_ = {index, component_generations_[index]};
    o.components_.push_back(std::move(c));
    if (batch_depth_ > 0) {
        wake_batch_.push_back(raw);
    } else {
        wake(*raw);
    }
}

void Engine::begin_batch() {
    ++batch_depth_;
}

void Engine::end_batch() {
    assert(batch_depth_ > 0);
    if (--batch_depth_ > 0) return;
    std::vector<Component*> batch;
    batch.swap(wake_batch_);
    // Every awake() of the batch before any on_enable(), so components can find each other first.
    for (Component* c : batch) {
        if (component_at(c->handle_) != c || c->destroyed_ || c->awoken_) continue;
        if (!c->object_->active_in_hierarchy_) continue;
        c->awoken_ = true;
        guarded(*c, "awake", [c] { c->awake(); });
    }
    for (Component* c : batch)
        if (component_at(c->handle_) == c) refresh_live(*c);
}

void Engine::wake(Component& c) {
    if (c.destroyed_ || c.awoken_ || !c.object_->active_in_hierarchy_) return;
    c.awoken_ = true;
    guarded(c, "awake", [&c] { c.awake(); });
    refresh_live(c);
}

void Engine::refresh_live(Component& c) {
    const bool should =
        c.enabled_ && c.awoken_ && !c.destroyed_ && c.object_->active_in_hierarchy_ && !c.object_->destroyed_;
    if (should == c.live_) return;
    c.live_ = should;
    if (should) {
        guarded(c, "on_enable", [&c] { c.on_enable(); });
        if (!c.started_) queue_start(c);
    } else {
        guarded(c, "on_disable", [&c] { c.on_disable(); });
    }
}

void Engine::queue_start(Component& c) {
    if (c.start_queued_ || c.started_) return;
    c.start_queued_ = true;
    start_queue_.push_back(&c);
}

void SceneObject::set_active(bool active) {
    if (active_self_ == active) return;
    active_self_ = active;
    Engine::current()->activation_changed(*this);
}

void Engine::activation_changed(SceneObject& root) {
    ScratchList<SceneObject*> subtree_list;
    std::vector<SceneObject*>& subtree = *subtree_list;
    collect_subtree(root, subtree);
    ScratchList<Component*> newly_active_list;
    std::vector<Component*>& newly_active = *newly_active_list;
    for (SceneObject* o : subtree) {
        Transform* parent = o->transform_.parent_;
        const bool parent_active = parent ? parent->object().active_in_hierarchy_ : true;
        const bool now = o->active_self_ && parent_active;
        if (now == o->active_in_hierarchy_) continue;
        o->active_in_hierarchy_ = now;
        for (auto& c : o->components_) {
            if (now) {
                newly_active.push_back(c.get());
            } else {
                stop_routines_of(*c);
                refresh_live(*c);
            }
        }
    }
    // Objects waking for the first time: every awake() before the on_enable() calls. Inside a batch they
    // wake with the batch instead, so the batch's order holds.
    if (batch_depth_ > 0) {
        for (Component* c : newly_active) {
            if (c->awoken_) {
                refresh_live(*c);
            } else if (!c->destroyed_) {
                wake_batch_.push_back(c);
            }
        }
        return;
    }
    for (Component* c : newly_active) {
        if (c->destroyed_ || c->awoken_ || !c->object_->active_in_hierarchy_) continue;
        c->awoken_ = true;
        guarded(*c, "awake", [c] { c->awake(); });
    }
    for (Component* c : newly_active)
        if (component_at(c->handle_) == c) refresh_live(*c);
}

void Component::set_enabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    Engine::current()->refresh_live(*this);
}

Transform& Component::transform() const {
    return object_->transform();
}

void Engine::destroy(SceneObject* object, float delay) {
    if (!object || object->destroyed_) return;
    if (delay > 0) {
        timed_destroys_.push_back({time_.time_ + delay, object->handle_});
    } else {
        destroy_queue_.push_back(object);
    }
}

void Engine::destroy(Component* component) {
    if (component && !component->destroyed_) component_destroy_queue_.push_back(component);
}

void Engine::destroy_now(SceneObject* root) {
    if (root->destroyed_) return;
    std::vector<SceneObject*> subtree;
    collect_subtree(*root, subtree);
    for (SceneObject* o : subtree)
        o->destroyed_ = true;
    for (SceneObject* o : subtree)
        for (auto& c : o->components_) {
            stop_routines_of(*c);
            refresh_live(*c);  // the object is marked destroyed: this runs on_disable() on live ones
        }
    for (SceneObject* o : subtree)
        for (auto& c : o->components_) {
            if (c->awoken_) guarded(*c, "on_destroy", [&c] { c->on_destroy(); });
            c->destroyed_ = true;
            cancel_invokes(*c, nullptr);
            component_slots_[c->handle_.index] = nullptr;
            ++component_generations_[c->handle_.index];
            free_component_slots_.push_back(c->handle_.index);
        }
    if (Transform* parent = root->transform_.parent_) {
        auto& siblings = parent->children_;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), &root->transform_), siblings.end());
    }
    for (SceneObject* o : subtree) {
        object_slots_[o->handle_.index] = nullptr;
        ++object_generations_[o->handle_.index];
        free_object_slots_.push_back(o->handle_.index);
    }
    lists_dirty_ = true;
    for (SceneObject* o : subtree)
        o->transform_.children_.clear();
    object_graveyard_.insert(object_graveyard_.end(), subtree.begin(), subtree.end());
}

void Engine::destroy_component_now(Component* c) {
    stop_routines_of(*c);
    c->destroyed_ = true;
    refresh_live(*c);
    if (c->awoken_) guarded(*c, "on_destroy", [c] { c->on_destroy(); });
    cancel_invokes(*c, nullptr);
    component_slots_[c->handle_.index] = nullptr;
    ++component_generations_[c->handle_.index];
    free_component_slots_.push_back(c->handle_.index);
    auto& list = c->object_->components_;
    auto it = std::find_if(list.begin(), list.end(), [c](auto& p) { return p.get() == c; });
    // Lists still point at it until compacted: hand ownership to a graveyard cleared there.
    graveyard_.push_back(std::move(*it));
    list.erase(it);
    lists_dirty_ = true;
}

void Engine::compact_lists() {
    auto gone = [this](Component* c) { return component_at(c->handle_) != c; };
    updaters_.erase(std::remove_if(updaters_.begin(), updaters_.end(), gone), updaters_.end());
    fixed_updaters_.erase(std::remove_if(fixed_updaters_.begin(), fixed_updaters_.end(), gone),
                          fixed_updaters_.end());
    start_queue_.erase(std::remove_if(start_queue_.begin(), start_queue_.end(), gone), start_queue_.end());
    objects_.erase(
        std::remove_if(objects_.begin(), objects_.end(), [](SceneObject* o) { return o->destroyed_; }),
        objects_.end());
    graveyard_.clear();
    for (SceneObject* o : object_graveyard_)
        delete o;
    object_graveyard_.clear();
    lists_dirty_ = false;
}

SceneObject::~SceneObject() = default;

SceneObject* Engine::object_at(HandleId id) const {
    if (id.index == 0 || id.index >= object_slots_.size()) return nullptr;
    return object_generations_[id.index] == id.generation ? object_slots_[id.index] : nullptr;
}

Component* Engine::component_at(HandleId id) const {
    if (id.index == 0 || id.index >= component_slots_.size()) return nullptr;
    return component_generations_[id.index] == id.generation ? component_slots_[id.index] : nullptr;
}

void Engine::keep_across_loads(SceneObject* object) {
    if (!object) return;
    if (object->transform().parent()) {
        log::warning("keep_across_loads: \"%s\" is not a root object; keeping its root instead",
                     object->name().c_str());
        while (object->transform().parent())
            object = &object->transform().parent()->object();
    }
    std::vector<SceneObject*> subtree;
    collect_subtree(*object, subtree);
    for (SceneObject* o : subtree)
        o->persistent_ = true;
}

// ---- finds -----------------------------------------------------------------------------------------------

SceneObject* Engine::find_with_tag(std::string_view tag) const {
    for (SceneObject* o : objects_)
        if (!o->destroyed_ && o->active_in_hierarchy_ && o->tag_ == tag) return o;
    return nullptr;
}

void Engine::find_all_with_tag(std::string_view tag, std::vector<ObjectRef>& out) const {
    out.clear();
    for (SceneObject* o : objects_)
        if (!o->destroyed_ && o->active_in_hierarchy_ && o->tag_ == tag) out.emplace_back(o);
}

SceneObject* Engine::find_by_name(std::string_view name) const {
    for (SceneObject* o : objects_)
        if (!o->destroyed_ && o->active_in_hierarchy_ && o->name_ == name) return o;
    return nullptr;
}

SceneObject* Engine::find_by_name_any(std::string_view name) const {
    for (SceneObject* o : objects_)
        if (!o->destroyed_ && o->name_ == name) return o;
    return nullptr;
}

// ---- templates and scenes
// ----------------------------------------------------------------------------------

SceneObject* Engine::instantiate(const TemplateRef& tmpl, Vec3 position, Quat rotation) {
    if (!tmpl) {
        log::error("instantiate: template \"%s\" is not set or unknown; nothing made", tmpl.name.c_str());
        return nullptr;
    }
    if (!builder_) {
        log::error("instantiate: no scene builder; template \"%s\" not made", tmpl.name.c_str());
        return nullptr;
    }
    return builder_->instantiate(*this, tmpl, position, rotation);
}

bool Engine::load_scene_now(const SceneEntry& entry) {
    if (!builder_) {
        log::error("cannot load scene \"%s\": no scene builder", entry.name.c_str());
        return false;
    }
    return builder_->build_scene(*this, entry);
}

void Engine::destroy_all_objects() {
    std::vector<SceneObject*> roots;
    for (SceneObject* o : objects_)
        if (!o->destroyed_ && !o->transform().parent()) roots.push_back(o);
    for (SceneObject* o : roots)
        destroy_now(o);
    compact_lists();
}

void Engine::unload_scene_objects() {
    std::vector<SceneObject*> roots;
    for (SceneObject* o : objects_)
        if (!o->destroyed_ && !o->persistent_ && !o->transform().parent()) roots.push_back(o);
    for (SceneObject* o : roots)
        destroy_now(o);
    // Destroys queued for the old scene's objects are moot now.
    destroy_queue_.erase(std::remove_if(destroy_queue_.begin(), destroy_queue_.end(),
                                        [this](SceneObject* o) { return object_at(o->handle_) != o; }),
                         destroy_queue_.end());
    compact_lists();
}

void Engine::replace_scene(const SceneEntry& entry, const std::function<void()>& build) {
    ++scene_loads_;
    for (EngineService* s : services_)
        s->scene_unloading();
    unload_scene_objects();
    scenes_.active_ = entry;
    begin_batch();
    build();
    end_batch();
    for (EngineService* s : services_)
        s->scene_loaded();
}

void Engine::remove_service(EngineService* service) {
    services_.erase(std::remove(services_.begin(), services_.end(), service), services_.end());
}

// ---- scheduler -------------------------------------------------------------------------------------------

void Engine::schedule_invoke(Component& c, void (Component::*method)(), float seconds) {
    if (c.destroyed_) return;
    Invoke inv{time_.time_ + std::max(0.0f, seconds), invoke_seq_++, c.handle_, method};
    auto pos = std::upper_bound(invokes_.begin(), invokes_.end(), inv, [](const Invoke& a, const Invoke& b) {
        return a.due < b.due || (a.due == b.due && a.seq < b.seq);
    });
    invokes_.insert(pos, inv);
}

void Engine::cancel_invokes(const Component& c, void (Component::*method)()) {
    invokes_.erase(std::remove_if(invokes_.begin(), invokes_.end(),
                                  [&](const Invoke& inv) {
                                      return inv.component == c.handle_ && (!method || inv.method == method);
                                  }),
                   invokes_.end());
}

bool Engine::is_invoking(const Component& c, void (Component::*method)()) const {
    return std::any_of(invokes_.begin(), invokes_.end(), [&](const Invoke& inv) {
        return inv.component == c.handle_ && (!method || inv.method == method);
    });
}

RoutineId Engine::start_routine(Component& c, Routine routine) {
    Routine::Handle h = routine.release();
    if (!h) return {};
    if (c.destroyed_ || !c.object_->active_in_hierarchy_) {
        log::warning("%s: routine not started: its object is inactive or destroyed", c.type().name.c_str());
        h.destroy();
        return {};
    }
    const uint64_t id = ++routine_seq_;
    routines_.push_back({h, c.handle_, id, false});
    // The first step may start, stop or end routines, itself included. While any routine body is running
    // nothing leaves the list (a stopped routine may be the one running), and this entry is found again
    // by its id, as a nested start may have moved it.
    const bool outermost = !in_routines_;
    in_routines_ = true;
    h.resume();  // runs up to its first wait
    in_routines_ = !outermost;
    if (h.done()) {
        report_if_threw(component_at(c.handle_), h);
        stop_routine({id});
    }
    if (outermost) {
        // Outside the routine pass: finished or stopped entries can go now.
        auto dead = std::remove_if(routines_.begin(), routines_.end(), [](const RoutineEntry& r) {
            if (r.dead) r.handle.destroy();
            return r.dead;
        });
        routines_.erase(dead, routines_.end());
    }
    return {id};
}

void Engine::stop_routine(RoutineId id) {
    for (auto& r : routines_)
        if (r.id == id.value) r.dead = true;
}

void Engine::stop_routines_of(const Component& c) {
    for (auto& r : routines_)
        if (r.component == c.handle_) r.dead = true;
}

size_t Engine::running_routines() const {
    return static_cast<size_t>(
        std::count_if(routines_.begin(), routines_.end(), [](const RoutineEntry& r) { return !r.dead; }));
}

void Component::schedule_invoke(void (Component::*method)(), float seconds) {
    Engine::current()->schedule_invoke(*this, method, seconds);
}
void Component::cancel_invoke_member(void (Component::*method)()) {
    Engine::current()->cancel_invokes(*this, method);
}
void Component::cancel_all_invokes() {
    Engine::current()->cancel_invokes(*this, nullptr);
}
bool Component::is_invoking_member(void (Component::*method)()) const {
    return Engine::current()->is_invoking(*this, method);
}
void Component::invoke(std::string_view method_name, float seconds) {
    const MethodInfo* m = type_->method(method_name);
    if (!m || !m->plain) {
        log::error("%s: no method \"%.*s\" without arguments to call later", type_->name.c_str(),
                   static_cast<int>(method_name.size()), method_name.data());
        return;
    }
    schedule_invoke(m->plain, seconds);
}
RoutineId Component::start_routine(Routine routine) {
    return Engine::current()->start_routine(*this, std::move(routine));
}
void Component::stop_routine(RoutineId id) {
    Engine::current()->stop_routine(id);
}
void Component::stop_all_routines() {
    Engine::current()->stop_routines_of(*this);
}

SceneManager& scenes() {
    return Engine::current()->scenes();
}

}  // namespace engine

namespace engine {

void SceneObject::hierarchy_changed() {
    Transform* parent = transform_.parent_;
    ScratchList<SceneObject*> subtree_list;
    std::vector<SceneObject*>& subtree = *subtree_list;
    collect_subtree(*this, subtree);
    const bool keep = parent ? parent->object().persistent_ : persistent_;
    for (SceneObject* o : subtree)
        o->persistent_ = keep;
    // Re-evaluates activity of the subtree under its new parent.
    const bool parent_active = parent ? parent->object().active_in_hierarchy_ : true;
    if ((active_self_ && parent_active) != active_in_hierarchy_) Engine::current()->activation_changed(*this);
}

}  // namespace engine
