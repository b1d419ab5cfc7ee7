// The consent client of the primary network: whether the player has to be asked for consent, and the
// consent form that asks.
//
// Binding to a real network on a phone: the platform layer adds one implementation class of
// ConsentClient (and ConsentPrompt) over the network's consent SDK, as for the primary ad client. Its
// answers arrive on the SDK's threads and are posted to the AdNetworks service's MainThreadDispatcher, so
// every callback here runs on the main thread in a frame after its cause. The simulated client keeps to
// the same rules.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/ads/AdTypes.h"

namespace engine::ads {

enum class ConsentState { unknown, not_required, required, obtained };
// "unknown", "not_required", "required", "obtained".
const char* consent_state_name(ConsentState s);

// Where a test device pretends to be, so the form can be tried from anywhere.
enum class ConsentDebugRegion { none, european_economic_area, elsewhere };

struct ConsentQuery {
    bool under_age_of_consent = false;
    ConsentDebugRegion debug_region = ConsentDebugRegion::none;
    // Hashed identifiers of the devices the debug region applies to.
    std::vector<std::string> debug_device_hashes;
};

using ConsentDone = std::function<void(const AdFailure* error)>;  // null: no error

// A loaded consent form. Each is shown once; showing it again fails with already_shown.
class ConsentPrompt {
  public:
    virtual ~ConsentPrompt() = default;
    // `on_closed` runs when the player has made a choice and the form has gone.
    virtual void show(ConsentDone on_closed) = 0;
};

class ConsentClient {
  public:
    virtual ~ConsentClient() = default;
    // Asks the network what this player needs; state() and form_available() hold the answer afterwards.
    virtual void update(const ConsentQuery& query, ConsentDone on_updated) = 0;
    virtual bool form_available() const = 0;
    virtual ConsentState state() const = 0;
    virtual void load_form(
        std::function<void(std::shared_ptr<ConsentPrompt> form, const AdFailure* error)> on_loaded) = 0;
};

}  // namespace engine::ads
