// The list of game component types, registered once at start-up after the engine's own.
#include "game/state/GameTypes.h"

#include "engine/core/EngineTypes.h"
#include "engine/core/TypeRegistry.h"
#include "game/menu/FadeManager.h"

void register_game_types() {
    engine::register_engine_types();
    engine::TypeRegistry& r = engine::registry();
    if (r.find("FadeManager")) return;
    r.add<FadeManager>("FadeManager");
}
