// Registers every game component type with the engine's type registry.
#pragma once

void register_game_types();
