// The words for the ad clients' codes and states in log lines.
#include "engine/ads/AdTypes.h"

#include "engine/ads/ConsentClient.h"
#include "engine/ads/SecondaryAdClient.h"

namespace engine::ads {

// Maps enum values to fixed words without any state; the results point to string literals, so they
// stay valid for the whole run and must not be freed.
const char* ad_failure_name(AdFailureCode code) {
    switch (code) {
        case AdFailureCode::internal:
            return "internal";
        case AdFailureCode::invalid_request:
            return "invalid_request";
        case AdFailureCode::no_connection:
            return "no_connection";
        case AdFailureCode::no_fill:
            return "no_fill";
        case AdFailureCode::not_ready:
            return "not_ready";
        case AdFailureCode::already_shown:
            return "already_shown";
        case AdFailureCode::busy:
            return "busy";
        case AdFailureCode::not_initialised:
            return "not_initialised";
    }
    // Reached only by a value outside the enumerators, such as one cast from an integer. As the
    // switch has no default, compilers that check switches over enums can warn when a new code has
    // no case.
    return "internal";
}

const char* app_visibility_name(AppVisibility v) {
    return v == AppVisibility::foreground ? "foreground" : "background";
}

const char* consent_state_name(ConsentState s) {
    switch (s) {
        case ConsentState::unknown:
            return "unknown";
        case ConsentState::not_required:
            return "not_required";
        case ConsentState::required:
            return "required";
        case ConsentState::obtained:
            return "obtained";
    }
    return "unknown";
}

const char* show_completion_name(ShowCompletion c) {
    switch (c) {
        case ShowCompletion::completed:
            return "completed";
        case ShowCompletion::skipped:
            return "skipped";
        case ShowCompletion::unknown:
            return "unknown";
    }
    // A value outside the enumerators reads the same as ShowCompletion::unknown, so a log line
    // cannot tell the two apart.
    return "unknown";
}

}  // namespace engine::ads
