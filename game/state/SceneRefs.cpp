// Missing scene references are logged once each: scripted steps run once, but some are looked at every
// frame, and a fault of the scene's set-up should read as one line, not a flood.
#include "game/state/SceneRefs.h"

#include <cstdio>
#include <string_view>

#include "engine/core/Log.h"

// Returns null after logging, so the caller must still check the result before using it.
engine::SceneObject* SceneRefs::object(const engine::ObjectRef& ref, const char* field) {
    engine::SceneObject* o = ref.get();
    if (!o) missing(field, k_no_index, 0);
    return o;
}

engine::SceneObject* SceneRefs::entry(const std::vector<engine::ObjectRef>& list, size_t index,
                                      const char* field) {
    // The range check comes before the list is read, so an index past the end gives null like an
    // unset entry.
    engine::SceneObject* o = index < list.size() ? list[index].get() : nullptr;
    if (!o) missing(field, index, list.size());
    return o;
}

// Builds one key per kind of warning, name and index, such as "mdoors#2", and is true the first
// time that key is seen. The tag keeps a missing entry ('m') apart from a lacking component ('c')
// on the same field. snprintf cuts keys to 159 characters.
bool SceneRefs::first(const char* field, size_t index, char tag) {
    char key[160];
    std::snprintf(key, sizeof key, "%c%s#%zu", tag, field, index);
    return warned_.first(std::string_view(key));
}

void SceneRefs::missing(const char* field, size_t index, size_t size) {
    if (!first(field, index, 'm')) return;
    const char* type = owner_->type().name.c_str();
    const char* name = owner_->object().name().c_str();
    // This test must come first: object() passes size 0, so k_no_index would otherwise fall into
    // the "has no entry" branch.
    if (index == k_no_index) {
        engine::log::warning("%s on \"%s\": %s is not set; skipped", type, name, field);
    } else if (index >= size) {
        engine::log::warning("%s on \"%s\": %s has no entry %zu (%zu entries); skipped", type, name, field,
                             index, size);
    } else {
        engine::log::warning("%s on \"%s\": %s entry %zu is not set; skipped", type, name, field, index);
    }
}

// The component type is not part of the key, so a second type lacking on the same field and index
// is not logged.
void SceneRefs::lacks(const engine::SceneObject& o, const char* field, size_t index, const char* type) {
    if (!first(field, index, 'c')) return;
    engine::log::warning("%s on \"%s\": \"%s\" (%s) has no %s; skipped", owner_->type().name.c_str(),
                         owner_->object().name().c_str(), o.name().c_str(), field, type);
}

// The type name takes the field's place in the key, giving one line per type.
void SceneRefs::report_missing_type(const char* type) {
    if (!first(type, k_no_index, 't')) return;
    engine::log::warning("%s on \"%s\": no %s in the scene; skipped", owner_->type().name.c_str(),
                         owner_->object().name().c_str(), type);
}

// Its own tag 'r' keeps free-text descriptions from silencing a type or field of the same name.
void SceneRefs::report_missing(const char* what) {
    if (!first(what, k_no_index, 'r')) return;
    engine::log::warning("%s on \"%s\": no %s; skipped", owner_->type().name.c_str(),
                         owner_->object().name().c_str(), what);
}
