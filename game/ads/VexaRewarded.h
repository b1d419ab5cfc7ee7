// The secondary network's rewarded video: loads its ad unit, shows it when the controller picks it, and
// reports a video watched to its end to the controller, once per show.
#pragma once

#include <string>
#include <string_view>

#include "engine/ads/AdTypes.h"
#include "engine/ads/SecondaryAdClient.h"
#include "engine/core/Component.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/WarnOnce.h"
#include "game/ads/AdClients.h"

class VexaRewarded : public engine::Component {
  public:
    std::string _androidAdUnitId = "Rewarded_Android";
    std::string _iOSAdUnitId = "Rewarded_iOS";
    std::string _adUnitId;

    void awake() override;  // chooses the ad unit

    void LoadAd();
    void ShowAd();
    // An ad of its unit loaded and not yet shown, as the network's own answers say.
    bool has_ad() const { return ready_.any(); }

    void ad_loaded(std::string_view unit);
    void load_failed(std::string_view unit, const engine::ads::AdFailure& failure);
    void show_failed(std::string_view unit, const engine::ads::AdFailure& failure);
    // `already_reported`: this show's completion came before (a network that reports twice).
    void show_completed(std::string_view unit, engine::ads::ShowCompletion completion,
                        bool& already_reported);

    static void reflect(engine::TypeBuilder<VexaRewarded>& t);

  private:
    void load(bool announce);

    ad_clients::ReadyAds ready_;
    engine::WarnOnce warned_;
};
