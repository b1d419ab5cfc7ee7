// The screen fader: fades a full-screen image to opaque black (1.25 s) or back to transparent (3 s)
// when another component raises one of the two class-wide request flags.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/WarnOnce.h"
#include "engine/ui/Widgets.h"

class FadeManager : public engine::Component {
  public:
    engine::Ref<engine::Image> fadeImage;

    inline static int fadeIn;
    inline static int fadeOut;
    // The scene's fader (each fading scene has its own; empty once that scene is gone).
    inline static engine::Ref<FadeManager> Instance;

    void awake() override;
    void update() override;

    bool in_transition() const { return isInTransition; }
    // The last fade asked for went to black (it may still be under way): the screen is, or is becoming,
    // dark. A fade back requested this frame wins, as it does in update().
    bool dark() const { return fadeOut != 1 && (fadeIn == 1 || isShowing); }
    static void reflect(engine::TypeBuilder<FadeManager>& t);

  private:
    bool isInTransition = false;
    bool isShowing = false;
    float transition = 0;
    float duration = 0;
    engine::WarnOnce warned_;
};
