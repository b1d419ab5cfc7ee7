// The effects module's component types, registered once.
#include "engine/effects/EffectsTypes.h"

#include "engine/core/TypeRegistry.h"
#include "engine/effects/CameraShake.h"

namespace engine {

void register_effects_types() {
    TypeRegistry& r = registry();
    if (r.find("CameraShake")) return;
    r.add<CameraShake>("CameraShake");
}

}  // namespace engine
