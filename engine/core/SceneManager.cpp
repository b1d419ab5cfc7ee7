// Looking scenes up in the build list and taking scene load requests.
#include "engine/core/SceneManager.h"

#include "engine/core/Log.h"

namespace engine {

// Both lookups scan the build list in order and give the first match or null; both loads copy that
// match into pending_, and a failed one leaves an earlier request standing. The returned pointers
// aim into entries_, so replacing the build list invalidates them.
const SceneEntry* SceneManager::entry(int build_index) const {
    for (auto& e : entries_)
        if (e.build_index == build_index) return &e;
    return nullptr;
}

const SceneEntry* SceneManager::entry(std::string_view name) const {
    for (auto& e : entries_)
        if (e.name == name) return &e;
    return nullptr;
}

void SceneManager::load(int build_index) {
    if (const SceneEntry* e = entry(build_index)) {
        pending_ = *e;
    } else {
        log::error("load scene: no scene with build index %d in the build list", build_index);
    }
}

void SceneManager::load(std::string_view name) {
    if (const SceneEntry* e = entry(name)) {
        pending_ = *e;
    } else {
        // A string_view need not be null-terminated, so its length goes in as the int precision.
        log::error("load scene: no scene named \"%.*s\" in the build list", static_cast<int>(name.size()),
                   name.data());
    }
}

}  // namespace engine
