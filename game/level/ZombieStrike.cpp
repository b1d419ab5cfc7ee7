// One shot's effect on a zombie: impact, knock-down or kill, each with its short-lived figure.
#include "game/level/ZombieStrike.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "game/creatures/AnimalsTurn.h"
#include "game/level/CommonScript.h"
#include "game/level/MyGamePlay.h"

namespace {

// Resolves a shot that has already landed: the impact shows first, then the zombie's AnimalsTurn
// decides between a knock-down and a kill. Either outcome puts a timed figure at the zombie's
// pose, and the result tells the shooter whether there is a zombie to bring back.
constexpr float k_impact_life = 2;
constexpr float k_dead_life = 1.767f;

// A copy of `tmpl` at the pose, gone after `life` seconds; nothing without the template's owner.
void show_for(const MyGamePlay* effects, const engine::TemplateRef MyGamePlay::*tmpl, engine::Vec3 at,
              engine::Quat rotation, float life) {
    if (!effects) return;
    // Without a copy there is nothing to remove later.
    if (engine::SceneObject* copy = engine::instantiate(effects->*tmpl, at, rotation))
        engine::destroy(copy, life);
}

}  // namespace

ZombieStrike strike_zombie(engine::SceneObject& zombie, const engine::KeptRaycastHit& hit,
                           const MyGamePlay* effects, CommonScript* common, engine::WarnOnce& uncounted,
                           const char* shooter) {
    show_for(effects, &MyGamePlay::zombieHitImpact, hit.point, engine::Quat::look_rotation(hit.normal),
             k_impact_life);

    AnimalsTurn* chaser = zombie.get_component<AnimalsTurn>();
    if (!chaser) {
        if (uncounted.first())
            engine::log::error("%s: zombie \"%s\" has no AnimalsTurn; its hits are not counted", shooter,
                               zombie.name().c_str());
        return ZombieStrike::not_counted;
    }
    // Read before the zombie is hidden or destroyed; whichever figure follows stands at this pose.
    const engine::Vec3 at = zombie.transform().position();
    const engine::Quat rotation = zombie.transform().rotation();
    if (chaser->take_hit() == ChaserHit::killed) {
        show_for(effects, &MyGamePlay::zombieDead, at, rotation, k_dead_life);
        engine::destroy(&zombie);
        if (common) common->RespawnZombie();
        return ZombieStrike::killed;
    }
    // Hidden, not destroyed, so that the shooter can bring it back; the fallen body lasts for that
    // same wait.
    zombie.set_active(false);
    show_for(effects, &MyGamePlay::zombieRagDol, at, rotation, k_knocked_down_seconds);
    return ZombieStrike::knocked_down;
}
