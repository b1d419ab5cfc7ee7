// Registers the engine's own component types (UI widgets, and later physics, audio, rendering...).
#pragma once

namespace engine {
void register_engine_types();
}
