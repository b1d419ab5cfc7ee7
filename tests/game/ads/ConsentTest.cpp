// Consent through the simulated consent client: the form where consent is required, a fresh form after the
// player's choice, the form again on request, and each failure ending its step with a log line.
#include "game/ads/GDPRScript.h"
#include "tests/game/ads/AdGameTest.h"

namespace ad_test {
namespace {

class ConsentTest : public AdGameTest {
  protected:
    GDPRScript* consent() const { return engine.find_object_of_type<GDPRScript>(); }
};

TEST_F(ConsentTest, TheFormShowsWhereConsentIsRequiredAndAFreshOneWaitsAfterTheChoice) {
    const struct {
        const char* setting;
        bool shown;
    } cases[] = {{"consent required", true}, {"consent auto", true}, {"consent notrequired", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setting);
        fresh_run();
        set({c.setting});
        open(other_entry());
        ASSERT_NE(consent()->_consentForm, nullptr) << "a form is loaded either way";
        EXPECT_EQ(shown("Consent Form"), c.shown);
        if (!c.shown) {
            // Shown only when asked for, and then whatever the status.
            consent()->loadform();
            frames(1);
            EXPECT_TRUE(shown("Consent Form"));
        }
        const auto first = consent()->_consentForm;
        ASSERT_TRUE(tap("Consent Button"));
        EXPECT_FALSE(shown("Consent Form"));
        seconds(1);
        EXPECT_EQ(sim().consent().state(), engine::ads::ConsentState::obtained);
        EXPECT_NE(consent()->_consentForm, first) << "a fresh form was loaded after the choice";
        EXPECT_FALSE(shown("Consent Form")) << "and not shown: consent is no longer required";
        consent()->loadform();
        frames(1);
        EXPECT_TRUE(shown("Consent Form")) << "the privacy control shows it again";
        ASSERT_TRUE(tap("Do Not Consent Button"));
    }
}

TEST_F(ConsentTest, AskedForAgainBeforeTheFreshFormHasComeTheFreshOneIsShown) {
    set({"consent notrequired"});
    open(other_entry());
    consent()->loadform();
    frames(1);
    ASSERT_TRUE(tap("Do Not Consent Button"));
    // The form just closed is spent and its replacement still on the way.
    consent()->loadform();
    frames(1);
    EXPECT_FALSE(shown("Consent Form"));
    seconds(2);
    EXPECT_TRUE(shown("Consent Form"));
    EXPECT_EQ(log_count("GDPRScript:"), 0);
}

TEST_F(ConsentTest, EachFailureIsLoggedAndEndsItsStep) {
    const struct {
        std::vector<const char*> settings;
        const char* logged;
        bool form_held;
    } cases[] = {
        {{"consent fail update"},
         "GDPRScript: the consent information could not be updated: internal",
         false},
        {{"online 0"}, "GDPRScript: the consent information could not be updated: no_connection", false},
        {{"consent fail load"}, "GDPRScript: the consent form could not be loaded: internal", false},
        {{"consent fail show"}, "GDPRScript: the consent form could not be shown: internal", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.logged);
        fresh_run();
        set({"consent auto"});
        set(c.settings);
        open(other_entry());
        EXPECT_EQ(log_count(c.logged), 1);
        EXPECT_EQ(consent()->_consentForm != nullptr, c.form_held);
        EXPECT_FALSE(shown("Consent Form"));
        seconds(2);
        EXPECT_EQ(log_count("GDPRScript:"), 1) << "no retry";
    }

    // Asked before any form has loaded: nothing to show.
    fresh_run();
    ASSERT_TRUE(engine.load_scene_now(other_entry()));
    frames(1);
    consent()->loadform();
    frames(1);
    EXPECT_FALSE(shown("Consent Form"));
}

}  // namespace
}  // namespace ad_test
