// Animation clips by name: added in code, or read once from FOLDER/NAME.json when first asked for.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "engine/anim/AnimationClip.h"

namespace engine {

class ClipLibrary {
  public:
    explicit ClipLibrary(std::string folder);

    // The library reading the game's clips (MORVANE_DATA_DIR/assets/anim): what players use when no
    // AnimationService with a folder of its own is running.
    static ClipLibrary& shared();
    static std::string default_folder();

    const std::string& folder() const { return folder_; }

    // The clip at `name` ("Name", or "set/Name" for FOLDER/set/Name.json: sets let creatures and items each
    // have their own "Idle"; the clip is called by its last part), or null when there is none; a missing or
    // bad file is logged once (file, JSON path and what is wrong) and stays missing. Clips are shared: a
    // player keeps its clips alive.
    std::shared_ptr<const AnimationClip> find(std::string_view name);
    // Adds a clip made in code, replacing one of the same name for players that resolve it from now on.
    void add(AnimationClip clip);

  private:
    std::string folder_;
    std::map<std::string, std::shared_ptr<const AnimationClip>, std::less<>> clips_;  // null: failed to load
};

// The name a clip at `path` goes by: the part after the last '/'.
std::string_view clip_name_of(std::string_view path);

}  // namespace engine
