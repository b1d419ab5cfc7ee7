// The parts of a creature's own object that its behaviour drives (navigation agent, animation player,
// wanderer) and the monster's sounds, each switched with one log line the first time it is missing.
#pragma once

#include <cstddef>

#include "engine/core/Handle.h"
#include "engine/core/WarnOnce.h"

namespace engine {
class AnimationPlayer;
class SceneObject;
namespace nav {
class NavMeshAgent;
}
}  // namespace engine
class CommonScript;
class randommove;

class CreatureBody {
  public:
    // Looks the parts up on `self`; `owner` (a string literal) names the behaviour in log lines.
    void find(engine::SceneObject& self, const char* owner);

    engine::nav::NavMeshAgent* agent() const;
    engine::AnimationPlayer* anim() const;

    void set_nav_speed(float speed);
    void play_clip(const char* clip);
    void cross_fade(const char* clip, float seconds);
    void set_wanderer_enabled(bool on);
    // The two halves of the walk/idle cycle some creatures run: walking at `speed` with the wanderer on for
    // k_walk_seconds, then standing for k_idle_seconds. The owner schedules the next half.
    static constexpr float k_walk_seconds = 5;
    static constexpr float k_idle_seconds = 10;
    void start_walking(float speed);
    void start_idling();
    // Entry `index` of CommonScript.mvSounds on or off; nothing without a CommonScript.
    void set_mv_sound(CommonScript* common, size_t index, bool on);

  private:
    enum Warning : unsigned {
        warn_no_agent = 1u << 0,
        warn_no_anim = 1u << 1,
        warn_no_wanderer = 1u << 2,
        warn_mv_sound = 1u << 3,
    };
    bool first_warning(Warning w);
    const char* name() const;

    engine::Ref<engine::nav::NavMeshAgent> agent_;
    engine::Ref<engine::AnimationPlayer> anim_;
    engine::Ref<randommove> wanderer_;
    engine::ObjectRef self_;
    const char* owner_ = "";
    engine::WarnOncePerKey<Warning> warned_;
};
