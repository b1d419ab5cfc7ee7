// Playing state of a sound source: the main clip, its one-shots, and how they move on with time and pitch.
#include "engine/audio/SoundSource.h"

#include <cmath>

#include "engine/audio/AudioService.h"
#include "engine/audio/SoundBank.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"

namespace engine {

// Keeps the playing state of a source, one main clip and a small array of one-shots, as positions
// in seconds. play() and the named play_one_shot() get their clips through lookup(), which asks
// the bank; collect_voices() then describes what sounds now, and advance() moves the positions and
// drops what has ended. The main clip and the one-shots share volume and pitch, but pausing
// touches only the main clip. Sources join the AudioService in on_enable() and leave it in
// on_disable().
float distance_gain(float distance, float min_distance, float max_distance) {
    if (distance <= min_distance) return 1;
    if (distance >= max_distance) return 0;
    const float inverse = min_distance > 0 ? min_distance / distance : 1;
    // The second factor is 1 at min_distance and 0 at max_distance, so the curve has no jump at
    // either end. With 1 and 50, a distance of 2 gives 1/2 * 48/49, about 0.49. With a
    // min_distance of 0 the fall is a straight line. The early returns leave max_distance above
    // min_distance here, so the divisor is positive.
    return inverse * (max_distance - distance) / (max_distance - min_distance);
}

void SoundSource::reflect(TypeBuilder<SoundSource>& t) {
    // The volume is a property so that values set through reflection are clamped by set_volume().
    // play_one_shot is overloaded and has a default argument, which a method pointer cannot carry,
    // hence the one-argument wrapper.
    t.field("clip", &SoundSource::clip)
        .property("volume", &SoundSource::volume, &SoundSource::set_volume)
        .field("pitch", &SoundSource::pitch)
        .field("loop", &SoundSource::loop)
        .field("play_on_enable", &SoundSource::play_on_enable)
        .field("spatial", &SoundSource::spatial)
        .field("min_distance", &SoundSource::min_distance)
        .field("max_distance", &SoundSource::max_distance)
        .method("play", &SoundSource::play)
        .method("stop", &SoundSource::stop)
        .method("pause", &SoundSource::pause)
        .method("unpause", &SoundSource::unpause)
        .method("play_one_shot", &SoundSource::bound_play_one_shot);
}

void SoundSource::awake() {
    // The clip is made (its recipe read and synthesised) when the source wakes with its scene, also when
    // it starts disabled, rather than in the middle of play the first time it sounds.
    if (clip.empty()) return;
    resolved_ = lookup(clip);
    resolved_name_ = clip;
}

void SoundSource::on_enable() {
    if (auto* service = Engine::current()->find_service<AudioService>()) {
        service->add(*this);
    } else {
        static WarnOnce no_service;
        if (no_service.first())
            log::warning("SoundSource: no AudioService is running; sounds will not move on");
    }
    if (play_on_enable) play();
}

void SoundSource::on_disable() {
    // This also drops the one-shots and the position, so enabling the source again resumes
    // nothing; only play_on_enable starts the clip anew.
    stop();
    if (auto* service = Engine::current()->find_service<AudioService>()) service->remove(*this);
}

SoundBank& SoundSource::bank() const {
    if (Engine* e = Engine::current())
        if (auto* service = e->find_service<AudioService>()) return service->sounds();
    return SoundBank::shared();
}

void SoundSource::warn_once(std::string_view key, const char* what) {
    if (warned_.first(key)) log::warning("SoundSource on \"%s\": %s", object().name().c_str(), what);
}

std::shared_ptr<const AudioClip> SoundSource::lookup(std::string_view name) {
    if (name.empty()) {
        warn_once("", "no clip set; nothing plays");
        return nullptr;
    }
    std::shared_ptr<const AudioClip> found = bank().find(name);
    if (!found && warned_.first(name))
        log::warning("SoundSource on \"%s\": no sound \"%.*s\"; nothing plays", object().name().c_str(),
                     static_cast<int>(name.size()), name.data());
    return found;
}

void SoundSource::play() {
    if (!is_active_and_enabled()) {
        warn_once("#disabled", "play() on a disabled source; nothing plays");
        return;
    }
    // A changed clip name takes effect here and not before: a clip already playing goes on from
    // resolved_. A failed look-up is tried again on each play(), so a clip added to the bank later
    // is found.
    if (!resolved_ || resolved_name_ != clip) {
        resolved_ = lookup(clip);
        resolved_name_ = clip;
    }
    if (!resolved_) {
        playing_ = false;
        return;
    }
    playing_ = true;
    paused_ = false;
    position_ = 0;
}

void SoundSource::stop() {
    playing_ = false;
    paused_ = false;
    position_ = 0;
    for (int i = 0; i < one_shot_count_; ++i)
        one_shots_[static_cast<size_t>(i)].clip.reset();
    one_shot_count_ = 0;
}

void SoundSource::pause() {
    // playing_ stays true while paused, which is how is_paused() tells a held clip from a stopped
    // one.
    if (playing_) paused_ = true;
}

void SoundSource::unpause() {
    paused_ = false;
}

void SoundSource::play_one_shot(std::string_view clip_name, float volume_scale) {
    if (!is_active_and_enabled()) {
        warn_once("#disabled", "play_one_shot() on a disabled source; nothing plays");
        return;
    }
    if (auto found = lookup(clip_name)) play_one_shot(std::move(found), volume_scale);
}

void SoundSource::play_one_shot(std::shared_ptr<const AudioClip> one_shot_clip, float volume_scale) {
    if (!one_shot_clip) return;
    if (!is_active_and_enabled()) {
        warn_once("#disabled", "play_one_shot() on a disabled source; nothing plays");
        return;
    }
    if (one_shot_count_ == k_max_one_shots) {
        // The oldest gives way: slots are kept in start order.
        for (int i = 1; i < one_shot_count_; ++i)
            one_shots_[static_cast<size_t>(i - 1)] = std::move(one_shots_[static_cast<size_t>(i)]);
        --one_shot_count_;
    }
    // The count is below k_max_one_shots here, since a full array has just given up its first
    // slot; the new one-shot goes last, which keeps the start order.
    OneShot& slot = one_shots_[static_cast<size_t>(one_shot_count_++)];
    slot.clip = std::move(one_shot_clip);
    slot.position = 0;
    slot.volume_scale = std::max(0.0f, volume_scale);
    // The id is 8 bits wide and wraps from 255 to 0; one_shots_started_ is the running total.
    slot.id = next_one_shot_id_++;
    ++one_shots_started_;
}

void SoundSource::collect_voices(std::vector<Voice>& out, std::vector<std::shared_ptr<const AudioClip>>& keep,
                                 float gain, float pan) const {
    if (playing_ && !paused_) {
        Voice v;
        v.clip = resolved_.get();
        v.source = handle();
        v.position = position_;
        v.volume = volume_;
        v.pitch = pitch;
        v.gain = gain;
        v.pan = pan;
        v.loop = loop;
        out.push_back(v);
        // The voice holds only a raw pointer; this shared copy keeps the clip alive for the caller
        // even if the source stops or changes clip meanwhile.
        keep.push_back(resolved_);
    }
    for (int i = 0; i < one_shot_count_; ++i) {
        const OneShot& s = one_shots_[static_cast<size_t>(i)];
        Voice v;
        v.clip = s.clip.get();
        v.source = handle();
        v.position = s.position;
        v.volume = volume_ * s.volume_scale;
        v.pitch = pitch;
        v.gain = gain;
        v.pan = pan;
        v.one_shot = true;
        v.one_shot_id = s.id;
        out.push_back(v);
        keep.push_back(s.clip);
    }
}

void SoundSource::advance(float seconds) {
    // A negative pitch gives a negative step, which is why both ends of the clip are checked
    // below.
    const float step = seconds * pitch;
    if (playing_ && !paused_) {
        // playing_ is true only while resolved_ holds a clip: play() clears it when the look-up
        // fails.
        const float length = resolved_->length();
        position_ += step;
        if (position_ >= length || position_ < 0) {
            if (loop && length > 0) {
                // The overshoot is kept so that the loop stays in time: in a 2 s clip, 2.15
                // becomes 0.15. Running backwards, -0.15 stays negative after fmod and becomes
                // 1.85. The length check above keeps fmod from dividing by zero.
                position_ = std::fmod(position_, length);
                if (position_ < 0) position_ += length;
            } else {
                playing_ = false;
                position_ = 0;
            }
        }
    }
    // Closes the gaps in place without changing the order, which play_one_shot() needs to find the
    // oldest in slot 0. If the second of three has ended, the third moves to slot 1 and the count
    // becomes 2.
    int kept = 0;
    for (int i = 0; i < one_shot_count_; ++i) {
        OneShot& s = one_shots_[static_cast<size_t>(i)];
        s.position += step;
        const bool over = s.position >= s.clip->length() || s.position < 0;
        if (over) {
            s.clip.reset();
        } else {
            if (kept != i) one_shots_[static_cast<size_t>(kept)] = std::move(s);
            ++kept;
        }
    }
    one_shot_count_ = kept;
}

}  // namespace engine
