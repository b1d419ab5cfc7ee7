// Registers the animation component types.
#pragma once

namespace engine {
void register_anim_types();
}
