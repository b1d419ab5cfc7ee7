// The simulated primary ad network: test banners and full-screen test ads on the presenter's canvas.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/ads/PrimaryAdClient.h"

namespace engine::ads {

class AdSimulation;

// The setters and loads record what the game asked for, and the getters hand it back. Ads reach
// the game as shared pointers that hold a link to the simulation, not to this object.
class SimulatedPrimaryAds : public PrimaryAdClient {
  public:
    // Paid once per earned reward, so twice in a run with doubled rewards.
    static constexpr double k_reward_amount = 10;
    // In millionths of the currency unit: 2500 is 0.0025 US dollars for each impression.
    static constexpr int64_t k_paid_micros = 2500;

    explicit SimulatedPrimaryAds(AdSimulation& sim) : sim_(sim) {}

    // Stored only to be read back through ios_pause_during_ads(); drawing an ad here does not
    // consult it.
    void set_ios_pause_during_ads(bool pause) override { ios_pause_ = pause; }
    void set_audience(const AudienceSettings& settings) override { audience_ = settings; }
    void initialise(std::function<void(const PrimaryInitReport&)> on_complete) override;
    std::shared_ptr<PrimaryBanner> create_banner(std::string_view ad_unit, BannerSize size,
                                                 BannerAnchor position) override;
    void load(FullScreenFormat format, std::string_view ad_unit, const AdQuery& query,
              FullScreenLoadCallback on_loaded) override;
    void load_app_open(std::string_view ad_unit, ScreenOrientation orientation, const AdQuery& query,
                       FullScreenLoadCallback on_loaded) override;
    void open_ad_inspector(std::function<void(const AdFailure* error)> on_done) override;
    void set_visibility_handler(std::function<void(AppVisibility)> handler) override;
    void post_to_main_thread(std::function<void()> action) override;

    // What the game set, for tests and the state of a run.
    bool initialised() const { return initialised_; }
    bool ios_pause_during_ads() const { return ios_pause_; }
    const AudienceSettings& audience() const { return audience_; }
    // Shared by banners and full-screen ads: whichever loaded last sets it.
    const AdQuery& last_query() const { return last_query_; }
    // The ad unit of the latest load of a format, and of the latest banner made.
    const std::string& last_unit(FullScreenFormat format) const {
        return last_units_[static_cast<size_t>(format)];
    }
    const std::string& last_banner_unit() const { return last_banner_unit_; }

    // Passes a change of the app's visibility to the game's handler through the queue, not within
    // this call.
    void visibility_changed(AppVisibility visibility);
    // Public because banners, which are separate objects, report their queries here too.
    void note_query(const AdQuery& query) { last_query_ = query; }

  private:
    void load_format(FullScreenFormat format, std::string_view ad_unit, const AdQuery& query,
                     FullScreenLoadCallback on_loaded);

    // Must outlive this object, and queued answers that capture `this` rely on both still being
    // there.
    AdSimulation& sim_;
    bool initialised_ = false;
    bool ios_pause_ = false;
    AudienceSettings audience_;
    AdQuery last_query_;
    std::string last_units_[4];  // by FullScreenFormat
    std::string last_banner_unit_;
    std::function<void(AppVisibility)> visibility_handler_;
};

}  // namespace engine::ads
