// The audio step: registered sources and listeners, the per-frame voice snapshot and the device.
#include "engine/audio/AudioService.h"

#include <algorithm>

#include "engine/audio/AudioListener.h"
#include "engine/audio/SoundSource.h"

namespace engine {

namespace {
constexpr size_t k_reserved_sources = 256;
}

AudioService::AudioService() : bank_(&SoundBank::shared()), device_(std::make_unique<SilentDevice>()) {
    sources_.reserve(k_reserved_sources);
    voices_.reserve(k_reserved_sources);
    held_.reserve(k_reserved_sources);
    held_before_.reserve(k_reserved_sources);
}

AudioService::AudioService(std::string recipe_folder)
    : own_bank_(std::make_unique<SoundBank>(std::move(recipe_folder))),
      bank_(own_bank_.get()),
      device_(std::make_unique<SilentDevice>()) {
    sources_.reserve(k_reserved_sources);
    voices_.reserve(k_reserved_sources);
    held_.reserve(k_reserved_sources);
    held_before_.reserve(k_reserved_sources);
}

AudioService::~AudioService() {
    for (SoundSource* s : sources_)
        if (s) s->registered_ = false;
    for (AudioListener* l : listeners_)
        if (l) l->registered_ = false;
}

void AudioService::set_device(std::unique_ptr<AudioDevice> device) {
    device_ = device ? std::move(device) : std::make_unique<SilentDevice>();
}

AudioListener* AudioService::listener() const {
    for (AudioListener* l : listeners_)
        if (l) return l;
    return nullptr;
}

size_t AudioService::source_count() const {
    return static_cast<size_t>(std::count_if(sources_.begin(), sources_.end(), [](auto* s) { return s; }));
}

void AudioService::add(SoundSource& source) {
    if (source.registered_) return;
    source.registered_ = true;
    sources_.push_back(&source);
}

void AudioService::remove(SoundSource& source) {
    if (!source.registered_) return;
    source.registered_ = false;
    auto it = std::find(sources_.begin(), sources_.end(), &source);
    if (it == sources_.end()) return;
    if (stepping_) {
        *it = nullptr;
        holes_ = true;
    } else {
        sources_.erase(it);
    }
}

void AudioService::add(AudioListener& listener) {
    if (listener.registered_) return;
    listener.registered_ = true;
    listeners_.push_back(&listener);
}

void AudioService::remove(AudioListener& listener) {
    if (!listener.registered_) return;
    listener.registered_ = false;
    listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), &listener), listeners_.end());
}

// Sources and listeners enabled before this service was added registered nowhere: pick them up once.
void AudioService::adopt_running_components() {
    adopted_ = true;
    Engine* e = Engine::current();
    if (!e) return;
    std::vector<SoundSource*> sources;
    e->find_objects_of_type<SoundSource>(sources);
    for (SoundSource* s : sources)
        if (s->is_active_and_enabled()) add(*s);
    std::vector<AudioListener*> listeners;
    e->find_objects_of_type<AudioListener>(listeners);
    for (AudioListener* l : listeners)
        if (l->is_active_and_enabled()) add(*l);
}

void AudioService::frame_step(float) {
    if (!adopted_) adopt_running_components();
    Engine* e = Engine::current();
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
    stepping_ = true;
    const size_t n = sources_.size();
    for (size_t i = 0; i < n; ++i) {
        SoundSource* s = sources_[i];
        if (!s) continue;
        float gain = 1, pan = 0;
        if (s->spatial && ear) {
            const Vec3 offset = s->transform().position() - ear_position;
            const float d = offset.length();
            gain = distance_gain(d, s->min_distance, s->max_distance);
            pan = d > 1e-4f ? std::clamp(offset.dot(ear_right) / d, -1.0f, 1.0f) : 0.0f;
        }
        s->collect_voices(voices_, held_, gain, pan);
        s->advance(dt);
    }
    stepping_ = false;
    if (holes_) {
        sources_.erase(std::remove(sources_.begin(), sources_.end(), nullptr), sources_.end());
        holes_ = false;
    }
    device_->submit(voices_);
    held_before_.clear();
}

}  // namespace engine
