// The simulated consent client: required or not, the form and its three choices under real taps, and
// each step's failure.
#include "tests/engine/ads/AdTestSupport.h"

namespace engine::test {
namespace {

// Walks the consent flow of update, load, show and reload, where each step starts the next from
// its callback and logs its outcome in `events`. `form` holds the form loaded last, and the tests
// show it, tap its buttons and read the resulting consent state and choice. A parameterised suite
// runs the same flow over rows of region and setting. Time must pass between a request and its
// answer, which is what `settle` and `run_until` are for.
class AdConsentTest : public AdTest {
  protected:
    // These flows are about the region rule (the simulation's default answers "not required").
    AdConsentTest() { set({"consent auto"}); }

    // What a consent flow at start-up does: update; load the form when one is available; show it while
    // consent is required; after it closes, load a fresh one.
    void start_flow(ConsentDebugRegion region) {
        ConsentQuery q;
        q.debug_region = region;
        q.debug_device_hashes = {"TEST-DEVICE-HASH"};
        // A null failure means success, here and in the load and show callbacks. A failure logs
        // its code and ends the flow, since the next step is started further down.
        sim.consent().update(q, [this](const AdFailure* e) {
            if (e) return note(std::string("update failed:") + ad_failure_name(e->code));
            note("updated");
            if (sim.consent().form_available()) load();
        });
    }
    void load() {
        sim.consent().load_form([this](std::shared_ptr<ConsentPrompt> f, const AdFailure* e) {
            if (e) return note(std::string("load failed:") + ad_failure_name(e->code));
            // On a failed load this is not reached, so `form` keeps the one from before.
            form = std::move(f);
            note("form loaded");
            // This check ends the cycle of show and load: after a choice the state is `obtained`,
            // so the reloaded form stays unshown.
            if (sim.consent().state() == ConsentState::required) show();
        });
    }
    // Needs a loaded form, as `form` is used without a check; tests that call this directly assert
    // it first.
    void show() {
        form->show([this](const AdFailure* e) {
            if (e) return note(std::string("show failed:") + ad_failure_name(e->code));
            note("closed");
            // A form can be shown once, so a new one is fetched for the next request.
            load();
        });
    }
    void settle() { seconds(2); }

    std::shared_ptr<ConsentPrompt> form;
};

// One row of the rule table: `settings` are applied on top of the fixture's "consent auto", and
// `state` is what the update must lead to.
struct RuleCase {
    const char* name;
    std::vector<const char*> settings;
    ConsentDebugRegion region;
    ConsentState state;
};
// GoogleTest finds this by the argument's type and prints the row's name in place of its raw
// bytes.
void PrintTo(const RuleCase& c, std::ostream* os) {
    *os << c.name;
}

class ConsentRuleTest : public AdConsentTest, public ::testing::WithParamInterface<RuleCase> {};

TEST_P(ConsentRuleTest, TheFormShowsOnlyWhereConsentIsRequired) {
    set(GetParam().settings);
    start_flow(GetParam().region);
    // The update has been asked for but not answered, so nothing is known yet.
    EXPECT_EQ(sim.consent().state(), ConsentState::unknown);
    // The form is loaded whether or not consent is required, so this wait works for each row.
    ASSERT_TRUE(run_until([&] { return form != nullptr; }));
    EXPECT_EQ(sim.consent().state(), GetParam().state);
    frame();
    EXPECT_EQ(shown("Consent Form"), GetParam().state == ConsentState::required);
}

// The last two rows set a setting against the region, and the setting wins: "consent notrequired"
// in the European region still gives `not_required`. The row names become test names, so they must
// be unique and without spaces.
INSTANTIATE_TEST_SUITE_P(
    Rules, ConsentRuleTest,
    ::testing::Values(
        RuleCase{
            "DebugRegionInTheEea", {}, ConsentDebugRegion::european_economic_area, ConsentState::required},
        RuleCase{"NoDebugRegion", {}, ConsentDebugRegion::none, ConsentState::not_required},
        RuleCase{"DebugRegionElsewhere", {}, ConsentDebugRegion::elsewhere, ConsentState::not_required},
        RuleCase{"RequiredBySetting", {"consent required"}, ConsentDebugRegion::none, ConsentState::required},
        RuleCase{"NotRequiredBySetting",
                 {"consent notrequired"},
                 ConsentDebugRegion::european_economic_area,
                 ConsentState::not_required}),
    [](const ::testing::TestParamInfo<RuleCase>& p) { return std::string(p.param.name); });

TEST_F(AdConsentTest, AChoiceClosesTheFormAndAFreshFormWaitsUnshown) {
    start_flow(ConsentDebugRegion::european_economic_area);
    settle();
    ASSERT_TRUE(shown("Consent Form"));
    EXPECT_FALSE(tap("Ad Screen"));  // nothing else full-screen underneath
    ASSERT_TRUE(tap("Consent Button"));
    EXPECT_FALSE(shown("Consent Form"));
    settle();
    EXPECT_EQ(events, (std::vector<std::string>{"updated", "form loaded", "closed", "form loaded"}));
    EXPECT_EQ(sim.consent().state(), ConsentState::obtained);
    EXPECT_FALSE(shown("Consent Form"));
    ConsentChoice choice{};
    ASSERT_TRUE(sim.simulated_consent().last_choice(choice));
    EXPECT_EQ(choice, ConsentChoice::consent);
}

TEST_F(AdConsentTest, EveryChoiceClosesTheFormWithoutAnError) {
    const struct {
        const char* button;
        ConsentChoice choice;
    } cases[] = {
        {"Consent Button", ConsentChoice::consent},
        {"Do Not Consent Button", ConsentChoice::do_not_consent},
        {"Manage Options Button", ConsentChoice::manage},
    };
    start_flow(ConsentDebugRegion::none);  // not required: the form is loaded, not shown
    settle();
    ASSERT_FALSE(shown("Consent Form"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        // Each round shows the form that the previous round's reload left behind; showing the same
        // one twice would fail.
        ASSERT_TRUE(form);
        events.clear();
        show();  // the player asks for the form again
        frame();
        ASSERT_TRUE(shown("Consent Form"));
        ASSERT_TRUE(tap(c.button));
        settle();
        EXPECT_EQ(events, (std::vector<std::string>{"closed", "form loaded"}));
        ConsentChoice choice{};
        ASSERT_TRUE(sim.simulated_consent().last_choice(choice));
        EXPECT_EQ(choice, c.choice);
    }
}

TEST_F(AdConsentTest, EachStepCanFail) {
    // Loading before any update: no form is known to exist.
    load();
    settle();
    EXPECT_EQ(events, std::vector<std::string>{"load failed:not_ready"});

    const struct {
        const char* setting;
        const char* outcome;
    } cases[] = {
        {"online 0", "update failed:no_connection"},
        {"consent fail update", "update failed:internal"},
        {"consent fail load", "load failed:internal"},
        {"consent fail show", "show failed:internal"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setting);
        set({"reset", "consent required", c.setting});
        events.clear();
        start_flow(ConsentDebugRegion::none);
        settle();
        // The last event is compared because earlier steps may succeed first: "consent fail load"
        // logs "updated" and then "load failed:internal".
        EXPECT_EQ(events.back(), c.outcome);
        EXPECT_FALSE(shown("Consent Form"));
    }

    // A failed show leaves the form unused; once shown, it is used up.
    set({"reset"});
    ASSERT_TRUE(form);
    // Closing the form makes the fixture load another into `form`, so the used one is kept here to
    // be shown a second time.
    std::shared_ptr<ConsentPrompt> shown_once = form;
    show();
    frame();
    ASSERT_TRUE(shown("Consent Form"));
    ASSERT_TRUE(tap("Do Not Consent Button"));
    settle();
    events.clear();
    form = shown_once;
    show();
    settle();
    EXPECT_EQ(events, std::vector<std::string>{"show failed:already_shown"});
}

TEST_F(AdConsentTest, TheFormWaitsItsTurnBehindAFullScreenAd) {
    std::shared_ptr<PrimaryFullScreenAd> ad;
    sim.primary().load(FullScreenFormat::interstitial, "unit", {},
                       [&](std::shared_ptr<PrimaryFullScreenAd> a, const AdFailure*) { ad = std::move(a); });
    // With no region the form is loaded but not shown, so ad and form are both ready and the test
    // picks the order.
    start_flow(ConsentDebugRegion::none);
    settle();
    ASSERT_TRUE(ad && form);
    ad->show();
    // The form is not queued behind the ad: its show is answered with a `busy` failure.
    show();
    settle();
    EXPECT_EQ(events.back(), "show failed:busy");
    EXPECT_FALSE(shown("Consent Form"));
}

}  // namespace
}  // namespace engine::test
