// Registers the screen-effect component types.
#pragma once

namespace engine {
void register_effects_types();
}
