// Bodies other than the player's pass through unheard.
#include "game/missions/CallAnyAction.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/physics/Colliders.h"
#include "game/missions/LevelScript.h"

// Set before the level is looked up, fired_ makes even a scene without a LevelScript log its
// warning once. Switching the box off then ends the trigger itself, so later entries need not
// reach the flag.
void CallAnyAction::on_trigger_enter(engine::Collider& other) {
    if (fired_ || !other.object().compare_tag("Player")) return;
    fired_ = true;
    if (LevelScript* level = engine::find_object_of_type<LevelScript>()) {
        level->CallAnyActionScene();
    } else {
        engine::log::warning("CallAnyAction on \"%s\": no LevelScript in the scene; no cutscene",
                             object().name().c_str());
    }
    if (auto* box = object().get_component<engine::BoxCollider>()) box->set_enabled(false);
}
