// The primary ad network client: initialisation, request settings, banners, the four full-screen formats,
// the ad inspector, app visibility notifications and the main-thread dispatcher.
//
// Binding to a real network on a phone: the platform layer adds one implementation class of
// PrimaryAdClient (with its PrimaryBanner and PrimaryFullScreenAd) that forwards every call to that
// network's SDK through the platform's native bridge. The SDK answers on threads of its own; the
// implementation never calls game code from there: it posts each callback to the MainThreadDispatcher of
// the AdNetworks service, which runs it on the main thread at the start of the next frame. Every callback
// below therefore runs on the main thread, during a frame after its cause, never inside the call that
// caused it. The simulated client (AdSimulation) keeps to the same rules.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ads/AdTypes.h"

namespace engine::ads {

// Whether requests are to be treated as directed at children.
enum class ChildDirected { unspecified, yes, no };

// Settings every later request carries.
struct AudienceSettings {
    ChildDirected child_directed = ChildDirected::unspecified;
    // Devices that get test ads whatever the ad unit ("SIMULATOR" stands for emulators).
    std::vector<std::string> test_device_ids;
};

// One request for an ad.
struct AdQuery {
    std::vector<std::string> keywords;
};

// What initialisation reports when it completes.
struct PrimaryInitReport {
    bool ready = true;
    std::string description;
};

enum class BannerSize {
    standard,          // 320x50
    smart,             // the full width of the screen, 50 high
    medium_rectangle,  // 300x250
};
enum class BannerAnchor { top, bottom, centre, top_left, top_right, bottom_left, bottom_right };

enum class FullScreenFormat { interstitial, rewarded, rewarded_interstitial, app_open };
enum class ScreenOrientation { portrait, landscape };

// Events of a banner. Any may be left empty.
struct BannerCallbacks {
    std::function<void()> loaded;
    std::function<void(const AdFailure&)> load_failed;
    std::function<void()> impression;
    std::function<void()> clicked;
    std::function<void()> opened;  // a click took the player to a full-screen page
    std::function<void()> closed;  // ... and the player came back
    std::function<void(const AdRevenue&)> paid;
};

// A banner view for one ad unit, size and position. It appears once loaded, unless hidden.
class PrimaryBanner {
  public:
    virtual ~PrimaryBanner() = default;
    // Replaces the callbacks; events still to come go to the new ones.
    virtual void set_callbacks(BannerCallbacks callbacks) = 0;
    virtual void load(const AdQuery& query) = 0;
    // Showing a banner that is still loading shows it once it has loaded.
    virtual void show() = 0;
    virtual void hide() = 0;
    // Removes it from the screen for good; later calls are ignored and no events follow.
    virtual void destroy() = 0;
    virtual bool destroyed() const = 0;
};

// Events of a full-screen ad. Any may be left empty.
struct FullScreenCallbacks {
    std::function<void()> opened;
    std::function<void()> closed;
    std::function<void()> impression;
    std::function<void()> clicked;
    std::function<void(const AdFailure&)> show_failed;
    std::function<void(const AdRevenue&)> paid;
};

using RewardCallback = std::function<void(const EarnedReward&)>;

// A loaded full-screen ad of one format. Each is shown once; a second show fails with already_shown.
class PrimaryFullScreenAd {
  public:
    virtual ~PrimaryFullScreenAd() = default;
    virtual FullScreenFormat format() const = 0;
    virtual void set_callbacks(FullScreenCallbacks callbacks) = 0;
    // Whether show() would put it on screen now.
    virtual bool can_show() const = 0;
    virtual void show() = 0;
    // The rewarded formats: `on_reward` runs when the viewer has earned the reward (a skipped video never
    // earns it). The other formats ignore it.
    virtual void show(RewardCallback on_reward) = 0;
    // Frees it; later calls are ignored and no events follow.
    virtual void destroy() = 0;
    virtual bool destroyed() const = 0;
};

// `ad` is the loaded ad, or null with `error` set.
using FullScreenLoadCallback =
    std::function<void(std::shared_ptr<PrimaryFullScreenAd> ad, const AdFailure* error)>;

class PrimaryAdClient {
  public:
    virtual ~PrimaryAdClient() = default;

    // On iOS: whether the game pauses while a full-screen ad covers it. Other platforms ignore it.
    virtual void set_ios_pause_during_ads(bool pause) = 0;
    virtual void set_audience(const AudienceSettings& settings) = 0;
    // Nothing needs to wait for completion: requests made before it are served once it completes.
    virtual void initialise(std::function<void(const PrimaryInitReport&)> on_complete) = 0;

    virtual std::shared_ptr<PrimaryBanner> create_banner(std::string_view ad_unit, BannerSize size,
                                                         BannerAnchor position) = 0;
    // Interstitial, rewarded or rewarded interstitial (the app-open ad has its own call).
    virtual void load(FullScreenFormat format, std::string_view ad_unit, const AdQuery& query,
                      FullScreenLoadCallback on_loaded) = 0;
    virtual void load_app_open(std::string_view ad_unit, ScreenOrientation orientation, const AdQuery& query,
                               FullScreenLoadCallback on_loaded) = 0;

    // `on_done` gets null when the inspector opened.
    virtual void open_ad_inspector(std::function<void(const AdFailure* error)> on_done) = 0;
    // Told when the app goes to the background and comes back; one handler, replaced by the next call.
    virtual void set_visibility_handler(std::function<void(AppVisibility)> handler) = 0;
    // Runs `action` on the main thread at the start of the next frame; callable from any thread.
    virtual void post_to_main_thread(std::function<void()> action) = 0;
};

}  // namespace engine::ads
