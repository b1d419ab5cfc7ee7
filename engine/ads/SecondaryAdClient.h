// The secondary ad network client: initialisation with a game identifier, full-screen ad units loaded
// and shown by name, and one banner.
//
// Binding to a real network on a phone: the platform layer adds one implementation class of
// SecondaryAdClient over that network's SDK. The SDK calls its listeners on threads of its own; the
// implementation turns each into the matching callback below and posts it to the AdNetworks service's
// MainThreadDispatcher, so these callbacks run on the main thread in a frame after their cause. The
// simulated client keeps to the same rules.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "engine/ads/AdTypes.h"

namespace engine::ads {

// How a shown ad ended: watched to its end, closed early, or ended in a way the network could not tell.
enum class ShowCompletion { completed, skipped, unknown };
// "completed", "skipped", "unknown".
const char* show_completion_name(ShowCompletion c);

enum class SecondaryBannerPlace {
    top_left,
    top_centre,
    top_right,
    centre,
    bottom_left,
    bottom_centre,
    bottom_right
};

struct SecondaryInitCallbacks {
    std::function<void()> completed;
    std::function<void(const AdFailure&)> failed;
};

// Callbacks for one load or show; `unit` is the ad unit they concern.
struct SecondaryLoadCallbacks {
    std::function<void(std::string_view unit)> loaded;
    std::function<void(std::string_view unit, const AdFailure&)> failed;
};
struct SecondaryShowCallbacks {
    std::function<void(std::string_view unit, const AdFailure&)> failed;
    std::function<void(std::string_view unit)> started;
    std::function<void(std::string_view unit)> clicked;
    std::function<void(std::string_view unit, ShowCompletion)> completed;
};

struct SecondaryBannerLoadCallbacks {
    std::function<void()> loaded;
    std::function<void(std::string_view message)> failed;
};
struct SecondaryBannerShowCallbacks {
    std::function<void()> shown;
    std::function<void()> hidden;
    std::function<void()> clicked;
};

class SecondaryAdClient {
  public:
    virtual ~SecondaryAdClient() = default;

    virtual bool initialised() const = 0;
    // Whether the network serves ads on this device at all.
    virtual bool supported() const = 0;
    // Once per run; loads and shows before it completes fail with not_initialised.
    virtual void initialise(std::string_view game_id, bool test_mode, SecondaryInitCallbacks callbacks) = 0;

    // Several loads of one unit may be in flight; each loaded ad serves one show.
    virtual void load(std::string_view unit, SecondaryLoadCallbacks callbacks) = 0;
    // Fails with not_ready when the unit has no loaded ad.
    virtual void show(std::string_view unit, SecondaryShowCallbacks callbacks) = 0;

    // Applies to the banner shown next.
    virtual void set_banner_place(SecondaryBannerPlace place) = 0;
    virtual void load_banner(std::string_view unit, SecondaryBannerLoadCallbacks callbacks) = 0;
    // Showing a banner that has not loaded loads it first.
    virtual void show_banner(std::string_view unit, SecondaryBannerShowCallbacks callbacks) = 0;
    // Takes the banner off the screen; it stays loaded for the next show.
    virtual void hide_banner() = 0;
};

}  // namespace engine::ads
