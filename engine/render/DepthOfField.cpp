// DepthOfField fields.
#include "engine/render/DepthOfField.h"

namespace engine {

// Gives the type builder the three blur settings, each under the same name as its member.
void DepthOfField::reflect(TypeBuilder<DepthOfField>& t) {
    t.field("focus_distance", &DepthOfField::focus_distance)
        .field("aperture", &DepthOfField::aperture)
        .field("max_blur", &DepthOfField::max_blur);
}

}  // namespace engine
