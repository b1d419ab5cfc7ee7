// A component that plays sound clips at its object: one main clip (play, pause, stop, loop) plus
// fire-and-forget one-shots. The AudioService moves it on every frame and hands its voices to the device.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioDevice.h"
#include "engine/core/Component.h"
#include "engine/core/ComponentList.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/WarnOnce.h"

namespace engine {

class SoundBank;

// Distance attenuation: full volume within min_distance, falling off (inverse distance, eased to reach
// zero) to silence at max_distance.
float distance_gain(float distance, float min_distance, float max_distance);

class SoundSource : public Component {
  public:
    static constexpr int k_max_one_shots = 8;

    std::string clip;  // recipe name in the sound bank
    float pitch = 1;   // playback rate: 2 plays twice as fast (and ends in half the time)
    bool loop = false;
    bool play_on_enable = false;  // starts the clip whenever the component is enabled
    bool spatial = false;         // attenuated and panned relative to the AudioListener
    float min_distance = 1;
    float max_distance = 50;

    float volume() const { return volume_; }
    // Clamped to 0..1.
    void set_volume(float v) { volume_ = clamp01(v); }

    // Starts the clip from its beginning (again, if it is playing). An unknown clip is logged once and
    // nothing plays; so is playing on a disabled source.
    void play();
    // Stops the clip and every one-shot.
    void stop();
    // Holds the clip where it is (one-shots play out); unpause() resumes it, play() restarts it.
    void pause();
    void unpause();
    bool is_playing() const { return playing_ && !paused_; }
    bool is_paused() const { return playing_ && paused_; }
    // Seconds into the clip; 0 when stopped.
    float time() const { return position_; }

    // Plays a clip once over whatever is playing, at volume × volume_scale. When all one-shot slots are busy
    // the oldest one gives way.
    void play_one_shot(std::string_view clip_name, float volume_scale = 1);
    void play_one_shot(std::shared_ptr<const AudioClip> one_shot_clip, float volume_scale = 1);
    int one_shots_playing() const { return one_shot_count_; }
    // Every one-shot started since the source was made.
    int one_shots_started() const { return one_shots_started_; }

    // The clip `clip` names: looked up when the source wakes, and again by play() after `clip` changed.
    const AudioClip* current_clip() const { return resolved_.get(); }

    // --- driven by the AudioService -----------------------------------------------------------------------
    // Appends the voices sounding now, and their clips to `keep`; `gain` and `pan` come from the listener.
    void collect_voices(std::vector<Voice>& out, std::vector<std::shared_ptr<const AudioClip>>& keep,
                        float gain, float pan) const;
    // Moves every playing sound on by `seconds` × pitch; a clip that is not looping stops at its end.
    void advance(float seconds);

    void awake() override;
    void on_enable() override;
    void on_disable() override;

    static void reflect(TypeBuilder<SoundSource>& t);

  private:
    template <class>
    friend class ComponentList;

    struct OneShot {
        std::shared_ptr<const AudioClip> clip;
        float position = 0;
        float volume_scale = 1;
        uint8_t id = 0;
    };

    SoundBank& bank() const;
    std::shared_ptr<const AudioClip> lookup(std::string_view name);
    void warn_once(std::string_view key, const char* what);
    void bound_play_one_shot(std::string name) { play_one_shot(name, 1); }

    float volume_ = 1;
    std::shared_ptr<const AudioClip> resolved_;
    std::string resolved_name_;
    bool playing_ = false;
    bool paused_ = false;
    float position_ = 0;
    std::array<OneShot, k_max_one_shots> one_shots_{};
    int one_shot_count_ = 0;
    int one_shots_started_ = 0;
    uint8_t next_one_shot_id_ = 0;
    WarnOncePerKey<> warned_;  // by clip name; "" for no clip, "#disabled" for a call while disabled
    ListSlot list_slot_;
};

}  // namespace engine
