// Chooses the duel copy's animation from CommonScript.isPlayerAttack and consumes the choice.
#include "game/level/ZombieBiteAnimSpeed.h"

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "game/level/CommonScript.h"

namespace {

// Picks a pair of duel animations from a class-wide flag: 0 plays the bite on this object and
// zombieIsAttacking, 1 the knife attack on this object and zombieIsAttacked. Both cases reset the
// flag to -1, so a copy that starts later plays nothing until it is set again. Each animation goes
// through one helper, which logs a missing player and lets the other half of the pair play.
void play_on(engine::AnimationPlayer* player, const char* clip, const char* what,
             const engine::SceneObject& owner) {
    if (player) {
        player->play(clip);
    } else {
        engine::log::warning("ZombieBiteAnimSpeed on \"%s\": no %s animation player; \"%s\" not played",
                             owner.name().c_str(), what, clip);
    }
}

}  // namespace

void ZombieBiteAnimSpeed::start() {
    auto* own = object().get_component<engine::AnimationPlayer>();
    if (CommonScript::isPlayerAttack == 0) {
        CommonScript::isPlayerAttack = -1;
        // A missing zombie is not logged here, since play_on does that next.
        if (engine::AnimationPlayer* zombie = zombieIsAttacking.get())
            zombie->set_speed("Zombie Bite Start", 0.75f);
        play_on(zombieIsAttacking.get(), "Zombie Bite Start", "zombieIsAttacking", object());
        play_on(own, "Zombie Bite Attack", "own", object());
    } else if (CommonScript::isPlayerAttack == 1) {
        CommonScript::isPlayerAttack = -1;
        play_on(own, "Player Knife Attack", "own", object());
        play_on(zombieIsAttacked.get(), "Zombie Got Knife Attack", "zombieIsAttacked", object());
    }
}

void ZombieBiteAnimSpeed::reflect(engine::TypeBuilder<ZombieBiteAnimSpeed>& t) {
    t.field("zombieIsAttacking", &ZombieBiteAnimSpeed::zombieIsAttacking)
        .field("zombieIsAttacked", &ZombieBiteAnimSpeed::zombieIsAttacked);
}
