// A control's way back from black. Some steps leave the screen faded to black while a screen above the
// fade asks the player to go on (taking the "Army Man" fades out and shows the objective); the control that
// goes on fades the picture back in. When the screen is not dark it does nothing, so the same control can
// serve every press of it.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/WarnOnce.h"

class FadeBack : public engine::Component {
  public:
    // Fades back in from black (CommonScript.FadeOut_Single) when the last fade went to black.
    void from_black();

    static void reflect(engine::TypeBuilder<FadeBack>& t);

  private:
    engine::WarnOnce warned_;
};
