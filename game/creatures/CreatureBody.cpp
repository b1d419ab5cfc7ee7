// A creature's agent, clips, wanderer and the monster's sounds, switched with a log line for a missing part.
#include "game/creatures/CreatureBody.h"

#include "engine/anim/AnimationPlayer.h"
#include "engine/audio/SoundSource.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/nav/NavMeshAgent.h"
#include "game/creatures/randommove.h"
#include "game/level/CommonScript.h"

namespace {

constexpr float k_idle_fade = 0.3f;

}  // namespace

// Has to run before the other methods are of use: until then the handles are empty and owner_ is
// an empty string. A part the object lacks leaves its handle empty, which the setters below test
// on each call, so a creature without a wanderer still moves and animates.
void CreatureBody::find(engine::SceneObject& self, const char* owner) {
    self_ = &self;
    owner_ = owner;
    agent_ = self.get_component<engine::nav::NavMeshAgent>();
    anim_ = self.get_component<engine::AnimationPlayer>();
    wanderer_ = self.get_component<randommove>();
}

engine::nav::NavMeshAgent* CreatureBody::agent() const {
    return agent_.get();
}

engine::AnimationPlayer* CreatureBody::anim() const {
    return anim_.get();
}

bool CreatureBody::first_warning(Warning w) {
    return warned_.first(w);
}

const char* CreatureBody::name() const {
    // Gives an empty string while self_ refers to no object, so the log calls can pass it to %s at
    // any time.
    return self_ ? self_->name().c_str() : "";
}

void CreatureBody::set_nav_speed(float speed) {
    if (agent_) {
        agent_->speed = speed;
    } else if (first_warning(warn_no_agent)) {
        engine::log::warning("%s on \"%s\": no NavMeshAgent; it cannot move", owner_, name());
    }
}

void CreatureBody::play_clip(const char* clip) {
    if (anim_) {
        anim_->play(clip);
    } else if (first_warning(warn_no_anim)) {
        engine::log::warning("%s on \"%s\": no AnimationPlayer; clips are not played", owner_, name());
    }
}

void CreatureBody::cross_fade(const char* clip, float seconds) {
    if (anim_) {
        anim_->cross_fade(clip, seconds);
    } else {
        play_clip(clip);  // logs the missing player once
    }
}

void CreatureBody::set_wanderer_enabled(bool on) {
    if (wanderer_) {
        wanderer_->set_enabled(on);
    } else if (first_warning(warn_no_wanderer)) {
        engine::log::warning("%s on \"%s\": no randommove wanderer to switch", owner_, name());
    }
}

// Opposite half of start_idling: whatever one sets (speed, clip, wanderer) the other has to set
// back, or the creature would slide while idle or stand while playing "Walk".
void CreatureBody::start_walking(float speed) {
    set_nav_speed(speed);
    play_clip("Walk");
    set_wanderer_enabled(true);
}

void CreatureBody::start_idling() {
    cross_fade("Idle", k_idle_fade);
    // Speed 0 holds the creature in place without disabling its agent; the wanderer goes off as
    // well, so it does not act during the pause.
    set_nav_speed(0);
    set_wanderer_enabled(false);
}

void CreatureBody::set_mv_sound(CommonScript* common, size_t index, bool on) {
    if (!common) return;
    // Checks the bound before indexing: with two sounds, index 2 yields null and goes to the
    // warning, as does an entry whose handle is empty.
    engine::SoundSource* s = index < common->mvSounds.size() ? common->mvSounds[index].get() : nullptr;
    if (s) {
        s->set_enabled(on);
    } else if (first_warning(warn_mv_sound)) {
        engine::log::warning("%s on \"%s\": CommonScript.mvSounds has no sound at entry %zu; skipped", owner_,
                             name(), index);
    }
}
