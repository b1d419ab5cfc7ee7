// Consent: asks the primary network's consent client whether this player must be asked, and shows its
// consent form when consent is required; a control can show the form again later.
#pragma once

#include <memory>

#include "engine/ads/ConsentClient.h"
#include "engine/core/Component.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/WarnOnce.h"

class GDPRScript : public engine::Component {
  public:
    // The studio's test phone, which gets the European consent form wherever it is.
    static constexpr const char* k_test_device_hash = "6C2F1B8E4A9D3075E1B4C8F2A6D09E37";

    std::shared_ptr<engine::ads::ConsentPrompt> _consentForm;  // the latest form loaded

    void start() override;  // asks for the consent information

    void LoadConsentForm();
    void loadform();
    void OnConsentInfoUpdated(const engine::ads::AdFailure* error);
    void OnLoadConsentForm(std::shared_ptr<engine::ads::ConsentPrompt> form,
                           const engine::ads::AdFailure* error);
    void OnShowForm(const engine::ads::AdFailure* error);

    static void reflect(engine::TypeBuilder<GDPRScript>& t);

  private:
    engine::ads::ConsentClient* consent();
    void show_held_form();
    engine::WarnOnce warned_;
    // A form is shown once: a request for the form while the held one is spent shows the next one loaded.
    bool held_form_shown_ = false;
    bool show_next_form_ = false;
};
