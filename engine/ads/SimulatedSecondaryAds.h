// The simulated secondary ad network: units loaded and shown by name, and one test banner.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "engine/ads/SecondaryAdClient.h"
#include "engine/core/Handle.h"

namespace engine::ads {

class AdSimulation;

class SimulatedSecondaryAds : public SecondaryAdClient {
  public:
    explicit SimulatedSecondaryAds(AdSimulation& sim) : sim_(sim) {}
    ~SimulatedSecondaryAds() override;

    bool initialised() const override { return init_ == Init::done; }
    bool supported() const override { return true; }
    void initialise(std::string_view game_id, bool test_mode, SecondaryInitCallbacks callbacks) override;
    void load(std::string_view unit, SecondaryLoadCallbacks callbacks) override;
    void show(std::string_view unit, SecondaryShowCallbacks callbacks) override;
    void set_banner_place(SecondaryBannerPlace place) override { place_ = place; }
    void load_banner(std::string_view unit, SecondaryBannerLoadCallbacks callbacks) override;
    void show_banner(std::string_view unit, SecondaryBannerShowCallbacks callbacks) override;
    void hide_banner() override;

    // What the game set, and what is ready, for tests and the state of a run.
    const std::string& game_id() const { return game_id_; }
    bool test_mode() const { return test_mode_; }
    int ready(std::string_view unit) const;
    bool banner_on_screen() const { return banner_on_; }

  private:
    enum class Init { none, running, done };
    void finish_banner_load(const std::string& unit, bool filled, const std::string& message,
                            const SecondaryBannerLoadCallbacks& callbacks);
    void refresh_banner();

    AdSimulation& sim_;
    Init init_ = Init::none;
    std::string game_id_;
    bool test_mode_ = false;
    std::map<std::string, int, std::less<>> ready_;  // loaded ads per unit, each good for one show

    SecondaryBannerPlace place_ = SecondaryBannerPlace::bottom_centre;
    std::string banner_unit_;  // the unit of the loaded banner; empty: none loaded
    bool banner_wanted_ = false;
    bool banner_on_ = false;
    SecondaryBannerPlace banner_place_ = SecondaryBannerPlace::bottom_centre;  // where its objects sit
    SecondaryBannerShowCallbacks banner_show_;
    ObjectRef banner_ui_;
};

}  // namespace engine::ads
