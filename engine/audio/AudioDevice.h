// Where sound goes: the voices sounding this frame, handed by the AudioService to a device. The silent
// device only keeps them (headless runs and tests); a mixer device copies them for its audio callback.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/core/Handle.h"

namespace engine {

// One clip sounding from one source, as it stands at the start of this frame.
struct Voice {
    const AudioClip* clip = nullptr;  // kept alive by the AudioService until the next submit()
    HandleId source;                  // the SoundSource; with `one_shot`, stable while the sound lasts
    float position = 0;               // seconds into the clip
    float volume = 1;                 // the source's volume (times the one-shot's volume scale)
    float pitch = 1;                  // playback rate
    float gain = 1;                   // distance attenuation towards the listener; 1 when not spatial
    float pan = 0;                    // -1 left .. 1 right of the listener; 0 when not spatial
    bool loop = false;
    bool one_shot = false;
    uint8_t one_shot_id = 0;  // which of the source's one-shots, stable while it lasts
};

class AudioDevice {
  public:
    virtual ~AudioDevice() = default;
    virtual const char* name() const = 0;
    // Called once a frame with every sounding voice. The span is valid only during the call: a mixer copies
    // what its callback pulls (positions advance there at each voice's pitch until the next snapshot).
    virtual void submit(std::span<const Voice> voices) = 0;
};

// Plays nothing; keeps the last frame's voices so tools and tests can see what would be heard.
class SilentDevice : public AudioDevice {
  public:
    SilentDevice() { voices_.reserve(64); }
    const char* name() const override { return "silent"; }
    void submit(std::span<const Voice> voices) override {
        voices_.assign(voices.begin(), voices.end());
        ++frames_;
    }
    const std::vector<Voice>& voices() const { return voices_; }
    uint64_t frames() const { return frames_; }

  private:
    std::vector<Voice> voices_;
    uint64_t frames_ = 0;
};

}  // namespace engine
