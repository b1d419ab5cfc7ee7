// The secondary interstitial's loads, shows and their log lines.
#include "game/ads/VexaIntertisial.h"

#include "engine/platform/PlatformSettings.h"
#include "game/ads/AdClients.h"
#include "game/ads/GoogleAdMobControllerUpdate.h"

using engine::platform::RunningPlatform;

// Loads, shows and reloads the secondary network's interstitial for the ad unit that awake picks
// by platform. A successful load is recorded in ready_, a started show is recorded there too, and
// has_ad answers from that record. A completed show calls LoadAd, so one ad leads to the request
// for the next, while a failed load or show is not retried here. The callbacks go through a Ref,
// as the network may answer after the component is gone.
void VexaIntertisial::awake() {
    switch (engine::platform::running_platform()) {
        case RunningPlatform::android:
        // The editor shares the Android unit here, unlike VexaRewarded, which leaves its unit
        // empty there.
        case RunningPlatform::windows_editor:
            _adUnitId = _androidAdUnitId;
            break;
        case RunningPlatform::iphone:
            _adUnitId = _iOsAdUnitId;
            break;
        case RunningPlatform::other:
            _adUnitId.clear();
            break;
    }
}

void VexaIntertisial::LoadAd() {
    engine::log::info("Loading Ad: %s", _adUnitId.c_str());
    engine::ads::AdNetworks* n = ad_clients::networks(warned_, "VexaIntertisial");
    if (!n) return;
    const engine::Ref<VexaIntertisial> self(this);
    n->secondary().load(_adUnitId, {[self](std::string_view unit) {
                                        // Both units are handed over, the one the network answered
                                        // for and this component's own, because the same client
                                        // also serves the rewarded video.
                                        if (auto* s = self.get()) s->ready_.loaded(unit, s->_adUnitId);
                                    },
                                    [self](std::string_view unit, const engine::ads::AdFailure& f) {
                                        if (auto* s = self.get()) s->load_failed(unit, f);
                                    }});
}

// ShowAd does not consult has_ad: the request goes to the network either way, so a caller that
// wants to fall back to another network has to ask has_ad first.
void VexaIntertisial::ShowAd() {
    engine::log::info("Showing Ad: %s", _adUnitId.c_str());
    engine::ads::AdNetworks* n = ad_clients::networks(warned_, "VexaIntertisial");
    if (!n) return;
    const engine::Ref<VexaIntertisial> self(this);
    engine::ads::SecondaryShowCallbacks c;
    c.failed = [self](std::string_view unit, const engine::ads::AdFailure& f) {
        if (auto* s = self.get()) s->show_failed(unit, f);
    };
    // A show that starts has used up one loaded ad.
    c.started = [self](std::string_view unit) {
        if (auto* s = self.get()) s->ready_.started(unit, s->_adUnitId);
    };
    c.completed = [self](std::string_view unit, engine::ads::ShowCompletion completion) {
        if (auto* s = self.get()) s->show_completed(unit, completion);
    };
    n->secondary().show(_adUnitId, std::move(c));
}

void VexaIntertisial::load_failed(std::string_view unit, const engine::ads::AdFailure& failure) {
    engine::log::warning("Error loading Ad Unit: %.*s - %s", static_cast<int>(unit.size()), unit.data(),
                         ad_clients::failure_text(failure).c_str());
}

void VexaIntertisial::show_failed(std::string_view unit, const engine::ads::AdFailure& failure) {
    // The failure goes to ready_ as well as to the log, so that has_ad can take it into account.
    // No new load is requested on this path.
    ready_.show_failed(unit, _adUnitId, failure);
    ad_clients::log_show_failure(unit, failure);
}

void VexaIntertisial::show_completed(std::string_view, engine::ads::ShowCompletion) {
    // Neither the unit nor the way the show ended is looked at; whatever the ending, the next ad
    // is requested.
    LoadAd();
}

void VexaIntertisial::reflect(engine::TypeBuilder<VexaIntertisial>& t) {
    t.field("_androidAdUnitId", &VexaIntertisial::_androidAdUnitId)
        .field("_iOsAdUnitId", &VexaIntertisial::_iOsAdUnitId)
        .field("_adUnitId", &VexaIntertisial::_adUnitId)
        .method("LoadAd", &VexaIntertisial::LoadAd)
        .method("ShowAd", &VexaIntertisial::ShowAd);
}
