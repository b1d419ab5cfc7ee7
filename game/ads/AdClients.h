// How the ad components reach the run's ad networks, and the words their log lines share.
#pragma once

#include <string>
#include <string_view>

#include "engine/ads/AdNetworks.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"

namespace ad_clients {

// The run's ad networks; null (logged once per `warned` flag, naming `who`) in a run without them.
inline engine::ads::AdNetworks* networks(bool& warned, const char* who) {
    auto* n = engine::world().find_service<engine::ads::AdNetworks>();
    if (!n && !warned) {
        warned = true;
        engine::log::warning("%s: this run has no ad networks; its ad requests are skipped", who);
    }
    return n;
}

// "invalid_request - The ad unit is empty.": a failure as the adapters' log lines quote it.
inline std::string failure_text(const engine::ads::AdFailure& f) {
    return std::string(engine::ads::ad_failure_name(f.code)) + " - " + f.message;
}

}  // namespace ad_clients
