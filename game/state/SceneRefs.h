// The scene references a scripted component reaches through its fields: an unset field, or an index past a
// list's end, is skipped with one log line naming the component, the field and the index.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Engine.h"
#include "engine/core/Handle.h"
#include "engine/core/SceneObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/WarnOnce.h"

class SceneRefs {
  public:
    explicit SceneRefs(const engine::Component& owner) : owner_(&owner) {}

    // The object `ref` names, or null (logged once for `field`).
    engine::SceneObject* object(const engine::ObjectRef& ref, const char* field);
    // Entry `index` of an object list, or null (logged once per field and index).
    engine::SceneObject* entry(const std::vector<engine::ObjectRef>& list, size_t index, const char* field);
    template <class T>
    T* entry(const std::vector<engine::Ref<T>>& list, size_t index, const char* field) {
        T* c = index < list.size() ? list[index].get() : nullptr;
        if (!c) missing(field, index, list.size());
        return c;
    }
    template <class T>
    T* get(const engine::Ref<T>& ref, const char* field) {
        T* c = ref.get();
        if (!c) missing(field, k_no_index, 0);
        return c;
    }
    // Component T on the object `ref` names, or null (logged once for `field`: no object, or no T on it).
    template <class T>
    T* component(const engine::ObjectRef& ref, const char* field) {
        engine::SceneObject* o = object(ref, field);
        if (!o) return nullptr;
        T* c = o->get_component<T>();
        if (!c) lacks(*o, field, k_no_index, engine::registry().get<T>().name.c_str());
        return c;
    }
    // The same on entry `index` of a list.
    template <class T>
    T* component_at(const std::vector<engine::ObjectRef>& list, size_t index, const char* field) {
        engine::SceneObject* o = entry(list, index, field);
        if (!o) return nullptr;
        T* c = o->get_component<T>();
        if (!c) lacks(*o, field, index, engine::registry().get<T>().name.c_str());
        return c;
    }

    // The scene's component of type T, kept in `cache` and looked for again once it is gone; null (logged
    // once) when the scene has none.
    template <class T>
    T* scene_one(engine::Ref<T>& cache) {
        if (!cache) cache = engine::find_object_of_type<T>();
        if (!cache) report_missing_type(engine::registry().get<T>().name.c_str());
        return cache.get();
    }

    // Logs once that `what` (a part the step needs that is no field of its own) is missing.
    void report_missing(const char* what);

    void set_active(const engine::ObjectRef& ref, const char* field, bool on) {
        if (engine::SceneObject* o = object(ref, field)) o->set_active(on);
    }
    void set_active(const std::vector<engine::ObjectRef>& list, size_t index, const char* field, bool on) {
        if (engine::SceneObject* o = entry(list, index, field)) o->set_active(on);
    }

  private:
    void report_missing_type(const char* type);
    static constexpr size_t k_no_index = static_cast<size_t>(-1);
    void missing(const char* field, size_t index, size_t size);
    void lacks(const engine::SceneObject& o, const char* field, size_t index, const char* type);
    // True the first time the key made of `field` and `index` is met.
    bool first(const char* field, size_t index, char tag);

    const engine::Component* owner_;
    engine::WarnOncePerKey<std::string> warned_;
};
