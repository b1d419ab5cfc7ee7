// Synthesis on first use and caching of sound clips.
#include "engine/audio/SoundBank.h"

#include "engine/audio/SoundSynth.h"
#include "engine/core/Log.h"

namespace engine {

// Turns a sound name into a shared, read-only clip: find() answers from the map when it can, else
// renders the recipe file and stores the outcome, while add() puts ready-made clips in the same
// map.
SoundBank::SoundBank(std::string folder) : folder_(std::move(folder)) {}

std::string SoundBank::default_folder() {
    return std::string(MORVANE_DATA_DIR) + "/assets/sounds";
}

SoundBank& SoundBank::shared() {
    static SoundBank bank(default_folder());
    return bank;
}

std::shared_ptr<const AudioClip> SoundBank::find(std::string_view name) {
    if (auto it = clips_.find(name); it != clips_.end()) return it->second;
    std::shared_ptr<const AudioClip> found;
    // The name becomes part of a file path, so separators and ".." are refused before a file is
    // read.
    if (name.empty() || name.find_first_of("/\\") != std::string_view::npos || name.find("..") != name.npos) {
        log::error("sound \"%.*s\": not a valid sound name", static_cast<int>(name.size()), name.data());
    } else {
        AudioClip clip;
        std::string error;
        if (synthesise_file(folder_ + "/" + std::string(name) + ".json", std::string(name), clip, error))
            found = std::make_shared<const AudioClip>(std::move(clip));
        else
            log::error("sound \"%.*s\": %s", static_cast<int>(name.size()), name.data(), error.c_str());
    }
    // Failures are stored too, as null, so later calls return without reading the file again;
    // add() can still replace the entry.
    clips_.emplace(std::string(name), found);
    return found;
}

void SoundBank::add(AudioClip clip) {
    // Copied first because the right-hand side below, which moves the clip away, is evaluated
    // before the map key.
    std::string name = clip.name;
    clips_[std::move(name)] = std::make_shared<const AudioClip>(std::move(clip));
}

}  // namespace engine
