// The intro stand-in: the stored level, `delay` seconds after the scene starts.
#include "game/menu/LoadStoredLevel.h"

#include "engine/core/Engine.h"
#include "game/state/SceneIndices.h"

void LoadStoredLevel::start() {
    invoke(&LoadStoredLevel::LoadLevel, delay);
}

void LoadStoredLevel::LoadLevel() {
    engine::scenes().load(scenes_list::stored_level());
}

void LoadStoredLevel::reflect(engine::TypeBuilder<LoadStoredLevel>& t) {
    t.field("delay", &LoadStoredLevel::delay).method("LoadLevel", &LoadStoredLevel::LoadLevel);
}
