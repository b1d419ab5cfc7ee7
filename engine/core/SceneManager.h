// The build list of scenes and the load requests made during a frame (carried out at its end).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

struct SceneEntry {
    int build_index = -1;  // -1: a scene loaded from a file that is not in the build list
    std::string name;
    std::string file;  // path of the scene file
};

class SceneManager {
  public:
    // The build list is read from its file by the data module (engine/data/BuildList.h).
    void set_build_list(std::vector<SceneEntry> entries) { entries_ = std::move(entries); }
    const std::vector<SceneEntry>& build_list() const { return entries_; }
    const SceneEntry* entry(int build_index) const;
    const SceneEntry* entry(std::string_view name) const;

    // Requests replacing the current scene at the end of this frame. An unknown scene is logged and
    // ignored. The last request of a frame wins.
    void load(int build_index);
    void load(std::string_view name);
    void load_entry(const SceneEntry& entry) { pending_ = entry; }

    int active_build_index() const { return active_.build_index; }
    const std::string& active_name() const { return active_.name; }
    const SceneEntry& active() const { return active_; }
    bool has_pending() const { return pending_.has_value(); }

  private:
    friend class Engine;
    std::vector<SceneEntry> entries_;
    SceneEntry active_;
    std::optional<SceneEntry> pending_;
};

}  // namespace engine
