// HeightFog fields.
#include "engine/render/HeightFog.h"

namespace engine {

// Registers the fog's tunable fields with the type registry under the names by which they can be
// looked up.
void HeightFog::reflect(TypeBuilder<HeightFog>& t) {
    t.field("color", &HeightFog::color)
        .field("density", &HeightFog::density)
        .field("height_falloff", &HeightFog::height_falloff)
        .field("base_height", &HeightFog::base_height)
        .field("intensity", &HeightFog::intensity);
}

}  // namespace engine
