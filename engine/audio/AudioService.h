// The audio step: once a frame it hands every sounding voice to the audio device and moves every
// enabled SoundSource on. Sound runs on unscaled time, like a real sound card: a time scale of 0 (a paused
// game) does not stop playing sounds; pause them where the game pauses.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioDevice.h"
#include "engine/audio/SoundBank.h"
#include "engine/core/ComponentList.h"
#include "engine/core/Engine.h"

namespace engine {

class SoundSource;
class AudioListener;

class AudioService : public EngineService {
  public:
    // Recipes from the shared bank (MORVANE_DATA_DIR/assets/sounds); a silent device.
    AudioService();
    // Recipes from `recipe_folder`; a silent device.
    explicit AudioService(std::string recipe_folder);
    ~AudioService() override;
    AudioService(const AudioService&) = delete;
    AudioService& operator=(const AudioService&) = delete;

    SoundBank& sounds() { return *bank_; }
    AudioDevice& device() { return *device_; }
    void set_device(std::unique_ptr<AudioDevice> device);

    // This frame's voices, as handed to the device.
    const std::vector<Voice>& voices() const { return voices_; }
    // The first enabled listener, or null.
    AudioListener* listener() const;
    size_t source_count() const;

    // Uses the frame's unscaled time, whatever the game's time scale.
    void frame_step(float scaled_dt) override;

    // Kept up to date by the components' on_enable() and on_disable().
    void add(SoundSource& source);
    void remove(SoundSource& source);
    void add(AudioListener& listener);
    void remove(AudioListener& listener);

  private:
    static constexpr size_t k_reserved_sources = 256;
    static constexpr size_t k_reserved_listeners = 4;

    std::unique_ptr<SoundBank> own_bank_;
    SoundBank* bank_;
    std::unique_ptr<AudioDevice> device_;  // after the bank: voices point into its clips
    ComponentList<SoundSource> sources_{k_reserved_sources};
    ComponentList<AudioListener> listeners_{k_reserved_listeners};
    std::vector<Voice> voices_;
    std::vector<std::shared_ptr<const AudioClip>> held_;         // the clips voices_ points at
    std::vector<std::shared_ptr<const AudioClip>> held_before_;  // last frame's, until the device lets go
};

}  // namespace engine
