// The secondary banner's load, show and hide, and its place on the screen by name in scene data.
#include "game/ads/VexaBannerAd.h"

#include "engine/core/Engine.h"
#include "game/ads/AdClients.h"
#include "game/ads/GoogleAdMobControllerUpdate.h"

using engine::ads::SecondaryBannerPlace;

namespace {

// Drives the secondary network's banner through the shared client: awake sets the ad unit and
// hands over the screen place, and the load, show and hide calls each fetch the networks anew and
// do nothing when there are none. The network's answers come back through a Ref, and of these just
// a load error leaves a trace, in the log. The table pairs each place with its name in scene data
// and serves both directions, so a new place needs a row here to be saved and read back by name.
constexpr struct {
    SecondaryBannerPlace place;
    const char* name;
} k_places[] = {
    {SecondaryBannerPlace::top_left, "top_left"},
    {SecondaryBannerPlace::top_centre, "top_centre"},
    {SecondaryBannerPlace::top_right, "top_right"},
    {SecondaryBannerPlace::centre, "centre"},
    {SecondaryBannerPlace::bottom_left, "bottom_left"},
    {SecondaryBannerPlace::bottom_centre, "bottom_centre"},
    {SecondaryBannerPlace::bottom_right, "bottom_right"},
};

}  // namespace

void VexaBannerAd::awake() {
    // Set ahead of the spare-copy check, so a spare copy has its unit too. The check guards the
    // place below, which belongs to the shared client and would otherwise be overwritten by a copy
    // about to go.
    _adUnitId = _androidAdUnitId;
    if (GoogleAdMobControllerUpdate::is_spare_copy(object())) return;
    if (engine::ads::AdNetworks* n = ad_clients::networks(warned_, "VexaBannerAd"))
        n->secondary().set_banner_place(_bannerPosition);
}

void VexaBannerAd::LoadBanner() {
    engine::ads::AdNetworks* n = ad_clients::networks(warned_, "VexaBannerAd");
    if (!n) return;
    // A Ref, since the load may be answered after the scene holding this banner is gone; the
    // answer is then ignored.
    const engine::Ref<VexaBannerAd> self(this);
    n->secondary().load_banner(_adUnitId, {[self] {
                                               if (auto* s = self.get()) s->OnBannerLoaded();
                                           },
                                           [self](std::string_view message) {
                                               if (auto* s = self.get())
                                                   s->OnBannerError(std::string(message));
                                           }});
}

void VexaBannerAd::ShowBannerAd() {
    engine::ads::AdNetworks* n = ad_clients::networks(warned_, "VexaBannerAd");
    if (!n) return;
    const engine::Ref<VexaBannerAd> self(this);
    // The callbacks are matched by position: shown, hidden, clicked. They share one signature, so
    // two swapped by mistake would still compile.
    n->secondary().show_banner(_adUnitId, {[self] {
                                               if (auto* s = self.get()) s->OnBannerShown();
                                           },
                                           [self] {
                                               if (auto* s = self.get()) s->OnBannerHidden();
                                           },
                                           [self] {
                                               if (auto* s = self.get()) s->OnBannerClicked();
                                           }});
}

void VexaBannerAd::HideBannerAd() {
    if (engine::ads::AdNetworks* n = ad_clients::networks(warned_, "VexaBannerAd"))
        n->secondary().hide_banner();
}

// Loading puts nothing on the screen from here; the banner is asked to appear by a separate
// ShowBannerAd call.
void VexaBannerAd::OnBannerLoaded() {}

void VexaBannerAd::OnBannerError(std::string message) {
    engine::log::warning("Banner Error: %s", message.c_str());
}

void VexaBannerAd::OnBannerShown() {}
void VexaBannerAd::OnBannerHidden() {}
void VexaBannerAd::OnBannerClicked() {}

std::string VexaBannerAd::position_name() const {
    for (const auto& p : k_places)
        if (p.place == _bannerPosition) return p.name;
    // A place without a row in the table reads as the header's default.
    return "top_centre";
}

// The match is exact and case-sensitive: "top_left" is taken, while "Top_Left" logs an error and
// keeps the current place. This changes the field alone; the client is told the place in awake, so
// a name set after that does not move the banner.
void VexaBannerAd::set_position_name(std::string name) {
    for (const auto& p : k_places)
        if (name == p.name) {
            _bannerPosition = p.place;
            return;
        }
    engine::log::error(
        "VexaBannerAd: _bannerPosition \"%s\" is not a place (top_left, top_centre, top_right, centre, "
        "bottom_left, bottom_centre, bottom_right); it stays %s",
        name.c_str(), position_name().c_str());
}

void VexaBannerAd::reflect(engine::TypeBuilder<VexaBannerAd>& t) {
    // Registered as a name pair and not as a plain field, so scene data holds the place as text
    // and does not depend on the order of the enumerators.
    t.property("_bannerPosition", &VexaBannerAd::position_name, &VexaBannerAd::set_position_name)
        .field("_androidAdUnitId", &VexaBannerAd::_androidAdUnitId)
        .field("_iOSAdUnitId", &VexaBannerAd::_iOSAdUnitId)
        .field("_adUnitId", &VexaBannerAd::_adUnitId)
        .method("LoadBanner", &VexaBannerAd::LoadBanner)
        .method("ShowBannerAd", &VexaBannerAd::ShowBannerAd)
        .method("HideBannerAd", &VexaBannerAd::HideBannerAd);
}
