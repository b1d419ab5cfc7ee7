// Values the three ad and consent clients share: failures with their codes, paid events, earned rewards
// and the app's visibility.
#pragma once

#include <cstdint>
#include <string>

namespace engine::ads {

enum class AdFailureCode {
    internal,         // the client's own fault
    invalid_request,  // an empty or unknown ad unit or game identifier
    no_connection,    // the internet is not reachable
    no_fill,          // the network had no ad for this request
    not_ready,        // shown before it loaded, or a unit that was never loaded
    already_shown,    // a full-screen ad or consent form is single-use
    busy,             // another full-screen ad or form is on screen
    not_initialised,  // the client was asked before its initialisation completed
};

// The code as a word for log lines: "internal", "invalid_request", "no_connection", ...
const char* ad_failure_name(AdFailureCode code);

// What every failure callback receives. Callbacks take it by pointer: null means "no error".
struct AdFailure {
    AdFailureCode code = AdFailureCode::internal;
    std::string message;
};

// A paid event: what an impression earned, in millionths of the currency unit.
struct AdRevenue {
    int64_t value_micros = 0;
    std::string currency_code;
};

// What a rewarded format reports when the viewer has earned its reward.
struct EarnedReward {
    std::string type;
    double amount = 0;
};

enum class AppVisibility { background, foreground };
// "background" or "foreground".
const char* app_visibility_name(AppVisibility v);

}  // namespace engine::ads
