// The secondary rewarded video's loads, shows, its reward report and their log lines.
#include "game/ads/VexaRewarded.h"

#include <memory>

#include "engine/platform/PlatformSettings.h"
#include "game/ads/AdClients.h"
#include "game/ads/GoogleAdMobControllerUpdate.h"

using engine::ads::ShowCompletion;
using engine::platform::RunningPlatform;

// Loads and shows the secondary network's rewarded video and turns a video watched to its end into
// one GivenRewardVexa call on the controller. awake picks the unit by platform and leaves it empty
// in the editor and on other platforms. New loads are requested when a show starts, when the ad is
// clicked and after a rewarded completion, while ready_ keeps the record behind has_ad. Each
// ShowAd call makes its own flag for its completion callback, so repeated reports of one show are
// paid once.
void VexaRewarded::awake() {
    switch (engine::platform::running_platform()) {
        case RunningPlatform::android:
            _adUnitId = _androidAdUnitId;
            break;
        case RunningPlatform::iphone:
            _adUnitId = _iOSAdUnitId;
            break;
        case RunningPlatform::windows_editor:
        case RunningPlatform::other:
            _adUnitId.clear();
            break;
    }
}

void VexaRewarded::LoadAd() {
    load(true);
}

void VexaRewarded::load(bool announce) {
    // The flag governs this log line alone; the request below is the same either way.
    // show_completed passes false, so its reload is not announced.
    if (announce) engine::log::info("Loading Ad: %s", _adUnitId.c_str());
    engine::ads::AdNetworks* n = ad_clients::networks(warned_, "VexaRewarded");
    if (!n) return;
    const engine::Ref<VexaRewarded> self(this);
    n->secondary().load(_adUnitId, {[self](std::string_view unit) {
                                        if (auto* s = self.get()) s->ad_loaded(unit);
                                    },
                                    [self](std::string_view unit, const engine::ads::AdFailure& f) {
                                        if (auto* s = self.get()) s->load_failed(unit, f);
                                    }});
}

void VexaRewarded::ShowAd() {
    engine::ads::AdNetworks* n = ad_clients::networks(warned_, "VexaRewarded");
    if (!n) return;
    const engine::Ref<VexaRewarded> self(this);
    // Each show reports its completion at most once, however often the network repeats it.
    auto reported = std::make_shared<bool>(false);
    engine::ads::SecondaryShowCallbacks c;
    c.failed = [self](std::string_view unit, const engine::ads::AdFailure& f) {
        if (auto* s = self.get()) s->show_failed(unit, f);
    };
    c.started = [self](std::string_view unit) {
        auto* s = self.get();
        if (!s) return;
        // The shown ad is recorded as used before the next load goes out. In the other order, a
        // load answered at once would be recorded ahead of the use of the old ad.
        s->ready_.started(unit, s->_adUnitId);
        s->LoadAd();
    };
    c.clicked = [self](std::string_view) {
        if (auto* s = self.get()) s->LoadAd();
    };
    // The flag is held through a shared_ptr because ShowAd has returned by the time the network
    // reports; a reference to a local would dangle. The copies of this callback all see the same
    // flag.
    c.completed = [self, reported](std::string_view unit, ShowCompletion completion) {
        if (auto* s = self.get()) s->show_completed(unit, completion, *reported);
    };
    n->secondary().show(_adUnitId, std::move(c));
}

void VexaRewarded::ad_loaded(std::string_view unit) {
    ready_.loaded(unit, _adUnitId);
    engine::log::info("Ad Loaded: %.*s", static_cast<int>(unit.size()), unit.data());
}

void VexaRewarded::load_failed(std::string_view unit, const engine::ads::AdFailure& failure) {
    engine::log::warning("Error loading Ad Unit %.*s: %s", static_cast<int>(unit.size()), unit.data(),
                         ad_clients::failure_text(failure).c_str());
}

void VexaRewarded::show_failed(std::string_view unit, const engine::ads::AdFailure& failure) {
    // A failed show leaves the reward flag alone and requests no new load.
    ready_.show_failed(unit, _adUnitId, failure);
    ad_clients::log_show_failure(unit, failure);
}

void VexaRewarded::show_completed(std::string_view unit, ShowCompletion completion, bool& already_reported) {
    // A reward needs this component's own unit and a video watched to its end. Other reports stop
    // here, with neither a reward nor a reload.
    if (unit != _adUnitId || completion != ShowCompletion::completed) return;
    // If one show is reported complete twice, the first report finds false and is paid, and the
    // second finds true and is just logged. The next ShowAd starts with a fresh false.
    if (already_reported) {
        engine::log::warning(
            "VexaRewarded: the network reported the same completed video again; no second reward");
        return;
    }
    // Set before the controller is called, so a repeat that arrives during the grant already finds
    // it. It stays set when there is no controller, and a later report does not make up for that
    // lost reward.
    already_reported = true;
    engine::log::info("Vexa Ads Rewarded Ad Completed");
    if (auto* controller = GoogleAdMobControllerUpdate::Instance()) {
        controller->GivenRewardVexa();
    } else {
        engine::log::error("VexaRewarded: no GoogleAdMobControllerUpdate loaded; the reward is lost");
    }
    load(false);
}

void VexaRewarded::reflect(engine::TypeBuilder<VexaRewarded>& t) {
    t.field("_androidAdUnitId", &VexaRewarded::_androidAdUnitId)
        .field("_iOSAdUnitId", &VexaRewarded::_iOSAdUnitId)
        .field("_adUnitId", &VexaRewarded::_adUnitId)
        .method("LoadAd", &VexaRewarded::LoadAd)
        .method("ShowAd", &VexaRewarded::ShowAd);
}
