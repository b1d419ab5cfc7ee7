// Fog that lies thick near the ground and thins with height: the first enabled HeightFog on an active object
// fogs every camera. How much a view ray gathers grows with its length and with the fog's density along
// it, density × exp(-height_falloff × (height - base_height)), times `intensity` (0 clears the fog).
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/TypeRegistry.h"

namespace engine {

class HeightFog : public Component {
  public:
    Color color{0.1f, 0.12f, 0.16f, 1};  // sRGB
    float density = 0.03f;               // per metre at base_height
    float height_falloff = 0.1f;         // per metre: the density halves every ln 2 / falloff metres up
    float base_height = 0;
    float intensity = 1;  // scales the density; the game fades fog in and out with it

    static void reflect(TypeBuilder<HeightFog>& t);
};

}  // namespace engine
