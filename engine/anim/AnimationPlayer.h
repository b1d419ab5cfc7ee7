// A component holding named animation clips: plays, cross-fades and stops them, and drives the clips'
// tracks on its object and the object's children. The AnimationService advances it once a frame.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/AnimationClip.h"
#include "engine/core/Component.h"
#include "engine/core/ComponentList.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/WarnOnce.h"

namespace engine {

class ClipLibrary;
struct FieldInfo;

class AnimationPlayer : public Component {
  public:
    // The clips this player holds, looked up by name in the clip library when the player wakes ("Run", or
    // "zombie/Run" for a set's own clip, which then plays as "Run").
    std::vector<std::string> clip_names;
    // Played whenever the player is enabled, when play_automatically is set.
    std::string default_clip;
    bool play_automatically = true;

    // Adds (or replaces) a clip made in code.
    void add_clip(AnimationClip clip);
    bool has_clip(std::string_view name) const;

    // Starts `name` from its beginning and stops any other clip. A clip already playing carries on, so
    // calling this every frame is harmless. An unknown name is logged once and nothing changes.
    void play(std::string_view name);
    // Like play(), but the tracks blend from the current pose to the new clip over `fade_seconds`; the new
    // clip counts as playing at once.
    void cross_fade(std::string_view name, float fade_seconds);
    void stop();
    void stop(std::string_view name);
    bool is_playing() const { return current_ >= 0; }
    bool is_playing(std::string_view name) const;
    // The clip playing now; empty when none.
    std::string_view playing_clip() const;

    // Per-clip settings and state. Unknown names are logged once and give 0 (speed 1, wrap once).
    float clip_length(std::string_view name);
    void set_speed(std::string_view name, float speed);
    float speed(std::string_view name);
    void set_wrap_mode(std::string_view name, WrapMode mode);
    WrapMode wrap_mode(std::string_view name);
    // Seconds into the clip (within one cycle for loops); 0 for a clip that is not playing.
    float time(std::string_view name);

    // Moves the playing clip on by `dt` game seconds and poses its targets (called by AnimationService).
    void advance(float dt);

    void awake() override;
    void on_enable() override;
    void on_disable() override;

    static void reflect(TypeBuilder<AnimationPlayer>& t);

  private:
    template <class>
    friend class ComponentList;

    // Where one track writes, found when its clip starts, and the value it started from for cross-fades.
    struct Binding {
        ObjectRef target;
        ComponentRef component;
        const FieldInfo* field = nullptr;
        WarnOnce warned;
        Vec3 from_vec3;
        Quat from_rotation;
        float from_float = 0;
    };
    struct ClipState {
        std::shared_ptr<const AnimationClip> clip;
        float speed = 1;
        WrapMode wrap = WrapMode::once;
        float time = 0;
        std::vector<Binding> bindings;  // one per track
    };

    void resolve_clips();
    ClipLibrary& library() const;
    int index_of(std::string_view name) const;
    // The clip's index; an unknown name is logged (once per name) with `what` was asked.
    int lookup(std::string_view name, const char* what);
    void begin_clip(int index, float fade_seconds);
    void bind(ClipState& state);
    void capture_pose(ClipState& state);
    void apply(ClipState& state, float t, float weight);
    void reset_state(ClipState& state);
    void bound_play(std::string name) { play(name); }
    void bound_stop() { stop(); }

    std::vector<ClipState> clips_;
    WarnOncePerKey<> warned_;  // clip names asked for and missing
    int current_ = -1;
    float fade_seconds_ = 0;
    float fade_elapsed_ = 0;
    bool resolved_ = false;
    ListSlot list_slot_;
};

}  // namespace engine
