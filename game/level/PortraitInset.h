// Brings a HUD group's top edge down while the window is taller than wide: in portrait the banner across
// the top of the screen reaches over the corners' controls, which in landscape it clears.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/WarnOnce.h"

class PortraitInset : public engine::Component {
  public:
    // Canvas units the top edge comes down by in portrait.
    float top = 45;

    // Every frame: the window may be turned or resized at any time.
    void update() override;

    static void reflect(engine::TypeBuilder<PortraitInset>& t);

  private:
    float applied_ = 0;  // the inset now taken off the rect's authored top offset
    engine::WarnOnce warned_;
};
