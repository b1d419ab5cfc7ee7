// Registers the rendering component types: Camera, Light, MeshRenderer, ParticleSystem, HeightFog,
// DepthOfField, Lightning, Dissolve.
#pragma once

namespace engine {
void register_render_types();
}
