// Reading and validating the build list.
#include "engine/data/BuildList.h"

#include <climits>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>

#include "engine/data/DataFile.h"

namespace engine::data {

using Json = nlohmann::json;

// Reads the build list in one pass that gathers errors, and hands the entries over only when there
// were none. A fault in the file as a whole (unreadable, not an object, no array) ends the reading
// at once, while a faulty entry is reported and the next one still read, so one run shows as much
// as it can. load_build_list puts the same reading in front of the scene manager, so the manager's
// list is replaced by a complete one or left alone.
std::vector<std::string> read_build_list(const std::string& path, std::vector<SceneEntry>& out,
                                         const std::string& display_root) {
    std::vector<std::string> errors;
    const std::string shown = shown_path(display_root, path);
    const auto error = [&](const std::string& at, const std::string& what) {
        errors.push_back(shown + ": " + (at.empty() ? "" : at + ": ") + what);
    };
    Json j;
    if (!read_json_file(path, shown, j, errors)) return errors;
    if (!j.is_object()) {
        error("", "expected an object with an array \"scenes\", got " + json_kind(j));
        return errors;
    }
    for (auto it = j.begin(); it != j.end(); ++it)
        if (it.key() != "scenes") error("", "unknown key \"" + it.key() + "\" (a build list has \"scenes\")");
    const auto scenes = j.find("scenes");
    if (scenes == j.end()) {
        error("", "missing \"scenes\" (an array of scene entries)");
        return errors;
    }
    if (!scenes->is_array()) {
        error("scenes", "expected an array of scene entries, got " + json_kind(*scenes));
        return errors;
    }

    std::vector<SceneEntry> entries;
    std::map<int, std::string> index_at;         // build index -> the entry that lists it
    std::map<std::string, std::string> name_at;  // name -> the entry that lists it
    const auto folder = std::filesystem::path(path).parent_path();
    for (size_t i = 0; i < scenes->size(); ++i) {
        const Json& s = (*scenes)[i];
        const std::string at = "scenes[" + std::to_string(i) + "]";
        if (!s.is_object()) {
            error(at, "expected a scene entry {\"index\", \"name\", \"file\"}, got " + json_kind(s));
            continue;
        }
        for (auto it = s.begin(); it != s.end(); ++it)
            if (it.key() != "index" && it.key() != "name" && it.key() != "file")
                error(at, "unknown key \"" + it.key() + "\" (a scene entry has index, name, file)");
        SceneEntry e;
        // Cleared by a missing or badly typed value. Such an entry is kept out of the duplicate
        // checks below, where its default index or empty name could clash with a good one.
        bool ok = true;
        if (auto v = s.find("index"); v == s.end()) {
            ok = false;
            error(at, "missing \"index\" (a build index, 0 or more)");
        } else if (!integer_in(*v, 0, INT_MAX, e.build_index)) {
            ok = false;
            error(at + ".index", "expected an integer 0 or more, got " + json_kind(*v));
        }
        for (auto [key, value] : {std::pair{"name", &e.name}, std::pair{"file", &e.file}}) {
            auto v = s.find(key);
            if (v == s.end()) {
                ok = false;
                error(at, std::string("missing \"") + key + "\" (a string)");
            } else if (!v->is_string() || v->get<std::string>().empty()) {
                ok = false;
                error(at + "." + key, "expected a string that is not empty, got " + json_kind(*v));
            } else {
                *value = v->get<std::string>();
            }
        }
        if (!ok) continue;
        // emplace keeps the first entry and returns it, so the message can name both places: with
        // index 2 at scenes[0] and scenes[3], the error stands at scenes[3].index and says "also
        // at scenes[0]".
        if (auto [first, fresh] = index_at.emplace(e.build_index, at); !fresh) {
            error(at + ".index", "build index " + std::to_string(e.build_index) +
                                     " is listed twice (also at " + first->second + ")");
        }
        if (auto [first, fresh] = name_at.emplace(e.name, at); !fresh) {
            error(at + ".name", "scene \"" + e.name + "\" is listed twice (also at " + first->second + ")");
        }
        // "menu.json" listed in scenes/build.json becomes scenes/menu.json; an absolute path
        // replaces the folder, as operator/ does for paths.
        e.file = (folder / e.file).string();
        entries.push_back(std::move(e));
    }
    // Duplicates and unknown keys do not stop their entry from being collected, so this test of
    // the error list is what keeps such a list from reaching `out`.
    if (errors.empty()) out = std::move(entries);
    return errors;
}

std::vector<std::string> load_build_list(SceneManager& scenes, const std::string& path,
                                         const std::string& display_root) {
    std::vector<SceneEntry> entries;
    std::vector<std::string> errors = read_build_list(path, entries, display_root);
    if (errors.empty()) scenes.set_build_list(std::move(entries));
    return errors;
}

}  // namespace engine::data
