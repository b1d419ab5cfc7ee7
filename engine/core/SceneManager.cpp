// Reading the build list and taking scene load requests.
#include "engine/core/SceneManager.h"

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "engine/core/Log.h"

namespace engine {

std::string SceneManager::load_build_list(const std::string& path) {
    std::ifstream in(path);
    if (!in) return path + ": cannot open the build list";
    std::stringstream text;
    text << in.rdbuf();
    nlohmann::json j = nlohmann::json::parse(text.str(), nullptr, false);
    if (j.is_discarded()) return path + ": not valid JSON";
    if (!j.is_object() || !j.contains("scenes") || !j["scenes"].is_array())
        return path + ": expected an object with an array \"scenes\"";
    std::vector<SceneEntry> entries;
    std::set<int> indices;
    std::set<std::string> names;
    const auto folder = std::filesystem::path(path).parent_path();
    for (size_t i = 0; i < j["scenes"].size(); ++i) {
        const auto& s = j["scenes"][i];
        const std::string where = path + ": scenes[" + std::to_string(i) + "]";
        if (!s.is_object()) return where + ": expected an object";
        if (!s.contains("name") || !s["name"].is_string()) return where + ".name: expected a string";
        if (!s.contains("file") || !s["file"].is_string()) return where + ".file: expected a string";
        if (!s.contains("index") || !s["index"].is_number_integer())
            return where + ".index: expected an integer";
        SceneEntry e{s["index"].get<int>(), s["name"].get<std::string>(),
                     (folder / s["file"].get<std::string>()).string()};
        if (e.build_index < 0) return where + ".index: expected an index of 0 or more";
        if (!indices.insert(e.build_index).second)
            return where + ".index: build index " + std::to_string(e.build_index) + " is listed twice";
        if (!names.insert(e.name).second) return where + ".name: scene \"" + e.name + "\" is listed twice";
        entries.push_back(std::move(e));
    }
    entries_ = std::move(entries);
    return {};
}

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
        log::error("load scene: no scene named \"%.*s\" in the build list", static_cast<int>(name.size()),
                   name.data());
    }
}

}  // namespace engine
