// The overlay's life: the controller's delay_in_ADs, then it destroys its own object.
#include "game/ads/Loadingadsoff.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "game/ads/GoogleAdMobControllerUpdate.h"

// Each time the overlay is enabled, a routine reads the controller's delay once, waits that long
// and then destroys the overlay's whole object, not just this component.
void Loadingadsoff::on_enable() {
    start_routine(adsoff());
}

engine::Routine Loadingadsoff::adsoff() {
    float life = GoogleAdMobControllerUpdate::k_default_delay;
    // Read before the wait, so a later change to delay_in_ADs does not move the end of an overlay
    // already up.
    if (const auto* controller = engine::find_object_of_type<GoogleAdMobControllerUpdate>()) {
        life = controller->delay_in_ADs;
    } else {
        engine::log::warning(
            "Loadingadsoff on \"%s\": no GoogleAdMobControllerUpdate loaded; it goes after %g s",
            object().name().c_str(), static_cast<double>(life));
    }
    co_await engine::wait(life);
    engine::destroy(&object());
}
