// The in-memory progress store, where the on-disk store lives by default, and the accessor game code uses.
#include "engine/store/ProgressStore.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"

namespace engine {

int32_t MemoryStore::read(std::string_view key) {
    const auto it = values_.find(key);
    return it == values_.end() ? 0 : it->second;
}

void MemoryStore::write(std::string_view key, int32_t value) {
    const auto it = values_.find(key);
    if (it == values_.end()) {
        values_.emplace(std::string(key), value);
    } else {
        it->second = value;
    }
}

void MemoryStore::write_all_of(std::span<const StoreWrite> writes) {
    for (const StoreWrite& w : writes)
        write(w.key, w.value);
}

std::map<std::string, int32_t> MemoryStore::all() {
    return {values_.begin(), values_.end()};
}

namespace {

// $HOME can be missing when the game is started by a service manager; the password entry still knows.
std::filesystem::path home_folder() {
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0') return home;
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
        found->pw_dir != nullptr) {
        return found->pw_dir;
    }
    return {};
}

}  // namespace

std::string default_store_path() {
    std::filesystem::path base;
    // The XDG rules say an empty or relative value is to be ignored, not resolved against the cwd.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && xdg[0] == '/') {
        base = xdg;
    } else {
        base = home_folder() / ".local" / "share";
    }
    return (base / "morvane" / "progress.db").string();
}

ProgressStore& store() {
    if (ProgressStore* s = Engine::current()->store()) return *s;
    // A run set up without a store (tools, tests) keeps its values in memory rather than crash.
    static MemoryStore fallback;
    static bool warned = false;
    if (!warned) {
        warned = true;
        log::warning("no progress store attached to the engine: values are kept in memory only");
    }
    return fallback;
}

}  // namespace engine
