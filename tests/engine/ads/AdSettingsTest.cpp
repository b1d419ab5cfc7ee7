// The ad settings reader: what each form changes, what it refuses and why, and settings files.
#include <gtest/gtest.h>

#include <functional>

#include "engine/ads/AdSettings.h"

namespace engine::ads {
namespace {

// Checks the reader that turns a line of text into changes to `AdSettings`, or returns false with
// a message. Tables pair a text with a predicate for accepted forms and with a piece of the
// message for refused ones. Each row starts from fresh settings, so a field the text does not name
// can be checked against its default. The last test does the same for whole files.
struct Accepted {
    const char* text;
    std::function<bool(const AdSettings&)> holds;
};

TEST(AdSettings, EachFormChangesWhatItNames) {
    // A form without a network name changes both networks; with one, the other must keep its
    // default, a fill of 1 or a latency of 0.5. The last row has spaces and a tab around its
    // words, which the reader must skip.
    const Accepted cases[] = {
        {"online 0", [](const AdSettings& s) { return !s.online; }},
        {"fill 0.5", [](const AdSettings& s) { return s.primary.fill == 0.5f && s.secondary.fill == 0.5f; }},
        {"fill secondary 0.25",
         [](const AdSettings& s) { return s.primary.fill == 1 && s.secondary.fill == 0.25f; }},
        {"latency 1.5",
         [](const AdSettings& s) { return s.primary.latency == 1.5f && s.secondary.latency == 1.5f; }},
        {"latency primary 0",
         [](const AdSettings& s) { return s.primary.latency == 0 && s.secondary.latency == 0.5f; }},
        {"fail load",
         [](const AdSettings& s) {
             // `fail_show` is checked too, so that one failure switch does not turn on another.
             return s.primary.fail_load && s.secondary.fail_load && !s.primary.fail_show;
         }},
        {"fail primary show",
         [](const AdSettings& s) { return s.primary.fail_show && !s.secondary.fail_show; }},
        {"fail secondary init",
         [](const AdSettings& s) { return s.secondary.fail_init && !s.primary.fail_init; }},
        {"rewarded skip", [](const AdSettings& s) { return s.rewarded == RewardedViewer::skip; }},
        {"rewarded nofill", [](const AdSettings& s) { return s.rewarded == RewardedViewer::no_fill; }},
        {"consent required", [](const AdSettings& s) { return s.consent == ConsentRule::required; }},
        {"consent notrequired", [](const AdSettings& s) { return s.consent == ConsentRule::not_required; }},
        {"consent fail show",
         [](const AdSettings& s) { return s.fail_consent_show && !s.fail_consent_load; }},
        {"double reward", [](const AdSettings& s) { return s.double_reward; }},
        {"late callback", [](const AdSettings& s) { return s.late_callbacks; }},
        {"thread callbacks on", [](const AdSettings& s) { return s.thread_callbacks; }},
        {"autoclose off", [](const AdSettings& s) { return !s.auto_close; }},
        {"  video\t3  ", [](const AdSettings& s) { return s.video_seconds == 3; }},
    };
    for (const Accepted& c : cases) {
        SCOPED_TRACE(c.text);
        AdSettings s;
        std::string error;
        // A refused text ends the test here with the reader's message, before the predicate could
        // judge unchanged settings.
        ASSERT_TRUE(parse_ad_setting(c.text, s, error)) << error;
        EXPECT_TRUE(c.holds(s));
    }
}

TEST(AdSettings, SwitchesTurnBackOffAndResetRestoresTheDefaults) {
    AdSettings s;
    std::string error;
    // The five texts add up in one `AdSettings`; the steps below then undo them in parts.
    for (const char* text : {"double reward", "fail load", "fail show", "rewarded skip", "online 0"})
        ASSERT_TRUE(parse_ad_setting(text, s, error)) << text << ": " << error;
    // The bare form turned the switch on; the trailing 0 turns it off.
    ASSERT_TRUE(parse_ad_setting("double reward 0", s, error));
    EXPECT_FALSE(s.double_reward);
    // One text clears the load and show failures of both networks.
    ASSERT_TRUE(parse_ad_setting("fail none", s, error));
    EXPECT_FALSE(s.primary.fail_load || s.primary.fail_show || s.secondary.fail_load ||
                 s.secondary.fail_show);
    // "online 0" and "rewarded skip" are still in force up to here, so the two checks below see
    // "reset" at work.
    ASSERT_TRUE(parse_ad_setting("reset", s, error));
    EXPECT_TRUE(s.online);
    EXPECT_EQ(s.rewarded, RewardedViewer::complete);
}

TEST(AdSettings, RefusalsSayWhatWasExpectedAndChangeNothing) {
    const struct {
        const char* text;
        // Looked for anywhere in the message, so a row may give just a part of it, as "more than
        // 0" does.
        const char* says;
    } cases[] = {
        {"", "empty ad setting"},
        {"fill 1.5", "a fill rate is 0 to 1, got 1.5"},
        {"fill -0.1", "a fill rate is 0 to 1"},
        {"fill lots", "expected fill [primary|secondary] RATE"},
        {"fill primary", "expected fill [primary|secondary] RATE"},
        {"latency -1", "a latency is 0 seconds or more"},
        {"latency 1s", "expected latency [primary|secondary] SECONDS"},
        {"online maybe", "expected online 0|1"},
        {"rewarded later", "expected rewarded complete|skip|nofill"},
        {"fail everything", "expected fail [primary|secondary] init|load|show|none"},
        {"consent perhaps", "expected consent auto|required|notrequired"},
        {"double reward twice", "expected double reward [0|1]"},
        {"video 0", "more than 0"},
        {"fil 0.5", "unknown ad setting \"fil\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        AdSettings s;
        // Neither the default of 1 nor a number used in the table, so both a reset to defaults and
        // a value written before the refusal would show.
        s.primary.fill = 0.75f;
        std::string error;
        EXPECT_FALSE(parse_ad_setting(c.text, s, error));
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
        EXPECT_EQ(s.primary.fill, 0.75f);
    }
}

TEST(AdSettings, AFileAppliesWhollyOrNotAtAll) {
    AdSettings s;
    std::string error;
    // The text holds a comment line, a comment after a setting and an empty line, none of which
    // may count as a setting.
    ASSERT_TRUE(
        parse_ad_settings_text("# the networks\nfill 0.5   # half the loads\n\nlatency 2\n", s, error))
        << error;
    EXPECT_EQ(s.primary.fill, 0.5f);
    EXPECT_EQ(s.secondary.latency, 2);

    AdSettings t;
    // The first line is valid by itself and the second is out of range, so `online` tells whether
    // the first was kept.
    EXPECT_FALSE(parse_ad_settings_text("online 0\nfill 3\n", t, error));
    // Lines are counted from 1, and the setting's name stands before the reason.
    EXPECT_EQ(error, "line 2: fill: a fill rate is 0 to 1, got 3");
    EXPECT_TRUE(t.online);
}

}  // namespace
}  // namespace engine::ads
