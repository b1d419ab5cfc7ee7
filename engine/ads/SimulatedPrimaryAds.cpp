// The simulated primary network's banners and full-screen ads: each answer goes through the simulation's
// queue, so it reaches the game on the main thread in a later frame.
#include "engine/ads/SimulatedPrimaryAds.h"

#include <string>

#include "engine/ads/AdSimulation.h"
#include "engine/core/Log.h"

namespace engine::ads {
namespace {

using Network = AdSimulation::Network;

// Hands `f` to the game in the next frame, unless the ad is destroyed by then.
template <class Ad>
void emit(Ad& ad, std::function<void(Ad&)> f) {
    // With the simulation gone there is no queue to answer through, so the event is dropped.
    AdSimulation* sim = AdSimulation::from(ad.link);
    if (!sim) return;
    // The shared pointer keeps the ad alive until the answer runs, and is_destroyed is read at
    // that moment, so a destroy() in between silences it. shared_from_this() needs the ad to be
    // owned by a shared_ptr, as create_banner() and load_format() arrange.
    sim->answer(0, [self = ad.shared_from_this(), f = std::move(f)] {
        if (!self->is_destroyed) f(*self);
    });
}

const char* banner_name(BannerSize size) {
    switch (size) {
        case BannerSize::standard:
            return "Ad Banner";
        case BannerSize::smart:
            return "Ad Smart Banner";
        case BannerSize::medium_rectangle:
            return "Ad Rectangle Banner";
    }
    return "Ad Banner";
}

// A width of 0 stands for the full width; refresh() tests for it when it writes the label.
Vec2 banner_size(BannerSize size) {
    switch (size) {
        case BannerSize::standard:
            return {320, 50};
        case BannerSize::smart:
            return {0, 50};  // the screen's width
        case BannerSize::medium_rectangle:
            return {300, 250};
    }
    return {320, 50};
}

// Fractions of the screen, x from left to right and y from bottom to top: top is {0.5, 1} and
// bottom_right is {1, 0}.
BannerPlacement placement_of(BannerAnchor a) {
    switch (a) {
        case BannerAnchor::top:
            return {{0.5f, 1}};
        case BannerAnchor::bottom:
            return {{0.5f, 0}};
        case BannerAnchor::centre:
            return {{0.5f, 0.5f}};
        case BannerAnchor::top_left:
            return {{0, 1}};
        case BannerAnchor::top_right:
            return {{1, 1}};
        case BannerAnchor::bottom_left:
            return {{0, 0}};
        case BannerAnchor::bottom_right:
            return {{1, 0}};
    }
    return {};
}

const char* format_title(FullScreenFormat f) {
    switch (f) {
        case FullScreenFormat::interstitial:
            return "Test interstitial (primary network)";
        case FullScreenFormat::rewarded:
            return "Rewarded test video (primary network)";
        case FullScreenFormat::rewarded_interstitial:
            return "Rewarded interstitial test (primary network)";
        case FullScreenFormat::app_open:
            return "Test app-open ad (primary network)";
    }
    return "Test ad";
}

// Decides three things: how load_fills() is asked, whether the end of the video earns a reward,
// and whether show() keeps the reward callback.
bool is_rewarded(FullScreenFormat f) {
    return f == FullScreenFormat::rewarded || f == FullScreenFormat::rewarded_interstitial;
}

AdRevenue test_revenue() {
    return {SimulatedPrimaryAds::k_paid_micros, "USD"};
}

// A banner that is on the screen while the game wants it and a load has filled. load(), show() and
// hide() only change those two flags; refresh() brings the screen in line with them.
class SimBanner final : public PrimaryBanner, public std::enable_shared_from_this<SimBanner> {
  public:
    SimBanner(AdSimulation::Link l, std::string unit, BannerSize size, BannerAnchor anchor)
        : link(std::move(l)), unit_(std::move(unit)), size_(size), anchor_(anchor) {}
    // Dropping the last reference takes the banner off the screen even if the game never called
    // destroy().
    ~SimBanner() override { remove_ui(); }

    void set_callbacks(BannerCallbacks callbacks) override { callbacks_ = std::move(callbacks); }

    // Whether the load fills is decided now and told after the latency, so a settings change in
    // between does not alter the answer. On a destroyed banner it does nothing and calls nobody.
    void load(const AdQuery& query) override {
        AdSimulation* sim = AdSimulation::from(link);
        if (is_destroyed || !sim) return;
        sim->simulated_primary().note_query(query);
        // Numbers the loads so that finish_load() can tell the newest: after two quick calls
        // attempts_ is 2, so the answer carrying 1 is dropped and the one carrying 2 counts.
        const uint64_t attempt = ++attempts_;
        AdFailure failure;
        const bool filled = sim->load_fills(Network::primary, false, unit_, failure);
        // The queued answer owns a reference, so the banner outlives the wait even if the game
        // lets go of it.
        sim->answer(sim->latency(Network::primary), [self = shared_from_this(), attempt, filled, failure] {
            self->finish_load(attempt, filled, failure);
        });
    }

    void show() override {
        wanted_ = true;
        refresh();
    }
    // Keeps the loaded ad and its screen object, so a later show() needs no new load and counts no
    // new impression.
    void hide() override {
        wanted_ = false;
        refresh();
    }
    // Final: is_destroyed is never cleared, so later loads and shows do nothing and events already
    // queued by emit() are dropped.
    void destroy() override {
        is_destroyed = true;
        remove_ui();
    }
    bool destroyed() const override { return is_destroyed; }

    AdSimulation::Link link;
    bool is_destroyed = false;

  private:
    // An answer to an older load, overtaken by a newer one, is dropped.
    void finish_load(uint64_t attempt, bool filled, const AdFailure& failure) {
        if (is_destroyed || attempt != attempts_) return;
        // loaded_ is not cleared here, so a failed reload leaves the earlier ad on the screen.
        if (!filled) {
            call_game(callbacks_.load_failed, failure);
            return;
        }
        loaded_ = true;
        // A refill counts a new impression, even when the banner is on the screen already.
        impressed_ = false;
        call_game(callbacks_.loaded);
        refresh();
    }

    // On the screen while wanted and loaded; the first time after each load counts as an impression.
    void refresh() {
        AdSimulation* sim = AdSimulation::from(link);
        if (is_destroyed || !sim) return;
        const bool on = wanted_ && loaded_;
        // The screen object is made the first time the banner is both wanted and loaded, and
        // reused after that; hiding only changes its visibility.
        if (on && !ui_) {
            // A weak pointer, because the click handler goes to the presenter: a strong one there
            // could keep the banner alive, and its destructor would not run to remove it.
            std::weak_ptr<SimBanner> weak = weak_from_this();
            const Vec2 size = banner_size(size_);
            // A standard banner reads "Test banner 320x50 (primary network)", a smart one "Test
            // banner fullx50 (primary network)".
            const std::string label = std::string("Test banner ") +
                                      (size.x > 0 ? std::to_string(static_cast<int>(size.x)) : "full") + "x" +
                                      std::to_string(static_cast<int>(size.y)) + " (primary network)";
            ui_ = sim->presenter().add_banner(banner_name(size_), size, placement_of(anchor_), label, [weak] {
                if (auto self = weak.lock()) self->clicked();
            });
        }
        sim->presenter().set_banner_visible(ui_, on);
        // A banner hidden when its load arrives has `on` false here, so its impression and payment
        // wait for the first show().
        if (on && !impressed_) {
            impressed_ = true;
            emit<SimBanner>(*this, [](SimBanner& b) { call_game(b.callbacks_.impression); });
            emit<SimBanner>(*this, [](SimBanner& b) { call_game(b.callbacks_.paid, test_revenue()); });
        }
    }

    // A click takes the player to the advertiser's page, who comes straight back.
    void clicked() {
        if (is_destroyed) return;
        // Three separate answers, each checking is_destroyed when it runs: a game that destroys
        // the banner in one of these callbacks gets none of those that run after it.
        emit<SimBanner>(*this, [](SimBanner& b) { call_game(b.callbacks_.clicked); });
        emit<SimBanner>(*this, [](SimBanner& b) { call_game(b.callbacks_.opened); });
        emit<SimBanner>(*this, [](SimBanner& b) { call_game(b.callbacks_.closed); });
    }

    // Shared by destroy() and the destructor. The link is checked because a banner held by the
    // game can outlive the simulation and its presenter.
    void remove_ui() {
        if (AdSimulation* sim = AdSimulation::from(link)) sim->presenter().remove_banner(ui_);
        ui_.reset();
    }

    std::string unit_;
    BannerSize size_;
    BannerAnchor anchor_;
    BannerCallbacks callbacks_;
    uint64_t attempts_ = 0;
    bool loaded_ = false;
    bool wanted_ = true;  // a banner shows once loaded unless hidden
    bool impressed_ = false;
    ObjectRef ui_;
};

// One loaded ad, good for one successful show. The game owns it; the presenter gets only hooks
// with weak pointers, and what they report goes back through emit().
class SimFullScreenAd final : public PrimaryFullScreenAd,
                              public std::enable_shared_from_this<SimFullScreenAd> {
  public:
    SimFullScreenAd(AdSimulation::Link l, FullScreenFormat format) : link(std::move(l)), format_(format) {}

    FullScreenFormat format() const override { return format_; }
    void set_callbacks(FullScreenCallbacks callbacks) override { callbacks_ = std::move(callbacks); }
    // True does not promise a show: a simulated failure or a screen that cannot be built is found
    // out only in show().
    bool can_show() const override { return !is_destroyed && !shown_; }
    void show() override { show(RewardCallback{}); }

    // Every check comes before shown_ is set, so an ad refused by show_fails() or by the presenter
    // can be shown again.
    void show(RewardCallback on_reward) override {
        AdSimulation* sim = AdSimulation::from(link);
        if (!sim) return;
        if (is_destroyed) {
            // Only a log line, because emit() drops every event of a destroyed ad and show_failed
            // would never arrive.
            log::warning("ads: show() of a destroyed full-screen ad is ignored");
            return;
        }
        AdFailure failure;
        if (shown_) {
            fail({AdFailureCode::already_shown, "The ad has already been shown."});
            return;
        }
        if (sim->show_fails(Network::primary, failure)) {
            fail(failure);
            return;
        }
        // If the game lets go of the ad while it is on the screen, lock() fails and the later
        // click, reward and close are not reported.
        std::weak_ptr<SimFullScreenAd> weak = weak_from_this();
        FullScreenHooks hooks;
        hooks.clicked = [weak] {
            if (auto self = weak.lock())
                emit<SimFullScreenAd>(*self, [](auto& a) { call_game(a.callbacks_.clicked); });
        };
        // An ad of another format has no video_ended hook, so it can never reach earn().
        if (is_rewarded(format_))
            hooks.video_ended = [weak] {
                if (auto self = weak.lock()) self->earn();
            };
        // How the ad ended is ignored: closed is reported for a skipped ad as well, and the reward
        // depends on video_ended alone.
        hooks.closed = [weak](FullScreenEnd) {
            if (auto self = weak.lock())
                emit<SimFullScreenAd>(*self, [](auto& a) { call_game(a.callbacks_.closed); });
        };
        // Both rewarded formats fall through to the rewarded_video look; only their titles differ.
        const FullScreenLook look = format_ == FullScreenFormat::interstitial ? FullScreenLook::interstitial
                                    : format_ == FullScreenFormat::app_open   ? FullScreenLook::app_open
                                                                            : FullScreenLook::rewarded_video;
        if (!sim->presenter().show_full_screen(sim->full_screen_plan(look, format_title(format_)),
                                               std::move(hooks))) {
            fail({AdFailureCode::internal, "The ad screen could not be built."});
            return;
        }
        shown_ = true;
        // For a format without rewards the callback is dropped here. earn() queues its call, which
        // reads reward_ when it runs.
        if (is_rewarded(format_)) reward_ = std::move(on_reward);
        emit<SimFullScreenAd>(*this, [](auto& a) { call_game(a.callbacks_.opened); });
        emit<SimFullScreenAd>(*this, [](auto& a) { call_game(a.callbacks_.impression); });
        emit<SimFullScreenAd>(*this, [](auto& a) { call_game(a.callbacks_.paid, test_revenue()); });
    }

    // The ad may still be on the screen; it closes as usual but tells nobody.
    void destroy() override { is_destroyed = true; }
    bool destroyed() const override { return is_destroyed; }

    AdSimulation::Link link;
    bool is_destroyed = false;

  private:
    // Takes the failure by value and copies it into the queued answer, since the caller's copy is
    // gone by the time the game hears of it.
    void fail(AdFailure failure) {
        emit<SimFullScreenAd>(*this, [failure](auto& a) { call_game(a.callbacks_.show_failed, failure); });
    }

    // Runs when the video ends, before and apart from the closed event, and reads double_reward
    // then rather than at show().
    void earn() {
        AdSimulation* sim = AdSimulation::from(link);
        if (!sim) return;
        const int times = sim->settings().double_reward ? 2 : 1;
        // With double_reward on, the game's callback runs twice with an amount of 10 each, 20 in
        // all; otherwise once.
        for (int i = 0; i < times; ++i)
            emit<SimFullScreenAd>(*this, [](auto& a) {
                call_game(a.reward_, EarnedReward{"reward", SimulatedPrimaryAds::k_reward_amount});
            });
    }

    FullScreenFormat format_;
    FullScreenCallbacks callbacks_;
    RewardCallback reward_;
    // Set once the presenter has taken the ad and never cleared.
    bool shown_ = false;
};

}  // namespace

// initialised_ turns true even offline; only report.ready and its description tell the two cases
// apart. The connection is read at the call, not when the answer runs.
void SimulatedPrimaryAds::initialise(std::function<void(const PrimaryInitReport&)> on_complete) {
    const bool online = sim_.settings().online;
    sim_.answer(sim_.latency(Network::primary), [this, online, on_complete = std::move(on_complete)] {
        initialised_ = true;
        PrimaryInitReport report;
        report.ready = online;
        report.description = online ? "Test mode: every ad is a test ad."
                                    : "No internet connection: ads load once it is back.";
        call_game(on_complete, report);
    });
}

// Only makes the object: nothing is requested or drawn until the game calls load() on it. The game
// holds the only reference.
std::shared_ptr<PrimaryBanner> SimulatedPrimaryAds::create_banner(std::string_view ad_unit, BannerSize size,
                                                                  BannerAnchor position) {
    last_banner_unit_ = ad_unit;
    return std::make_shared<SimBanner>(sim_.link(), std::string(ad_unit), size, position);
}

void SimulatedPrimaryAds::load(FullScreenFormat format, std::string_view ad_unit, const AdQuery& query,
                               FullScreenLoadCallback on_loaded) {
    load_format(format, ad_unit, query, std::move(on_loaded));
}

// The orientation has no effect here; app-open ads take the same path as the other formats.
void SimulatedPrimaryAds::load_app_open(std::string_view ad_unit, ScreenOrientation, const AdQuery& query,
                                        FullScreenLoadCallback on_loaded) {
    load_format(FullScreenFormat::app_open, ad_unit, query, std::move(on_loaded));
}

// The common path of load() and load_app_open(). It notes the query and unit at once, even for a
// load that will fail, and settles the outcome before the latency starts.
void SimulatedPrimaryAds::load_format(FullScreenFormat format, std::string_view ad_unit, const AdQuery& query,
                                      FullScreenLoadCallback on_loaded) {
    note_query(query);
    // The format's number is the index, so FullScreenFormat values must stay within 0 to 3 or
    // last_units_ must grow.
    last_units_[static_cast<size_t>(format)] = ad_unit;
    AdFailure failure;
    const bool filled = sim_.load_fills(Network::primary, is_rewarded(format), ad_unit, failure);
    sim_.answer(sim_.latency(Network::primary),
                [link = sim_.link(), format, filled, failure, on_loaded = std::move(on_loaded)] {
                    if (!on_loaded) return;
                    if (filled) {
                        // The ad is made only when the answer runs, and it gets a link rather than
                        // `this` because the game may keep it longer than the simulation.
                        on_loaded(std::make_shared<SimFullScreenAd>(link, format), nullptr);
                    } else {
                        // The pointer is good only during the call: the failure lives in the
                        // queued function.
                        on_loaded(nullptr, &failure);
                    }
                });
}

void SimulatedPrimaryAds::open_ad_inspector(std::function<void(const AdFailure* error)> on_done) {
    const bool online = sim_.settings().online;
    sim_.answer(sim_.latency(Network::primary), [online, on_done = std::move(on_done)] {
        log::info("ads: the simulated ad inspector opened and closed (it has nothing to inspect)");
        // A local of the queued function, so on_done must copy the error if it wants to keep it.
        const AdFailure offline{AdFailureCode::no_connection, "No internet connection."};
        call_game(on_done, online ? nullptr : &offline);
    });
}

void SimulatedPrimaryAds::set_visibility_handler(std::function<void(AppVisibility)> handler) {
    visibility_handler_ = std::move(handler);
}

// The handler is looked up when the answer runs, so one set after the change but before that frame
// still receives it.
void SimulatedPrimaryAds::visibility_changed(AppVisibility visibility) {
    sim_.answer(0, [this, visibility] { call_game(visibility_handler_, visibility); });
}

// Goes straight to the dispatcher, not through answer(): the action belongs to the game and is no
// simulated network reply.
void SimulatedPrimaryAds::post_to_main_thread(std::function<void()> action) {
    sim_.dispatcher().post(std::move(action));
}

}  // namespace engine::ads
