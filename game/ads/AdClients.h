// How the ad components reach the run's ad networks, and the words their log lines share.
#pragma once

#include <string>
#include <string_view>

#include "engine/ads/AdNetworks.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/WarnOnce.h"

namespace ad_clients {

// The run's ad networks; null (logged once per `warned`, naming `who`) in a run without them.
inline engine::ads::AdNetworks* networks(engine::WarnOnce& warned, const char* who) {
    auto* n = engine::world().find_service<engine::ads::AdNetworks>();
    if (!n && warned.first())
        engine::log::warning("%s: this run has no ad networks; its ad requests are skipped", who);
    return n;
}

// "invalid_request - The ad unit is empty.": a failure as the adapters' log lines quote it.
inline std::string failure_text(const engine::ads::AdFailure& f) {
    return std::string(engine::ads::ad_failure_name(f.code)) + " - " + f.message;
}

// The loaded ads of one ad unit not yet shown, as the network's own answers tell them: one more for each
// load that arrives, one less for each show that starts, none once a show finds the unit empty.
class ReadyAds {
  public:
    void loaded(std::string_view unit, std::string_view own) {
        if (unit == own) ++count_;
    }
    void started(std::string_view unit, std::string_view own) {
        if (unit == own && count_ > 0) --count_;
    }
    void show_failed(std::string_view unit, std::string_view own, const engine::ads::AdFailure& f) {
        if (unit == own && f.code == engine::ads::AdFailureCode::not_ready) count_ = 0;
    }
    bool any() const { return count_ > 0; }

  private:
    int count_ = 0;
};

// Both adapters word a failed show alike.
inline void log_show_failure(std::string_view unit, const engine::ads::AdFailure& f) {
    engine::log::warning("Error showing Ad Unit %.*s: %s", static_cast<int>(unit.size()), unit.data(),
                         failure_text(f).c_str());
}

}  // namespace ad_clients
