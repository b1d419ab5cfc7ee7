// Registers the component types of every engine module (widgets, input, physics, navigation, animation,
// audio, effects, rendering). It names them all, so it sits above the modules, not in core.
#pragma once

namespace engine {
void register_engine_types();
}
