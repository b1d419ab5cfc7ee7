// Sound out of the speakers: a software mixer for the frame's voices, and the SDL2 audio device that
// runs it on its callback. Without a sound device the game falls back to the silent device.
#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "engine/audio/AudioDevice.h"
#include "engine/core/WarnOnce.h"

namespace engine {

// Mixes voices into interleaved stereo floats at its own rate. The main thread hands over each frame's
// voices; between hand-overs each voice plays on from where the mixer has it, at its pitch, so sound stays
// continuous whatever the frame rate. A voice that continues (same source, clip and one-shot) keeps its
// place unless the frame's position is clearly elsewhere (a restart or a jump), and its level glides to
// the new volume, gain and pan over one buffer instead of stepping.
class Mixer {
  public:
    static constexpr size_t k_max_voices = 128;
    // How far (seconds) a frame's position may be from the mixer's before the mixer jumps to it.
    static constexpr double k_resync_seconds = 0.06;

    explicit Mixer(int sample_rate);
    int sample_rate() const { return sample_rate_; }

    // Main thread. Voices past k_max_voices are left out (logged once). The clips must stay alive until
    // the next submit() returns.
    void submit(std::span<const Voice> voices);
    // Audio thread (or a test): writes `frames` stereo frames (2 * frames floats), clamped to -1..1.
    // Allocates nothing.
    void mix(float* out, size_t frames);

    void set_master_volume(float v);
    // Voices handed over and not yet finished (as of the last mix).
    size_t sounding() const;

  private:
    struct Playing {
        Voice voice;
        double position = 0;        // in clip samples
        float left = 0, right = 0;  // the gains reached at the end of the last buffer
        bool ended = false;
    };
    void take_pending();
    void mix_voice(Playing& p, float* out, size_t frames) const;

    int sample_rate_;
    mutable std::mutex mutex_;
    std::vector<Voice> pending_;
    bool fresh_ = false;
    WarnOnce overflow_;
    std::vector<Playing> playing_;
    std::vector<Playing> next_;
    float master_ = 1;
};

class SdlAudioDevice : public AudioDevice {
  public:
    // Opens the default output device; null with `error` set when there is none.
    static std::unique_ptr<SdlAudioDevice> open(std::string& error);
    // The SDL device, or the silent device (with one log line saying why) when no sound device opens.
    static std::unique_ptr<AudioDevice> open_or_silent();

    ~SdlAudioDevice() override;
    SdlAudioDevice(const SdlAudioDevice&) = delete;
    SdlAudioDevice& operator=(const SdlAudioDevice&) = delete;

    const char* name() const override { return "sdl"; }
    void submit(std::span<const Voice> voices) override { mixer_->submit(voices); }
    Mixer& mixer() { return *mixer_; }

  private:
    SdlAudioDevice() = default;
    static void callback(void* self, unsigned char* stream, int bytes);

    unsigned int device_ = 0;
    std::unique_ptr<Mixer> mixer_;
};

}  // namespace engine
