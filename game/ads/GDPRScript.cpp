// The consent flow: update the consent information, load a form when one is available, show it while
// consent is required, and have a fresh form ready after each one closes. Every error is logged and ends
// its step; ads are requested whatever happens here.
#include "game/ads/GDPRScript.h"

#include <utility>

#include "game/ads/AdClients.h"

using engine::ads::AdFailure;
using engine::ads::ConsentPrompt;

engine::ads::ConsentClient* GDPRScript::consent() {
    engine::ads::AdNetworks* n = ad_clients::networks(warned_, "GDPRScript");
    return n ? &n->consent() : nullptr;
}

void GDPRScript::start() {
    engine::ads::ConsentClient* client = consent();
    if (!client) return;
    engine::ads::ConsentQuery query;
    query.under_age_of_consent = false;
    query.debug_region = engine::ads::ConsentDebugRegion::european_economic_area;
    query.debug_device_hashes = {k_test_device_hash};
    const engine::Ref<GDPRScript> self(this);
    client->update(query, [self](const AdFailure* error) {
        if (auto* s = self.get()) s->OnConsentInfoUpdated(error);
    });
}

void GDPRScript::OnConsentInfoUpdated(const AdFailure* error) {
    if (error) {
        engine::log::error("GDPRScript: the consent information could not be updated: %s",
                           ad_clients::failure_text(*error).c_str());
        return;
    }
    engine::ads::ConsentClient* client = consent();
    if (client && client->form_available()) LoadConsentForm();
}

void GDPRScript::LoadConsentForm() {
    engine::ads::ConsentClient* client = consent();
    if (!client) return;
    const engine::Ref<GDPRScript> self(this);
    client->load_form([self](std::shared_ptr<ConsentPrompt> form, const AdFailure* error) {
        if (auto* s = self.get()) s->OnLoadConsentForm(std::move(form), error);
    });
}

void GDPRScript::OnLoadConsentForm(std::shared_ptr<ConsentPrompt> form, const AdFailure* error) {
    if (error) {
        show_next_form_ = false;
        engine::log::error("GDPRScript: the consent form could not be loaded: %s",
                           ad_clients::failure_text(*error).c_str());
        return;
    }
    _consentForm = std::move(form);
    held_form_shown_ = false;
    engine::ads::ConsentClient* client = consent();
    const bool asked = std::exchange(show_next_form_, false);
    if (asked || (client && client->state() == engine::ads::ConsentState::required)) show_held_form();
}

void GDPRScript::OnShowForm(const AdFailure* error) {
    if (error) {
        engine::log::error("GDPRScript: the consent form could not be shown: %s",
                           ad_clients::failure_text(*error).c_str());
        return;
    }
    LoadConsentForm();
}

void GDPRScript::loadform() {
    LoadConsentForm();
    // The held form was shown already (the player asks again before the fresh one has come): showing it
    // would only fail, so the fresh one is shown when it comes.
    if (_consentForm && held_form_shown_) {
        show_next_form_ = true;
        return;
    }
    show_held_form();
}

void GDPRScript::show_held_form() {
    if (!_consentForm) return;
    held_form_shown_ = true;
    const engine::Ref<GDPRScript> self(this);
    _consentForm->show([self](const AdFailure* error) {
        if (auto* s = self.get()) s->OnShowForm(error);
    });
}

void GDPRScript::reflect(engine::TypeBuilder<GDPRScript>& t) {
    t.method("LoadConsentForm", &GDPRScript::LoadConsentForm).method("loadform", &GDPRScript::loadform);
}
