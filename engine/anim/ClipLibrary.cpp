// Loading and caching of animation clip files.
#include "engine/anim/ClipLibrary.h"

#include "engine/core/Log.h"

namespace engine {

ClipLibrary::ClipLibrary(std::string folder) : folder_(std::move(folder)) {}

std::string ClipLibrary::default_folder() {
    return std::string(MORVANE_DATA_DIR) + "/assets/anim";
}

ClipLibrary& ClipLibrary::shared() {
    static ClipLibrary library(default_folder());
    return library;
}

std::shared_ptr<const AnimationClip> ClipLibrary::find(std::string_view name) {
    if (auto it = clips_.find(name); it != clips_.end()) return it->second;
    std::shared_ptr<const AnimationClip> found;
    if (name.empty() || name.find_first_of("/\\") != std::string_view::npos || name.find("..") != name.npos) {
        log::error("animation clip \"%.*s\": not a valid clip name", static_cast<int>(name.size()),
                   name.data());
    } else {
        AnimationClip clip;
        std::string error;
        if (load_animation_clip(folder_ + "/" + std::string(name) + ".json", std::string(name), clip, error))
            found = std::make_shared<const AnimationClip>(std::move(clip));
        else
            log::error("animation clip \"%.*s\": %s", static_cast<int>(name.size()), name.data(),
                       error.c_str());
    }
    clips_.emplace(std::string(name), found);
    return found;
}

void ClipLibrary::add(AnimationClip clip) {
    std::string name = clip.name;
    clips_[std::move(name)] = std::make_shared<const AnimationClip>(std::move(clip));
}

}  // namespace engine
