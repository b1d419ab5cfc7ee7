// The simulation's clock and answer queue, and the rules every simulated client shares: fill, failures,
// latency and what the presenter plays.
#include "engine/ads/AdSimulation.h"

#include <algorithm>
#include <thread>

#include "engine/ads/SimulatedConsent.h"
#include "engine/ads/SimulatedPrimaryAds.h"
#include "engine/ads/SimulatedSecondaryAds.h"
#include "engine/core/Random.h"

namespace engine::ads {
namespace {

// As the engine's own scheduler: anything due within this much of now is due now, so float latencies
// summed from float frame times do not miss their frame by a rounding error.
constexpr double k_due_slack = 1e-5;

// The simulated viewer: how long after a video's end it closes the ad, when it skips, and how long it
// leaves an interstitial's close control (or an app-open ad) before pressing it.
constexpr float k_close_after_video = 1;
constexpr float k_skip_after = 1;
constexpr float k_close_after_control = 2;

}  // namespace

AdSimulation::AdSimulation(Engine& engine, const AdSettings& settings)
    : engine_(engine),
      settings_(settings),
      self_(std::make_shared<AdSimulation*>(this)),
      presenter_(engine),
      primary_(std::make_unique<SimulatedPrimaryAds>(*this)),
      consent_(std::make_unique<SimulatedConsent>(*this)),
      secondary_(std::make_unique<SimulatedSecondaryAds>(*this)) {
    waiting_.reserve(64);
}

AdSimulation::~AdSimulation() {
    // Ads and forms the game still holds find the simulation gone from here on.
    self_.reset();
    waiting_.clear();
}

bool AdSimulation::apply_setting(std::string_view text, std::string& error) {
    return parse_ad_setting(text, settings_, error);
}

PrimaryAdClient& AdSimulation::primary() {
    return *primary_;
}
ConsentClient& AdSimulation::consent() {
    return *consent_;
}
SecondaryAdClient& AdSimulation::secondary() {
    return *secondary_;
}

AdSimulation* AdSimulation::from(const Link& link) {
    const std::shared_ptr<AdSimulation*> p = link.lock();
    return p ? *p : nullptr;
}

void AdSimulation::app_visibility_changed(AppVisibility visibility) {
    primary_->visibility_changed(visibility);
}

void AdSimulation::answer(float delay, std::function<void()> callback) {
    waiting_.push_back({engine_.time().unscaled_time() + std::max(0.0f, delay), scene_loads_,
                        settings_.late_callbacks, settings_.thread_callbacks, std::move(callback)});
}

void AdSimulation::frame_step(float) {
    presenter_.tick();
    const double now = engine_.time().unscaled_time() + k_due_slack;
    // In the order they were asked, so two answers due in one frame arrive as they were caused.
    for (size_t i = 0; i < waiting_.size();) {
        Waiting& w = waiting_[i];
        const bool held = w.until_scene_change && scene_loads_ == w.scene_loads;
        if (w.due > now || held) {
            ++i;
            continue;
        }
        Waiting ready = std::move(w);
        waiting_.erase(waiting_.begin() + static_cast<std::ptrdiff_t>(i));
        hand_over(ready);
    }
}

void AdSimulation::hand_over(Waiting& w) {
    if (!w.from_thread) {
        dispatcher().post(std::move(w.answer));
        return;
    }
    // The worker only posts; joining it keeps the answer in the next frame, whenever the thread runs.
    std::thread worker([this, &w] { dispatcher().post(std::move(w.answer)); });
    worker.join();
}

bool AdSimulation::load_fills(Network network, bool rewarded, std::string_view unit, AdFailure& failure) {
    const NetworkBehaviour& b = network == Network::primary ? settings_.primary : settings_.secondary;
    if (unit.empty()) {
        failure = {AdFailureCode::invalid_request, "The ad unit is empty."};
        return false;
    }
    if (!settings_.online) {
        failure = {AdFailureCode::no_connection, "No internet connection."};
        return false;
    }
    if (b.fail_load) {
        failure = {AdFailureCode::internal, "The load failed (simulated failure)."};
        return false;
    }
    const bool no_fill = (rewarded && settings_.rewarded == RewardedViewer::no_fill) || b.fill <= 0 ||
                         (b.fill < 1 && random::value() >= b.fill);
    if (no_fill) {
        failure = {AdFailureCode::no_fill, "No fill."};
        return false;
    }
    return true;
}

bool AdSimulation::show_fails(Network network, AdFailure& failure) const {
    const NetworkBehaviour& b = network == Network::primary ? settings_.primary : settings_.secondary;
    if (b.fail_show) {
        failure = {AdFailureCode::internal, "The ad could not be shown (simulated failure)."};
        return true;
    }
    if (presenter_.busy()) {
        failure = {AdFailureCode::busy, "Another ad or form is on the screen."};
        return true;
    }
    return false;
}

float AdSimulation::latency(Network network) const {
    return network == Network::primary ? settings_.primary.latency : settings_.secondary.latency;
}

FullScreenPlan AdSimulation::full_screen_plan(FullScreenLook look, std::string title) const {
    FullScreenPlan plan;
    plan.look = look;
    plan.title = std::move(title);
    const bool autoclose = settings_.auto_close;
    switch (look) {
        case FullScreenLook::rewarded_video:
            plan.video_seconds = settings_.video_seconds;
            if (settings_.rewarded == RewardedViewer::skip) {
                plan.viewer_closes_at = std::min(k_skip_after, plan.video_seconds * 0.5f);
            } else if (autoclose) {
                plan.viewer_closes_at = plan.video_seconds + k_close_after_video;
            }
            break;
        case FullScreenLook::interstitial:
            plan.close_after = settings_.close_control_after;
            if (autoclose) plan.viewer_closes_at = plan.close_after + k_close_after_control;
            break;
        case FullScreenLook::app_open:
            if (autoclose) plan.viewer_closes_at = k_close_after_control;
            break;
    }
    return plan;
}

}  // namespace engine::ads
