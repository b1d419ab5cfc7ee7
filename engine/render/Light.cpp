// Light fields.
#include "engine/render/Light.h"

namespace engine {

// Registers a light's fields by name and turns its textual kind into the enum value.
void Light::reflect(TypeBuilder<Light>& t) {
    t.field("kind", &Light::kind)
        .field("color", &Light::color)
        .field("intensity", &Light::intensity)
        .field("range", &Light::range)
        .field("spot_angle", &Light::spot_angle);
}

// The match is exact, capitals included; on an unknown name `out` is left untouched.
bool Light::kind_value(LightKind& out) const {
    if (kind == "point")
        out = LightKind::point;
    else if (kind == "spot")
        out = LightKind::spot;
    else if (kind == "directional")
        out = LightKind::directional;
    else
        return false;
    return true;
}

}  // namespace engine
