// The simulated ad networks of desktop runs and tests: one simulated client behind each of the three
// interfaces, sharing one clock, one set of behaviour settings and one presenter.
//
// Time. Latencies, the close control, video lengths and the simulated viewer run on unscaled time: they
// stand for the network and the player, who do not slow down with the game's time scale (a slow-motion
// camera or a paused game must not freeze a loading ad). Headless runs step unscaled time by their fixed
// frame time, so a 5-second rewarded video takes 300 frames at 60 fps in every run.
//
// Callbacks. Every callback to the game goes through the dispatcher: a cause in frame N (a request's
// latency running out, a tap on the close control, a video's end) is answered at the start of frame N+1,
// before any update(). With `thread_callbacks` the answer is posted from a worker thread instead; the
// simulation waits for the post, so delivery stays in frame N+1. With `late_callbacks` an answer is held
// until a scene has loaded after its cause. Settings are live: a change applies to what is asked from
// then on.
//
// Fill. A load fills when the network is online, does not fail by setting, and a draw from the engine's
// seeded random numbers falls under its fill rate (no draw at a rate of 0 or 1, so default runs consume
// no random numbers). A unit of the secondary network is a rewarded video when its name contains
// "rewarded" (any case), an interstitial otherwise.
//
// Joining the frame loop: as any AdNetworks (engine.add_service, and remove_service before it goes); its
// clock runs in frame_step. A run has at most one: its screens have fixed object names.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ads/AdNetworks.h"
#include "engine/ads/AdPresenter.h"
#include "engine/ads/AdSettings.h"

namespace engine::ads {

// Calls a copy of a game callback, so the callback may replace the callbacks it was called from.
template <class F, class... A>
void call_game(const F& f, A&&... args) {
    if (!f) return;
    F copy = f;
    copy(std::forward<A>(args)...);
}

class SimulatedPrimaryAds;
class SimulatedConsent;
class SimulatedSecondaryAds;

class AdSimulation : public AdNetworks {
  public:
    enum class Network { primary, secondary };
    // Ads and forms hold this to reach the simulation; it is empty once the simulation has gone.
    using Link = std::weak_ptr<AdSimulation*>;

    explicit AdSimulation(Engine& engine, const AdSettings& settings = {});
    ~AdSimulation() override;

    AdSettings& settings() { return settings_; }
    // parse_ad_setting() on the live settings.
    bool apply_setting(std::string_view text, std::string& error);

    PrimaryAdClient& primary() override;
    ConsentClient& consent() override;
    SecondaryAdClient& secondary() override;
    SimulatedPrimaryAds& simulated_primary() { return *primary_; }
    SimulatedConsent& simulated_consent() { return *consent_; }
    SimulatedSecondaryAds& simulated_secondary() { return *secondary_; }
    AdPresenter& presenter() { return presenter_; }

    void app_visibility_changed(AppVisibility visibility) override;
    void frame_step(float) override;
    void scene_loaded() override { ++scene_loads_; }

    // Answers waiting for their time (or for a scene change).
    size_t answers_waiting() const { return waiting_.size(); }

    // --- for the simulated clients ---------------------------------------------------------------------
    Link link() const { return self_; }
    static AdSimulation* from(const Link& link);
    // Hands `answer` to the game `delay` unscaled seconds from now, as the settings of this moment say.
    void answer(float delay, std::function<void()> callback);
    // The outcome of a load asked now: true for an ad, false with `failure` set.
    bool load_fills(Network network, bool rewarded, std::string_view unit, AdFailure& failure);
    // A show that fails by setting: true with `failure` set.
    bool show_fails(Network network, AdFailure& failure) const;
    float latency(Network network) const;
    // What the presenter plays for an ad of this look under the current settings.
    FullScreenPlan full_screen_plan(FullScreenLook look, std::string title) const;

  private:
    struct Waiting {
        double due;  // unscaled time
        uint64_t scene_loads;
        bool until_scene_change;
        bool from_thread;
        std::function<void()> answer;
    };
    void hand_over(Waiting& w);

    Engine& engine_;
    AdSettings settings_;
    std::shared_ptr<AdSimulation*> self_;
    AdPresenter presenter_;
    std::unique_ptr<SimulatedPrimaryAds> primary_;
    std::unique_ptr<SimulatedConsent> consent_;
    std::unique_ptr<SimulatedSecondaryAds> secondary_;
    std::vector<Waiting> waiting_;
    uint64_t scene_loads_ = 0;
};

}  // namespace engine::ads
