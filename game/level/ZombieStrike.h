// What a shot that lands on a zombie does, whoever fires it (the player's weapon, the companion's rifle):
// the impact where it struck, then a knock-down or a kill by the zombie's own hit count.
#pragma once

#include "engine/core/SceneObject.h"
#include "engine/core/WarnOnce.h"
#include "engine/physics/PhysicsWorld.h"

class CommonScript;
class MyGamePlay;

// How long a knocked-down zombie is away: its fallen body's life, and the shooter's wait to bring it back.
constexpr float k_knocked_down_seconds = 1.533f;

enum class ZombieStrike {
    not_counted,   // the zombie has no AnimalsTurn: the impact shows, nothing else happens
    knocked_down,  // away for a moment, its fallen body in its place; the shooter brings it back
    killed,        // its dying body in its place, the zombie destroyed, a removal counted on `common`
};

// `hit` is the ray that found the zombie; the effect templates are MyGamePlay's (none shown without one).
// A kill is counted on `common` when there is one. A zombie with no hit count is logged, by `shooter`'s
// name, the first time `uncounted` is asked.
ZombieStrike strike_zombie(engine::SceneObject& zombie, const engine::KeptRaycastHit& hit,
                           const MyGamePlay* effects, CommonScript* common, engine::WarnOnce& uncounted,
                           const char* shooter);
