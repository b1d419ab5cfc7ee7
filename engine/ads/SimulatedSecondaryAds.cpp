// The simulated secondary network: initialisation, per-unit ready ads, full-screen shows on the
// presenter, and its banner.
#include "engine/ads/SimulatedSecondaryAds.h"

#include <cctype>

#include "engine/ads/AdSimulation.h"
#include "engine/core/Log.h"

namespace engine::ads {
namespace {

using Network = AdSimulation::Network;

// Tells rewarded units by their name, in any letter case: in "Android_Rewarded" the match starts
// at index 8, the last start that fits. The cast to unsigned char is needed because std::tolower
// is undefined for negative values other than EOF.
bool is_rewarded_unit(std::string_view unit) {
    constexpr std::string_view word = "rewarded";
    // Adding on the left avoids subtracting unsigned sizes, which would wrap round for a unit
    // shorter than the word.
    for (size_t i = 0; i + word.size() <= unit.size(); ++i) {
        bool match = true;
        for (size_t j = 0; j < word.size() && match; ++j)
            match = std::tolower(static_cast<unsigned char>(unit[i + j])) == word[j];
        if (match) return true;
    }
    return false;
}

BannerPlacement placement_of(SecondaryBannerPlace p) {
    switch (p) {
        case SecondaryBannerPlace::top_left:
            return {{0, 1}};
        case SecondaryBannerPlace::top_centre:
            return {{0.5f, 1}};
        case SecondaryBannerPlace::top_right:
            return {{1, 1}};
        case SecondaryBannerPlace::centre:
            return {{0.5f, 0.5f}};
        case SecondaryBannerPlace::bottom_left:
            return {{0, 0}};
        case SecondaryBannerPlace::bottom_centre:
            return {{0.5f, 0}};
        case SecondaryBannerPlace::bottom_right:
            return {{1, 0}};
    }
    return {};
}

// An interrupted ad becomes unknown, not skipped, so the game can tell a player's choice from an
// ad that was cut off.
ShowCompletion completion_of(FullScreenEnd how) {
    switch (how) {
        case FullScreenEnd::completed:
            return ShowCompletion::completed;
        case FullScreenEnd::skipped:
            return ShowCompletion::skipped;
        case FullScreenEnd::interrupted:
            return ShowCompletion::unknown;
    }
    return ShowCompletion::unknown;
}

const AdFailure k_not_initialised{AdFailureCode::not_initialised, "The network is not initialised."};

}  // namespace

// The banner's click handler captures `this`, so the banner must go first. The presenter must
// still exist at this point.
SimulatedSecondaryAds::~SimulatedSecondaryAds() {
    sim_.presenter().remove_banner(banner_ui_);
}

void SimulatedSecondaryAds::initialise(std::string_view game_id, bool test_mode,
                                       SecondaryInitCallbacks callbacks) {
    // Only a failed attempt may be repeated. A call ignored here runs neither of its callbacks.
    if (init_ != Init::none) {
        log::warning(
            "ads: the secondary network is initialised or initialising already; initialise() ignored");
        return;
    }
    // Set before the answer is queued, so a second call during the latency is refused; initialised
    // loads have to wait for the answer.
    init_ = Init::running;
    game_id_ = game_id;
    test_mode_ = test_mode;
    AdFailure failure;
    bool ok = true;
    if (game_id.empty()) {
        ok = false;
        failure = {AdFailureCode::invalid_request, "The game identifier is empty."};
    } else if (sim_.settings().secondary.fail_init) {
        ok = false;
        failure = {AdFailureCode::internal, "Initialisation failed (simulated failure)."};
    }
    sim_.answer(sim_.latency(Network::secondary), [this, ok, failure, callbacks = std::move(callbacks)] {
        // A failed initialisation may be tried again.
        init_ = ok ? Init::done : Init::none;
        if (ok) {
            call_game(callbacks.completed);
        } else {
            call_game(callbacks.failed, failure);
        }
    });
}

// How many loaded ads the unit has left, 0 for a unit never loaded.
int SimulatedSecondaryAds::ready(std::string_view unit) const {
    auto it = ready_.find(unit);
    return it == ready_.end() ? 0 : it->second;
}

void SimulatedSecondaryAds::load(std::string_view unit, SecondaryLoadCallbacks callbacks) {
    // A copy, because the answer runs in a later frame, when the caller's view may no longer be
    // valid.
    std::string u(unit);
    if (!initialised()) {
        sim_.answer(
            0, [u, callbacks = std::move(callbacks)] { call_game(callbacks.failed, u, k_not_initialised); });
        return;
    }
    AdFailure failure;
    const bool filled = sim_.load_fills(Network::secondary, is_rewarded_unit(u), u, failure);
    sim_.answer(sim_.latency(Network::secondary),
                [this, u, filled, failure, callbacks = std::move(callbacks)] {
                    if (filled) {
                        // Counted when the answer arrives, not at the call. A new unit starts from
                        // 0, so two filled loads give 2 and allow two shows.
                        ++ready_[u];
                        call_game(callbacks.loaded, u);
                    } else {
                        call_game(callbacks.failed, u, failure);
                    }
                });
}

void SimulatedSecondaryAds::show(std::string_view unit, SecondaryShowCallbacks callbacks) {
    std::string u(unit);
    // Copies the callbacks instead of moving them, because the hooks below need them if the show
    // goes ahead.
    auto fail = [&](const AdFailure& f) {
        sim_.answer(0, [u, callbacks, f] { call_game(callbacks.failed, u, f); });
    };
    if (!initialised()) return fail(k_not_initialised);
    auto it = ready_.find(u);
    // Both tests are needed: show() lowers the count but leaves the entry, so a unit that was used
    // up is found with 0.
    if (it == ready_.end() || it->second == 0)
        return fail({AdFailureCode::not_ready, "No ad is loaded for this unit."});
    AdFailure failure;
    if (sim_.show_fails(Network::secondary, failure)) return fail(failure);

    const bool video = is_rewarded_unit(u);
    FullScreenHooks hooks;
    hooks.clicked = [this, u, callbacks] {
        sim_.answer(0, [u, callbacks] { call_game(callbacks.clicked, u); });
    };
    // The callbacks are held by value, so the game need not keep anything alive until the ad
    // closes.
    hooks.closed = [this, u, callbacks, video](FullScreenEnd how) {
        const ShowCompletion c = completion_of(how);
        // For this network the completed show is the reward: a doubled reward is a doubled completion.
        const int times = video && c == ShowCompletion::completed && sim_.settings().double_reward ? 2 : 1;
        for (int i = 0; i < times; ++i)
            sim_.answer(0, [u, callbacks, c] { call_game(callbacks.completed, u, c); });
    };
    const FullScreenPlan plan = sim_.full_screen_plan(
        video ? FullScreenLook::rewarded_video : FullScreenLook::interstitial,
        video ? "Rewarded test video (secondary network)" : "Test interstitial (secondary network)");
    if (!sim_.presenter().show_full_screen(plan, std::move(hooks)))
        return fail({AdFailureCode::internal, "The ad screen could not be built."});
    // Taken only after the presenter accepted the ad, so a failed show leaves the count as it was
    // and can be repeated.
    --it->second;
    sim_.answer(0, [u, callbacks] { call_game(callbacks.started, u); });
}

// Only the outcome and the message travel with the answer; finish_banner_load() then updates the
// banner.
void SimulatedSecondaryAds::load_banner(std::string_view unit, SecondaryBannerLoadCallbacks callbacks) {
    std::string u(unit);
    if (!initialised()) {
        sim_.answer(0, [callbacks = std::move(callbacks)] {
            call_game(callbacks.failed, std::string_view(k_not_initialised.message));
        });
        return;
    }
    AdFailure failure;
    const bool filled = sim_.load_fills(Network::secondary, false, u, failure);
    sim_.answer(sim_.latency(Network::secondary),
                [this, u, filled, message = failure.message, callbacks = std::move(callbacks)] {
                    finish_banner_load(u, filled, message, callbacks);
                });
}

void SimulatedSecondaryAds::finish_banner_load(const std::string& unit, bool filled,
                                               const std::string& message,
                                               const SecondaryBannerLoadCallbacks& callbacks) {
    // A failed load keeps banner_unit_, so a banner loaded earlier stays usable.
    if (!filled) {
        call_game(callbacks.failed, std::string_view(message));
        return;
    }
    // One unit is remembered at a time, the latest to load. Asking show_banner() for an earlier
    // one loads it again.
    banner_unit_ = unit;
    call_game(callbacks.loaded);
    // Puts the banner up if show_banner() was called while the load was on its way.
    refresh_banner();
}

void SimulatedSecondaryAds::show_banner(std::string_view unit, SecondaryBannerShowCallbacks callbacks) {
    // Replaces the earlier callbacks, so answers still in the queue go to the new ones too.
    banner_show_ = std::move(callbacks);
    banner_wanted_ = true;
    // A banner not loaded yet is loaded first, and shows when it arrives.
    if (banner_unit_ != unit) {
        // The empty callbacks are enough here: banner_wanted_ is set already, so the finished load
        // shows the banner and reports through banner_show_.
        load_banner(unit, {});
        return;
    }
    refresh_banner();
}

void SimulatedSecondaryAds::hide_banner() {
    banner_wanted_ = false;
    refresh_banner();
}

// Brings the screen in line with banner_wanted_, banner_unit_ and place_. It can be called after
// any change, and it tells the game only when the banner goes on or off.
void SimulatedSecondaryAds::refresh_banner() {
    AdPresenter& presenter = sim_.presenter();
    const bool on = banner_wanted_ && !banner_unit_.empty();
    // A place is fixed when the banner is built, so a new place means building it again. A banner
    // that is off waits until it is next shown.
    if (on && (!banner_ui_ || banner_place_ != place_)) {
        presenter.remove_banner(banner_ui_);
        banner_place_ = place_;
        banner_ui_ = presenter.add_banner(
            "Secondary Ad Banner", {320, 50}, placement_of(place_), "Test banner 320x50 (secondary network)",
            [this] { sim_.answer(0, [this] { call_game(banner_show_.clicked); }); });
    }
    presenter.set_banner_visible(banner_ui_, on);
    // Moving a visible banner keeps `on` true, so no second shown is sent; hiding one that is
    // already off sends no hidden.
    if (on == banner_on_) return;
    banner_on_ = on;
    // `on` is captured as it is now, so a show and a hide in the same frame still report one shown
    // and one hidden.
    sim_.answer(0, [this, on] { call_game(on ? banner_show_.shown : banner_show_.hidden); });
}

}  // namespace engine::ads
