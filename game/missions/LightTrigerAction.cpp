// The torch-effect templates of a level, and the level's CommonScript found when the holder is created.
#include "game/missions/LightTrigerAction.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "game/level/CommonScript.h"

void LightTrigerAction::awake() {
    cmnObj = engine::find_object_of_type<CommonScript>();
    if (!cmnObj)
        engine::log::warning("LightTrigerAction on \"%s\": no CommonScript in the scene",
                             object().name().c_str());
}

void LightTrigerAction::reflect(engine::TypeBuilder<LightTrigerAction>& t) {
    t.field("ZombieStunned", &LightTrigerAction::ZombieStunned)
        .field("ZombieFireBurnt", &LightTrigerAction::ZombieFireBurnt)
        .field("ZombieVFXBurnt", &LightTrigerAction::ZombieVFXBurnt);
}
