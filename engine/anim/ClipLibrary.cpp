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

namespace {

// "Name" or "set/Name": plain segments only, so a clip name never reaches outside the clip folder.
bool valid_clip_path(std::string_view name) {
    if (name.empty() || name.find('\\') != std::string_view::npos) return false;
    size_t start = 0;
    int segments = 0;
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string_view::npos) end = name.size();
        const std::string_view segment = name.substr(start, end - start);
        if (segment.empty() || segment == "." || segment == ".." || ++segments > 2) return false;
        start = end + 1;
    }
    return true;
}

}  // namespace

std::string_view clip_name_of(std::string_view path) {
    const size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::shared_ptr<const AnimationClip> ClipLibrary::find(std::string_view name) {
    if (auto it = clips_.find(name); it != clips_.end()) return it->second;
    std::shared_ptr<const AnimationClip> found;
    if (!valid_clip_path(name)) {
        log::error("animation clip \"%.*s\": not a valid clip name", static_cast<int>(name.size()),
                   name.data());
    } else {
        AnimationClip clip;
        std::string error;
        if (load_animation_clip(folder_ + "/" + std::string(name) + ".json", std::string(clip_name_of(name)),
                                clip, error))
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
