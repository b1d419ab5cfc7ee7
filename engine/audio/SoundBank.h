// Sound clips by name: added in code, or synthesised once from FOLDER/NAME.json when first asked for.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "engine/audio/AudioClip.h"

namespace engine {

class SoundBank {
  public:
    explicit SoundBank(std::string folder);

    // The bank of the game's recipes (MORVANE_DATA_DIR/assets/sounds): what sources use when no
    // AudioService with a folder of its own is running.
    static SoundBank& shared();
    static std::string default_folder();

    const std::string& folder() const { return folder_; }

    // The clip called `name`, or null when there is none; a missing or bad recipe is logged once (file, JSON
    // path and what is wrong) and stays missing. Sources keep the clips they play alive.
    std::shared_ptr<const AudioClip> find(std::string_view name);
    // Adds a clip made in code, replacing one of the same name for look-ups from now on.
    void add(AudioClip clip);

  private:
    std::string folder_;
    std::map<std::string, std::shared_ptr<const AudioClip>, std::less<>> clips_;  // null: failed
};

}  // namespace engine
