// Playing, cross-fading and stopping clips, and writing their tracks to the targets.
#include "engine/anim/AnimationPlayer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/anim/AnimationService.h"
#include "engine/anim/ClipLibrary.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"

namespace engine {

// The scripted names "play" and "stop" go through bound_play and bound_stop. A plain pointer to
// stop would be ambiguous, as it has two overloads.
void AnimationPlayer::reflect(TypeBuilder<AnimationPlayer>& t) {
    t.field("clip_names", &AnimationPlayer::clip_names)
        .field("default_clip", &AnimationPlayer::default_clip)
        .field("play_automatically", &AnimationPlayer::play_automatically)
        .method("play", &AnimationPlayer::bound_play)
        .method("stop", &AnimationPlayer::bound_stop);
}

// ---- lifecycle -------------------------------------------------------------------------------------------

void AnimationPlayer::awake() {
    if (!resolved_) resolve_clips();
}

// Enabling joins the service and then starts the default clip. If that clip was still current when
// the player was disabled, begin_clip returns early and it carries on from its old time.
void AnimationPlayer::on_enable() {
    if (!resolved_) resolve_clips();
    if (auto* service = Engine::current()->find_service<AnimationService>()) {
        service->add(*this);
    } else {
        // Static, so the warning is shared by all players instead of being repeated for each one.
        static WarnOnce no_service;
        if (no_service.first())
            log::warning("AnimationPlayer: no AnimationService is running; players will not move");
    }
    if (play_automatically && !default_clip.empty()) play(default_clip);
}

// Leaves the current clip, its time and any running fade in place; disabling pauses and does not
// stop.
void AnimationPlayer::on_disable() {
    if (auto* service = Engine::current()->find_service<AnimationService>()) service->remove(*this);
}

// Uses the running service's clips when there is one, and otherwise the shared library, so clips
// can be resolved without an engine or service.
ClipLibrary& AnimationPlayer::library() const {
    if (Engine* e = Engine::current())
        if (auto* service = e->find_service<AnimationService>()) return service->clips();
    return ClipLibrary::shared();
}

// The flag is set even if clips turn out to be missing, so the list is gone through once and later
// changes to clip_names are not picked up.
void AnimationPlayer::resolve_clips() {
    resolved_ = true;
    ClipLibrary& lib = library();
    for (const std::string& name : clip_names) {
        // A name already held is skipped, so a duplicate in the list does not make a second state.
        if (index_of(clip_name_of(name)) >= 0) continue;
        std::shared_ptr<const AnimationClip> clip = lib.find(name);
        if (!clip) {
            log::warning("AnimationPlayer on \"%s\": clip \"%s\" is missing; it will not play",
                         object().name().c_str(), name.c_str());
            continue;
        }
        ClipState state;
        state.clip = std::move(clip);
        reset_state(state);
        clips_.push_back(std::move(state));
    }
}

// Restores the clip's own wrap mode and normal speed, and makes one empty binding per track. bind,
// capture_pose and apply use the same index for tracks and bindings, so the two sizes must match.
// Starting a clip does not come through here, so set_speed and set_wrap_mode last from one play to
// the next.
void AnimationPlayer::reset_state(ClipState& state) {
    state.wrap = state.clip->wrap;
    state.speed = 1;
    state.time = 0;
    state.bindings.assign(state.clip->tracks.size(), Binding{});
}

// Adds a clip, or replaces the one with the same name, which also resets its speed and wrap mode.
// The listed clips are resolved first so that they can be replaced too.
void AnimationPlayer::add_clip(AnimationClip clip) {
    if (!resolved_) resolve_clips();
    auto shared = std::make_shared<const AnimationClip>(std::move(clip));
    const int existing = index_of(shared->name);
    // A playing clip must be stopped before it is swapped: its bindings are about to be cleared,
    // and begin_clip would ignore a new play while it still counted as current.
    if (existing == current_ && existing >= 0) stop();
    if (existing >= 0) {
        clips_[static_cast<size_t>(existing)].clip = std::move(shared);
        reset_state(clips_[static_cast<size_t>(existing)]);
        return;
    }
    ClipState state;
    state.clip = std::move(shared);
    reset_state(state);
    clips_.push_back(std::move(state));
}

// ---- look-ups --------------------------------------------------------------------------------------------

int AnimationPlayer::index_of(std::string_view name) const {
    for (size_t i = 0; i < clips_.size(); ++i)
        if (clips_[i].clip->name == name) return static_cast<int>(i);
    return -1;
}

bool AnimationPlayer::has_clip(std::string_view name) const {
    return index_of(name) >= 0;
}

// Gives the index in clips_, or -1 for an unknown name. Resolving on demand lets the public calls
// work before awake. `what` names the calling method for the log.
int AnimationPlayer::lookup(std::string_view name, const char* what) {
    if (!resolved_) resolve_clips();
    const int i = index_of(name);
    // The warning is tracked by clip name and not by caller, so a name reported by play is not
    // reported again by set_speed.
    if (i >= 0 || !warned_.first(name)) return i;
    log::warning("AnimationPlayer on \"%s\": %s: no clip \"%.*s\"", object().name().c_str(), what,
                 static_cast<int>(name.size()), name.data());
    return -1;
}

bool AnimationPlayer::is_playing(std::string_view name) const {
    return current_ >= 0 && clips_[static_cast<size_t>(current_)].clip->name == name;
}

// The view points into the clip's own name, so copy it if it must outlive a later add_clip that
// replaces this clip.
std::string_view AnimationPlayer::playing_clip() const {
    return current_ >= 0 ? std::string_view(clips_[static_cast<size_t>(current_)].clip->name)
                         : std::string_view{};
}

float AnimationPlayer::clip_length(std::string_view name) {
    const int i = lookup(name, "clip_length");
    return i >= 0 ? clips_[static_cast<size_t>(i)].clip->length : 0.0f;
}

void AnimationPlayer::set_speed(std::string_view name, float value) {
    if (const int i = lookup(name, "set_speed"); i >= 0) clips_[static_cast<size_t>(i)].speed = value;
}

float AnimationPlayer::speed(std::string_view name) {
    const int i = lookup(name, "speed");
    return i >= 0 ? clips_[static_cast<size_t>(i)].speed : 1.0f;
}

void AnimationPlayer::set_wrap_mode(std::string_view name, WrapMode mode) {
    if (const int i = lookup(name, "set_wrap_mode"); i >= 0) clips_[static_cast<size_t>(i)].wrap = mode;
}

WrapMode AnimationPlayer::wrap_mode(std::string_view name) {
    const int i = lookup(name, "wrap_mode");
    return i >= 0 ? clips_[static_cast<size_t>(i)].wrap : WrapMode::once;
}

// A known clip that is not current reports 0, as does an unknown one.
float AnimationPlayer::time(std::string_view name) {
    const int i = lookup(name, "time");
    return i >= 0 && i == current_ ? clips_[static_cast<size_t>(i)].time : 0.0f;
}

// ---- playing ---------------------------------------------------------------------------------------------

void AnimationPlayer::play(std::string_view name) {
    if (const int i = lookup(name, "play"); i >= 0) begin_clip(i, 0);
}

void AnimationPlayer::cross_fade(std::string_view name, float fade_seconds) {
    if (const int i = lookup(name, "cross_fade"); i >= 0) begin_clip(i, fade_seconds);
}

// Targets keep the pose last written to them; nothing is restored. An unfinished fade is dropped
// as well.
void AnimationPlayer::stop() {
    if (current_ >= 0) clips_[static_cast<size_t>(current_)].time = 0;
    current_ = -1;
    fade_seconds_ = 0;
}

// The lookup comes first so that an unknown name is warned about. A known clip that is not playing
// is left alone.
void AnimationPlayer::stop(std::string_view name) {
    if (lookup(name, "stop") >= 0 && is_playing(name)) stop();
}

void AnimationPlayer::begin_clip(int index, float fade_seconds) {
    // Asking for the clip already playing neither restarts it nor starts a fade.
    if (index == current_) return;
    if (current_ >= 0) clips_[static_cast<size_t>(current_)].time = 0;
    ClipState& state = clips_[static_cast<size_t>(index)];
    state.time = 0;
    // Binding must come before capture_pose, which reads the starting values through the bound
    // targets. It is redone at each start, so children and components added since the last play
    // are found.
    bind(state);
    fade_seconds_ = 0;
    if (fade_seconds > 0) {
        // The fade starts from a snapshot of the present pose. The previous clip does not advance
        // during it, and values that the new clip has no track for stay as they were left.
        capture_pose(state);
        fade_seconds_ = fade_seconds;
        fade_elapsed_ = 0;
    }
    current_ = index;
}

// Finds the object, and for float tracks the component and field, that each track writes to. A
// track that fails is warned about and skipped while the others still play. The warning flag lives
// in the binding, so replaying the clip does not repeat it.
void AnimationPlayer::bind(ClipState& state) {
    const auto& tracks = state.clip->tracks;
    for (size_t i = 0; i < tracks.size(); ++i) {
        const AnimationTrack& track = tracks[i];
        Binding& b = state.bindings[i];
        b.target.reset();
        b.component.reset();
        b.field = nullptr;
        Transform* target = track.path.empty() ? &transform() : transform().find(track.path);
        auto warn = [&](const char* fmt, const char* detail) {
            if (!b.warned.first()) return;
            char what[256];
            std::snprintf(what, sizeof what, fmt, detail);
            log::warning("AnimationPlayer on \"%s\": clip \"%s\" track %zu: %s", object().name().c_str(),
                         state.clip->name.c_str(), i, what);
        };
        if (!target) {
            warn("no child \"%s\"", track.path.c_str());
            continue;
        }
        if (track.property == TrackProperty::float_field) {
            const TypeInfo* type = registry().find(track.component_type);
            Component* c = type ? target->object().get_component(*type) : nullptr;
            if (!c) {
                warn("no %s component on the target", track.component_type.c_str());
                continue;
            }
            const FieldInfo* f = c->type().field(track.field);
            if (!f || f->kind != FieldKind::Float) {
                warn("the component has no float field \"%s\"", track.field.c_str());
                continue;
            }
            b.component = ComponentRef(c);
            b.field = f;
        }
        // Set last, so a float track that failed above keeps an empty target. capture_pose and
        // apply test the target first and can then rely on the field pointer.
        b.target = ObjectRef(&target->object());
    }
}

// Stores the values that apply blends from while a fade runs, for just the properties this clip
// drives.
void AnimationPlayer::capture_pose(ClipState& state) {
    const auto& tracks = state.clip->tracks;
    for (size_t i = 0; i < tracks.size(); ++i) {
        Binding& b = state.bindings[i];
        SceneObject* o = b.target.get();
        if (!o) continue;
        const Transform& t = o->transform();
        switch (tracks[i].property) {
            case TrackProperty::position:
                b.from_vec3 = t.local_position();
                break;
            case TrackProperty::scale:
                b.from_vec3 = t.local_scale();
                break;
            case TrackProperty::rotation:
                b.from_rotation = t.local_rotation();
                break;
            case TrackProperty::float_field:
                if (Component* c = b.component.get()) {
                    const FieldValue v = b.field->get(*c);
                    if (const float* f = std::get_if<float>(&v)) b.from_float = *f;
                }
                break;
        }
    }
}

// Writes the clip's pose at time `t`. Below a weight of 1 each value is mixed with the captured
// one: from 2 towards 4 at weight 0.25 gives 2.5. At full weight the captured values are not read,
// so a start without a fade need not capture them.
void AnimationPlayer::apply(ClipState& state, float t, float weight) {
    const auto& tracks = state.clip->tracks;
    const bool blending = weight < 1;
    for (size_t i = 0; i < tracks.size(); ++i) {
        const AnimationTrack& track = tracks[i];
        Binding& b = state.bindings[i];
        SceneObject* o = b.target.get();
        if (!o) continue;
        Transform& tr = o->transform();
        switch (track.property) {
            case TrackProperty::position: {
                const Vec3 v = track.sample_vec3(t);
                tr.set_local_position(blending ? lerp(b.from_vec3, v, weight) : v);
                break;
            }
            case TrackProperty::scale: {
                const Vec3 v = track.sample_vec3(t);
                tr.set_local_scale(blending ? lerp(b.from_vec3, v, weight) : v);
                break;
            }
            case TrackProperty::rotation: {
                const Quat q = track.sample_rotation(t);
                tr.set_local_rotation(blending ? slerp(b.from_rotation, q, weight) : q);
                break;
            }
            case TrackProperty::float_field: {
                Component* c = b.component.get();
                if (!c) break;
                float v = track.sample_float(t);
                if (blending) v = b.from_float + (v - b.from_float) * weight;
                b.field->set(*c, FieldValue(std::in_place_type<float>, v));
                break;
            }
        }
    }
}

// Moves the current clip on by `dt` seconds, scaled by its speed, then settles the time by wrap
// mode and writes the pose. With no current clip it does nothing.
void AnimationPlayer::advance(float dt) {
    if (current_ < 0) return;
    ClipState& state = clips_[static_cast<size_t>(current_)];
    const float length = state.clip->length;
    state.time += dt * state.speed;
    bool finished = false;
    switch (state.wrap) {
        case WrapMode::loop:
            if (length > 0) {
                // fmod keeps the overshoot, so the loop does not drift: length 2 at time 2.2
                // continues at 0.2. The result takes the sign of the time, so playing backwards to
                // -0.2 needs the length added, giving 1.8. A zero length is kept out, as fmod
                // would return NaN.
                state.time = std::fmod(state.time, length);
                if (state.time < 0) state.time += length;
            } else {
                state.time = 0;
            }
            break;
        case WrapMode::clamp:
            // The clip stays current at its end, so is_playing remains true and the last pose is
            // written again on each step.
            state.time = std::clamp(state.time, 0.0f, length);
            break;
        case WrapMode::once:
            // Time is clamped to the end that was passed, so a long step still lands on the exact
            // last pose. A clip of length 0 finishes on its first step.
            if (state.time >= length || state.time < 0) {
                finished = true;
                state.time = std::clamp(state.time, 0.0f, length);
            }
            break;
    }
    float weight = 1;
    // The fade runs on plain `dt`, not on the clip's speed. With a fade of 0.5 s and steps of 0.1
    // s, the first step has weight 0.2 and the fade ends at 1.
    if (fade_seconds_ > 0) {
        fade_elapsed_ += dt;
        weight = fade_elapsed_ / fade_seconds_;
        if (weight >= 1) {
            weight = 1;
            fade_seconds_ = 0;
        }
    }
    // The pose is written before stop(), which resets the time to 0 and clears the current clip;
    // in the other order a finished clip would end on its first frame.
    apply(state, state.time, weight);
    if (finished) stop();
}

}  // namespace engine
