// The component behind every button of the ad screens: a button's click calls "AdControl.press", which
// runs what the presenter that made the button asked for.
#pragma once

#include <functional>

#include "engine/core/Component.h"
#include "engine/core/TypeRegistry.h"

namespace engine::ads {

class AdControl : public Component {
  public:
    std::function<void()> on_press;

    void press() {
        if (on_press) on_press();
    }
    static void reflect(TypeBuilder<AdControl>& t) { t.method("press", &AdControl::press); }
};

// Registers the ad module's component types (once; later calls do nothing).
void register_ad_types();

}  // namespace engine::ads
