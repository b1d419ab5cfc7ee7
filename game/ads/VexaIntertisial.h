// The secondary network's interstitial: loads its ad unit and shows it when the controller picks it, and
// fetches the next one as soon as a show is over.
#pragma once

#include <string>
#include <string_view>

#include "engine/ads/AdTypes.h"
#include "engine/ads/SecondaryAdClient.h"
#include "engine/core/Component.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/WarnOnce.h"
#include "game/ads/AdClients.h"

class VexaIntertisial : public engine::Component {
  public:
    std::string _androidAdUnitId = "Interstitial_Android";
    std::string _iOsAdUnitId = "Interstitial_iOS";
    std::string _adUnitId;

    void awake() override;  // chooses the ad unit

    void LoadAd();
    void ShowAd();
    // An ad of its unit loaded and not yet shown, as the network's own answers say.
    bool has_ad() const { return ready_.any(); }

    void load_failed(std::string_view unit, const engine::ads::AdFailure& failure);
    void show_failed(std::string_view unit, const engine::ads::AdFailure& failure);
    void show_completed(std::string_view unit, engine::ads::ShowCompletion completion);

    static void reflect(engine::TypeBuilder<VexaIntertisial>& t);

  private:
    ad_clients::ReadyAds ready_;
    engine::WarnOnce warned_;
};
