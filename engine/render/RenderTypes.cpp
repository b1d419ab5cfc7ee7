// The rendering module's component types, registered once.
#include "engine/render/RenderTypes.h"

#include "engine/core/TypeRegistry.h"
#include "engine/render/Camera.h"
#include "engine/render/DepthOfField.h"
#include "engine/render/Dissolve.h"
#include "engine/render/HeightFog.h"
#include "engine/render/Light.h"
#include "engine/render/Lightning.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"

namespace engine {

// Adds each render component type to the shared registry under the name it is looked up by.
void register_render_types() {
    TypeRegistry& r = registry();
    // Camera, the first type added, stands for the whole set: once it is found, a repeated call
    // returns before adding anything twice.
    if (r.find("Camera")) return;
    r.add<Camera>("Camera");
    r.add<Light>("Light");
    r.add<MeshRenderer>("MeshRenderer");
    r.add<ParticleSystem>("ParticleSystem");
    r.add<HeightFog>("HeightFog");
    r.add<DepthOfField>("DepthOfField");
    r.add<Lightning>("Lightning");
    r.add<Dissolve>("Dissolve");
}

}  // namespace engine
