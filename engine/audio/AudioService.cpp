// The audio step: registered sources and listeners, the per-frame voice snapshot and the device.
#include "engine/audio/AudioService.h"

#include <algorithm>

#include "engine/audio/AudioListener.h"
#include "engine/audio/SoundSource.h"

namespace engine {

AudioService::AudioService() : bank_(&SoundBank::shared()), device_(std::make_unique<SilentDevice>()) {
    voices_.reserve(k_reserved_sources);
    held_.reserve(k_reserved_sources);
    held_before_.reserve(k_reserved_sources);
}

AudioService::AudioService(std::string recipe_folder)
    : own_bank_(std::make_unique<SoundBank>(std::move(recipe_folder))),
      bank_(own_bank_.get()),
      device_(std::make_unique<SilentDevice>()) {
    voices_.reserve(k_reserved_sources);
    held_.reserve(k_reserved_sources);
    held_before_.reserve(k_reserved_sources);
}

AudioService::~AudioService() = default;

void AudioService::set_device(std::unique_ptr<AudioDevice> device) {
    device_ = device ? std::move(device) : std::make_unique<SilentDevice>();
}

AudioListener* AudioService::listener() const {
    return listeners_.first();
}

size_t AudioService::source_count() const {
    return sources_.size();
}

void AudioService::add(SoundSource& source) {
    sources_.add(source);
}

void AudioService::remove(SoundSource& source) {
    sources_.remove(source);
}

void AudioService::add(AudioListener& listener) {
    listeners_.add(listener);
}

void AudioService::remove(AudioListener& listener) {
    listeners_.remove(listener);
}

void AudioService::frame_step(float) {
    Engine* e = Engine::current();
    if (e) {
        sources_.adopt_running(e->objects());
        listeners_.adopt_running(e->objects());
    }
    const float dt = e ? e->time().unscaled_delta() : 0.0f;

    const AudioListener* ear = listener();
    const Vec3 ear_position = ear ? ear->transform().position() : Vec3{};
    const Vec3 ear_right = ear ? ear->transform().right() : Vec3::right();

    // The snapshot shows each voice where this frame's sound starts; then the sources move on.
    voices_.clear();
    // The device may still be mixing last frame's voices until submit() hands it the new list, so their
    // clips stay held until then.
    held_before_.swap(held_);
    held_.clear();
    sources_.for_each([&](SoundSource& s) {
        float gain = 1, pan = 0;
        if (s.spatial && ear) {
            const Vec3 offset = s.transform().position() - ear_position;
            const float d = offset.length();
            gain = distance_gain(d, s.min_distance, s.max_distance);
            pan = d > 1e-4f ? std::clamp(offset.dot(ear_right) / d, -1.0f, 1.0f) : 0.0f;
        }
        s.collect_voices(voices_, held_, gain, pan);
        s.advance(dt);
    });
    device_->submit(voices_);
    held_before_.clear();
}

}  // namespace engine
