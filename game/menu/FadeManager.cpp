// Fade progress runs on scaled frame time, so a time scale of 0 freezes the overlay.
#include "game/menu/FadeManager.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"

void FadeManager::awake() {
    Instance = this;
}

void FadeManager::update() {
    // Both requests in one frame: the fade-in is taken first and the fade-out replaces it.
    if (fadeIn == 1) {
        fadeIn = 0;
        isInTransition = true;
        isShowing = true;
        duration = 1.25f;
        transition = 0;
    }
    if (fadeOut == 1) {
        fadeOut = 0;
        isInTransition = true;
        isShowing = false;
        duration = 3;
        transition = 1;
    } else if (!isInTransition) {
        return;
    }
    const float step = engine::time().delta() / duration;
    transition += isShowing ? step : -step;
    const float c = engine::clamp01(transition);
    if (fadeImage) {
        fadeImage->set_color({1 - c, 1 - c, 1 - c, c});
    } else if (warned_.first()) {
        engine::log::warning("FadeManager on \"%s\": no fadeImage set; the fade is not shown",
                             object().name().c_str());
    }
    if (transition < 0 || transition > 1) isInTransition = false;
}

void FadeManager::reflect(engine::TypeBuilder<FadeManager>& t) {
    t.field("fadeImage", &FadeManager::fadeImage)
        .static_field("fadeIn", &FadeManager::fadeIn)
        .static_field("fadeOut", &FadeManager::fadeOut);
}
