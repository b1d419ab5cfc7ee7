// A light: directional (the moon: only its direction counts), point (falls off to nothing at `range`) or spot
// (a point light limited to a cone along the object's forward axis, soft at the edge: a torch).
#pragma once

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/WarnOnce.h"

namespace engine {

enum class LightKind { directional, point, spot };

class Light : public Component {
  public:
    std::string kind = "point";  // "directional", "point" or "spot"
    Color color;                 // sRGB
    float intensity = 1;
    float range = 10;       // metres, point and spot lights
    float spot_angle = 30;  // full cone angle, degrees

    // The kind named by `kind`; false for an unknown name (logged once per light by the renderer).
    bool kind_value(LightKind& out) const;

    // True the first time it is asked: the renderer reports a bad kind once per light.
    bool first_warning() const { return warned_.first(); }

    static void reflect(TypeBuilder<Light>& t);

  private:
    mutable WarnOnce warned_;
};

}  // namespace engine
