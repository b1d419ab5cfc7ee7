// Choosing the secondary network's game identifier and initialising it.
#include "game/ads/VexaADSInitilization.h"

#include "engine/platform/PlatformSettings.h"
#include "game/ads/AdClients.h"
#include "game/ads/GoogleAdMobControllerUpdate.h"
#include "game/ads/VexaBannerAd.h"
#include "game/ads/VexaIntertisial.h"
#include "game/ads/VexaRewarded.h"

using engine::platform::RunningPlatform;

// Picks the secondary network's game identifier from the platform and the controller's test mode,
// initialises the network with both and, on success, asks the rewarded, interstitial and banner
// adapters for their first ads. Control runs from awake through InitializeAds to one of two
// callbacks. _gameId and test_mode_ have to be set before InitializeAds, which hands them to the
// client. On a spare copy of the controller's object awake returns at once and starts nothing.
void VexaADSInitilization::awake() {
    if (GoogleAdMobControllerUpdate::is_spare_copy(object())) return;
    const auto* controller = object().get_component<GoogleAdMobControllerUpdate>();
    if (!controller)
        engine::log::warning(
            "VexaADSInitilization on \"%s\": no GoogleAdMobControllerUpdate beside it; test mode and the "
            "built-in game identifier are used",
            object().name().c_str());
    // Without a controller test mode is on. The switch below relies on this: it reads an
    // identifier from the controller just when test_mode_ is false, which needs a controller to
    // exist.
    test_mode_ = controller ? controller->Test : true;
    switch (engine::platform::running_platform()) {
        case RunningPlatform::android:
            _gameId = test_mode_ ? k_builtin_game_id : controller->Andriod_VexaAD_ID;
            break;
        case RunningPlatform::iphone:
            _gameId = test_mode_ ? k_builtin_game_id : controller->IOS_VexaAD_ID;
            break;
        // The editor takes the built-in identifier even when test mode is off; test_mode_ itself
        // still goes to the client as the controller has it.
        case RunningPlatform::windows_editor:
            _gameId = k_builtin_game_id;
            break;
        case RunningPlatform::other:
            _gameId.clear();
            break;
    }
    InitializeAds();
}

void VexaADSInitilization::InitializeAds() {
    engine::ads::AdNetworks* n = ad_clients::networks(warned_, "VexaADSInitilization");
    if (!n) return;
    engine::ads::SecondaryAdClient& client = n->secondary();
    // InitializeAds is also callable by name, so a client already initialised is left as it is.
    // One that is not supported here gets no request, and so neither callback runs.
    if (client.initialised() || !client.supported()) return;
    // The callbacks hold a Ref, not this, because the answer may come after the component is gone;
    // get() then gives null and the answer is dropped.
    const engine::Ref<VexaADSInitilization> self(this);
    client.initialise(_gameId, test_mode_,
                      {[self] {
                           if (auto* s = self.get()) s->initialisation_complete();
                       },
                       [self](const engine::ads::AdFailure& f) {
                           if (auto* s = self.get()) s->initialisation_failed(f);
                       }});
}

void VexaADSInitilization::initialisation_complete() {
    engine::log::info("Vexa Ads initialization complete.");
    // Each adapter is looked up separately, so a missing one costs just its own format and the
    // other two still load.
    if (auto* rewarded = engine::find_object_of_type<VexaRewarded>()) {
        rewarded->LoadAd();
    } else {
        engine::log::warning(
            "VexaADSInitilization: no VexaRewarded loaded; no secondary rewarded ad is loaded");
    }
    if (auto* interstitial = engine::find_object_of_type<VexaIntertisial>()) {
        interstitial->LoadAd();
    } else {
        engine::log::warning(
            "VexaADSInitilization: no VexaIntertisial loaded; no secondary interstitial is loaded");
    }
    if (auto* banner = engine::find_object_of_type<VexaBannerAd>()) {
        banner->LoadBanner();
    } else {
        engine::log::warning("VexaADSInitilization: no VexaBannerAd loaded; no secondary banner is loaded");
    }
}

void VexaADSInitilization::initialisation_failed(const engine::ads::AdFailure& failure) {
    engine::log::warning("Vexa Ads Initialization Failed: %s", ad_clients::failure_text(failure).c_str());
}

void VexaADSInitilization::reflect(engine::TypeBuilder<VexaADSInitilization>& t) {
    t.field("_gameId", &VexaADSInitilization::_gameId)
        .method("InitializeAds", &VexaADSInitilization::InitializeAds);
}
