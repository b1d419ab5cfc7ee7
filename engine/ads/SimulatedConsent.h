// The simulated consent client: whether consent is required comes from the settings (or the request's
// debug region), and the form is the presenter's consent form.
#pragma once

#include <functional>
#include <memory>

#include "engine/ads/AdPresenter.h"
#include "engine/ads/ConsentClient.h"

namespace engine::ads {

class AdSimulation;

class SimulatedConsent : public ConsentClient {
  public:
    explicit SimulatedConsent(AdSimulation& sim) : sim_(sim) {}

    void update(const ConsentQuery& query, ConsentDone on_updated) override;
    bool form_available() const override { return available_; }
    ConsentState state() const override { return state_; }
    void load_form(
        std::function<void(std::shared_ptr<ConsentPrompt> form, const AdFailure* error)> on_loaded) override;

    // The player's last choice on a form, for tests and the state of a run; false before any.
    bool last_choice(ConsentChoice& out) const;
    // Any choice on the form settles the matter: the state reads obtained from then on.
    void chosen(ConsentChoice choice);

  private:
    AdSimulation& sim_;
    ConsentState state_ = ConsentState::unknown;
    bool available_ = false;
    bool has_choice_ = false;
    ConsentChoice choice_ = ConsentChoice::consent;
};

}  // namespace engine::ads
