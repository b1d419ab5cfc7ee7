// The simulated consent client and its single-use forms.
#include "engine/ads/SimulatedConsent.h"

#include "engine/ads/AdSimulation.h"

namespace engine::ads {
namespace {

using Network = AdSimulation::Network;

// One form serves one show. It holds a link rather than a reference because the game owns the form
// and may keep it after the simulation is gone.
class SimConsentPrompt final : public ConsentPrompt {
  public:
    explicit SimConsentPrompt(AdSimulation::Link link) : link_(std::move(link)) {}

    // Tries the refusals in order, so a used form answers already_shown even while another ad is
    // on the screen. Without a simulation it returns and on_closed never runs.
    void show(ConsentDone on_closed) override {
        AdSimulation* sim = AdSimulation::from(link_);
        if (!sim) return;
        AdFailure failure;
        if (used_) {
            failure = {AdFailureCode::already_shown, "This consent form was shown already; load a new one."};
        } else if (sim->settings().fail_consent_show) {
            failure = {AdFailureCode::internal, "The consent form could not be shown (simulated failure)."};
        } else if (sim->presenter().busy()) {
            failure = {AdFailureCode::busy, "Another ad or form is on the screen."};
        } else {
            // Marked before the presenter is asked, so a form whose screen could not be built
            // counts as used too.
            used_ = true;
            // on_closed is copied here, not moved, because the failure path below still needs it
            // when the presenter returns false.
            const bool shown = sim->presenter().show_consent([link = link_, on_closed](ConsentChoice choice) {
                AdSimulation* s = AdSimulation::from(link);
                if (!s) return;
                // An interrupted form records no choice, so the consent state stays as it was.
                if (choice == ConsentChoice::interrupted) {
                    s->answer(0, [on_closed] {
                        const AdFailure gone{AdFailureCode::internal,
                                             "The consent form went away before a choice."};
                        call_game(on_closed, &gone);
                    });
                    return;
                }
                // Recorded before the answer is queued, so state() already reads obtained when
                // on_closed runs.
                s->simulated_consent().chosen(choice);
                s->answer(0, [on_closed] { call_game(on_closed, nullptr); });
            });
            if (shown) return;
            failure = {AdFailureCode::internal, "The consent form could not be built."};
        }
        // The error pointer refers to the copy inside the queued function; on_closed must not keep
        // it after it returns.
        sim->answer(0, [on_closed = std::move(on_closed), failure] { call_game(on_closed, &failure); });
    }

  private:
    AdSimulation::Link link_;
    bool used_ = false;
};

}  // namespace

// The outcome is fixed from the settings at the time of the call, but state_ and available_ change
// only when the delayed answer runs.
void SimulatedConsent::update(const ConsentQuery& query, ConsentDone on_updated) {
    const AdSettings& s = sim_.settings();
    AdFailure failure;
    bool ok = true;
    if (!s.online) {
        ok = false;
        failure = {AdFailureCode::no_connection, "No internet connection."};
    } else if (s.fail_consent_update) {
        ok = false;
        failure = {AdFailureCode::internal,
                   "The consent information could not be updated (simulated failure)."};
    }
    // With by_region, a debug region of european_economic_area gives required and any other region
    // gives not_required.
    ConsentState answer = ConsentState::not_required;
    if (s.consent == ConsentRule::required ||
        (s.consent == ConsentRule::by_region &&
         query.debug_region == ConsentDebugRegion::european_economic_area))
        answer = ConsentState::required;
    sim_.answer(sim_.latency(Network::primary),
                [this, ok, failure, answer, on_updated = std::move(on_updated)] {
                    // A failed update leaves state_ and available_ alone, so a form made available
                    // by an earlier update can still be loaded.
                    if (!ok) {
                        call_game(on_updated, &failure);
                        return;
                    }
                    // A choice the player made stands until the settings say otherwise.
                    if (state_ != ConsentState::obtained || answer == ConsentState::not_required)
                        state_ = answer;
                    // Set even when consent is not required: load_form() asks only for one
                    // successful update.
                    available_ = true;
                    call_game(on_updated, nullptr);
                });
}

// Needs a successful update() first; that check comes before the connection, so an offline first
// call reports not_ready.
void SimulatedConsent::load_form(
    std::function<void(std::shared_ptr<ConsentPrompt> form, const AdFailure* error)> on_loaded) {
    const AdSettings& s = sim_.settings();
    AdFailure failure;
    bool ok = false;
    if (!available_) {
        failure = {AdFailureCode::not_ready,
                   "No consent form is available: update the consent information first."};
    } else if (!s.online) {
        failure = {AdFailureCode::no_connection, "No internet connection."};
    } else if (s.fail_consent_load) {
        failure = {AdFailureCode::internal, "The consent form could not be loaded (simulated failure)."};
    } else {
        ok = true;
    }
    sim_.answer(sim_.latency(Network::primary),
                [link = sim_.link(), ok, failure, on_loaded = std::move(on_loaded)] {
                    if (!on_loaded) return;
                    if (ok) {
                        // Each load makes a new, unused form, which is how the game gets another
                        // show after already_shown.
                        on_loaded(std::make_shared<SimConsentPrompt>(link), nullptr);
                    } else {
                        on_loaded(nullptr, &failure);
                    }
                });
}

// Leaves `out` untouched when it returns false.
bool SimulatedConsent::last_choice(ConsentChoice& out) const {
    if (has_choice_) out = choice_;
    return has_choice_;
}

void SimulatedConsent::chosen(ConsentChoice choice) {
    has_choice_ = true;
    choice_ = choice;
    state_ = ConsentState::obtained;
}

}  // namespace engine::ads
