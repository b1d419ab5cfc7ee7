// The return marker's per-frame test against the monster, and what it does when it fires.
#include "game/creatures/ReturnToThePlayer.h"

#include "engine/anim/AnimationPlayer.h"
#include "engine/audio/SoundSource.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/nav/NavMeshAgent.h"
#include "game/creatures/MorvaneHunts.h"
#include "game/level/CommonScript.h"

namespace {

constexpr float k_armed = 3;
constexpr float k_walk_speed = 6.5f;
constexpr size_t k_chase_sound = 1;

}  // namespace

void ReturnToThePlayer::start() {
    resetDist = k_armed;
    cmnObj = engine::find_object_of_type<CommonScript>();
}

void ReturnToThePlayer::update() {
    CommonScript* c = cmnObj.get();
    engine::SceneObject* monster = c ? c->main_MV.get() : nullptr;
    if (!monster) {
        if (warned_.first())
            engine::log::warning(
                "ReturnToThePlayer on \"%s\": no CommonScript with a monster (main_MV); the marker does "
                "nothing",
                object().name().c_str());
        return;
    }
    // Only a flight ends here, and only once the monster is back from its defeat figure. A monster that
    // merely passes by, or stands here under the slow defeat camera, would disarm the marker for the flight
    // that follows, and that flight would never end.
    if (MorvaneHunts::isRunningAway != 1 || !monster->active_in_hierarchy()) return;
    if (engine::distance(transform().position(), monster->transform().position()) > resetDist) return;

    resetDist = -1;
    MorvaneHunts::isRunningAway = 0;
    if (k_chase_sound < c->mvSounds.size())
        if (engine::SoundSource* s = c->mvSounds[k_chase_sound].get()) s->set_enabled(false);
    if (auto* agent = monster->get_component<engine::nav::NavMeshAgent>()) agent->speed = k_walk_speed;
    if (auto* anim = monster->get_component<engine::AnimationPlayer>()) anim->play("Walk");
}

void ReturnToThePlayer::reflect(engine::TypeBuilder<ReturnToThePlayer>& t) {
    t.static_field("resetDist", &resetDist);
}
