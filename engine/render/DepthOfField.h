// Blurs what lies off the focus distance, as a camera lens does: the first enabled DepthOfField on an active
// object applies to the whole frame (before the UI is drawn).
#pragma once

#include "engine/core/Component.h"
#include "engine/core/TypeRegistry.h"

namespace engine {

class DepthOfField : public Component {
  public:
    float focus_distance = 10;  // metres from the camera
    // How fast the blur grows away from focus: the blur is
    // max_blur × min(1, aperture × |1 − focus / depth|).
    float aperture = 1;
    float max_blur = 6;  // largest blur radius, pixels at 720 lines (scaled with the window)

    static void reflect(TypeBuilder<DepthOfField>& t);
};

}  // namespace engine
