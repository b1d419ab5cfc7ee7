// The mixer (resampling, loops, levels, pan) and the SDL2 device that pulls from it.
#include "engine/audio/SdlAudioDevice.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"

namespace engine {

namespace {

bool same_voice(const Voice& a, const Voice& b) {
    return a.source == b.source && a.clip == b.clip && a.one_shot == b.one_shot &&
           a.one_shot_id == b.one_shot_id;
}

// Balance law: the centre plays at full level on both sides, a side pan fades the other side out.
void target_gains(const Voice& v, float master, float& left, float& right) {
    const float level = std::max(0.0f, v.volume) * std::max(0.0f, v.gain) * master;
    const float pan = std::clamp(v.pan, -1.0f, 1.0f);
    left = level * std::min(1.0f, 1.0f - pan);
    right = level * std::min(1.0f, 1.0f + pan);
}

}  // namespace

Mixer::Mixer(int sample_rate) : sample_rate_(sample_rate > 0 ? sample_rate : AudioClip::k_sample_rate) {
    pending_.reserve(k_max_voices);
    playing_.reserve(k_max_voices);
    next_.reserve(k_max_voices);
}

void Mixer::submit(std::span<const Voice> voices) {
    std::lock_guard lock(mutex_);
    const size_t n = std::min(voices.size(), k_max_voices);
    if (voices.size() > k_max_voices && overflow_.first()) {
        log::warning("mixer: %zu voices at once, playing the first %zu", voices.size(), k_max_voices);
    }
    pending_.assign(voices.begin(), voices.begin() + static_cast<std::ptrdiff_t>(n));
    fresh_ = true;
}

void Mixer::set_master_volume(float v) {
    std::lock_guard lock(mutex_);
    master_ = std::max(0.0f, v);
}

size_t Mixer::sounding() const {
    std::lock_guard lock(mutex_);
    return static_cast<size_t>(
        std::count_if(playing_.begin(), playing_.end(), [](const Playing& p) { return !p.ended; }));
}

void Mixer::take_pending() {
    next_.clear();
    for (const Voice& v : pending_) {
        if (!v.clip || v.clip->samples.empty()) continue;
        Playing p;
        p.voice = v;
        const double length = static_cast<double>(v.clip->samples.size());
        const double given = std::max(0.0, static_cast<double>(v.position)) * AudioClip::k_sample_rate;
        const auto was = std::find_if(playing_.begin(), playing_.end(),
                                      [&](const Playing& q) { return same_voice(q.voice, v); });
        if (was == playing_.end()) {
            p.position = given;
            target_gains(v, master_, p.left, p.right);
        } else {
            double off = given - was->position;
            if (v.loop) off = std::remainder(off, length);  // the short way round the loop
            const bool jump = std::fabs(off) > k_resync_seconds * AudioClip::k_sample_rate;
            p.position = jump ? given : was->position;
            p.ended = jump ? false : was->ended;
            p.left = was->left;
            p.right = was->right;
        }
        if (v.loop) p.position = std::fmod(p.position, length);
        if (!v.loop && p.position >= length) p.ended = true;
        next_.push_back(p);
    }
    playing_.swap(next_);
    fresh_ = false;
}

void Mixer::mix_voice(Playing& p, float* out, size_t frames) const {
    const Voice& v = p.voice;
    const std::vector<float>& samples = v.clip->samples;
    const size_t n = samples.size();
    const double length = static_cast<double>(n);
    float to_left, to_right;
    target_gains(v, master_, to_left, to_right);
    if (v.pitch <= 0) {  // a stopped tape: no sound, no movement
        p.left = to_left;
        p.right = to_right;
        return;
    }
    const double step = static_cast<double>(v.pitch) * AudioClip::k_sample_rate / sample_rate_;
    const float from_left = p.left, from_right = p.right;
    const float inv = 1.0f / static_cast<float>(frames);
    double pos = p.position;
    for (size_t i = 0; i < frames && !p.ended; ++i) {
        const size_t at = static_cast<size_t>(pos);
        const float frac = static_cast<float>(pos - static_cast<double>(at));
        const float a = samples[at];
        const float b = at + 1 < n ? samples[at + 1] : (v.loop ? samples[0] : a);
        const float s = a + (b - a) * frac;
        const float t = static_cast<float>(i + 1) * inv;
        out[2 * i] += s * (from_left + (to_left - from_left) * t);
        out[2 * i + 1] += s * (from_right + (to_right - from_right) * t);
        pos += step;
        if (pos >= length) {
            if (v.loop)
                pos = std::fmod(pos, length);
            else
                p.ended = true;
        }
    }
    p.position = pos;
    p.left = to_left;
    p.right = to_right;
}

void Mixer::mix(float* out, size_t frames) {
    std::fill(out, out + 2 * frames, 0.0f);
    if (frames == 0) return;
    // Held through the mix: once submit() returns, no earlier voice (nor its clip) is touched again.
    std::lock_guard lock(mutex_);
    if (fresh_) take_pending();
    for (Playing& p : playing_)
        if (!p.ended) mix_voice(p, out, frames);
    for (size_t i = 0; i < 2 * frames; ++i)
        out[i] = std::clamp(out[i], -1.0f, 1.0f);
}

// ---- the SDL device --------------------------------------------------------------------------------------

void SdlAudioDevice::callback(void* self, unsigned char* stream, int bytes) {
    auto* device = static_cast<SdlAudioDevice*>(self);
    device->mixer_->mix(reinterpret_cast<float*>(stream), static_cast<size_t>(bytes) / (2 * sizeof(float)));
}

std::unique_ptr<SdlAudioDevice> SdlAudioDevice::open(std::string& error) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        error = SDL_GetError();
        return nullptr;
    }
    std::unique_ptr<SdlAudioDevice> device(new SdlAudioDevice());
    SDL_AudioSpec want{};
    want.freq = AudioClip::k_sample_rate;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = 512;
    want.callback = &SdlAudioDevice::callback;
    want.userdata = device.get();
    SDL_AudioSpec have{};
    // Any rate the card prefers (the mixer resamples); SDL converts format and channels for us.
    device->device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (device->device_ == 0) {
        error = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    device->mixer_ = std::make_unique<Mixer>(have.freq);
    log::info("sound: \"%s\" at %d Hz, %d frames a buffer", SDL_GetCurrentAudioDriver(), have.freq,
              have.samples);
    SDL_PauseAudioDevice(device->device_, 0);
    return device;
}

std::unique_ptr<AudioDevice> SdlAudioDevice::open_or_silent() {
    std::string error;
    if (std::unique_ptr<SdlAudioDevice> device = open(error)) return device;
    log::info("no sound device (%s): playing silently", error.c_str());
    return std::make_unique<SilentDevice>();
}

SdlAudioDevice::~SdlAudioDevice() {
    if (device_ == 0) return;
    SDL_CloseAudioDevice(device_);  // the callback has stopped once this returns
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
}

}  // namespace engine
