// The secondary network's banner: the controller's stand-in while it has no primary banner of its own.
#pragma once

#include <string>

#include "engine/ads/SecondaryAdClient.h"
#include "engine/core/Component.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/WarnOnce.h"

class VexaBannerAd : public engine::Component {
  public:
    engine::ads::SecondaryBannerPlace _bannerPosition = engine::ads::SecondaryBannerPlace::top_centre;
    std::string _androidAdUnitId = "Banner_Android";
    std::string _iOSAdUnitId = "Banner_iOS";  // held; the Android unit serves every platform
    std::string _adUnitId;

    // The unit and place are set up when created, so a banner asked for in anyone's first frame has them.
    void awake() override;

    void LoadBanner();
    void ShowBannerAd();
    void HideBannerAd();
    void OnBannerLoaded();
    void OnBannerError(std::string message);
    void OnBannerShown();
    void OnBannerHidden();
    void OnBannerClicked();

    static void reflect(engine::TypeBuilder<VexaBannerAd>& t);

  private:
    std::string position_name() const;
    void set_position_name(std::string name);
    engine::WarnOnce warned_;
};
