// The secondary network's adapters: their failures in their own words, a show asked for before the network
// is ready, and which shows fetch the next ad.
#include "game/ads/VexaIntertisial.h"
#include "tests/game/ads/AdGameTest.h"

namespace ad_test {
namespace {

// Runs the level scene's interstitial and rewarded adapters against the simulated secondary
// network, and judges them by their log lines and by how many ads the network then holds ready. A
// setting is applied after a fresh run begins and before the scene opens, so the adapters meet it
// from their first call. Shows are followed through the presenter: busy while an ad is up, and no
// longer busy once it is over.
class VexaAdaptersTest : public AdGameTest {};

TEST_F(VexaAdaptersTest, FailuresAreLoggedInEachAdaptersWords) {
    const struct {
        const char* setting;
        std::vector<const char*> logged;
        bool loads;
    } cases[] = {
        {"fail secondary init",
         {"Vexa Ads Initialization Failed: internal - Initialisation failed (simulated failure)."},
         false},
        {"fill secondary 0",
         {"Error loading Ad Unit: Interstitial_Android - no_fill - No fill.",
          "Error loading Ad Unit Rewarded_Android: no_fill - No fill."},
         true},
        {"fail secondary load",
         {"Error loading Ad Unit: Interstitial_Android - internal - The load failed (simulated failure).",
          "Error loading Ad Unit Rewarded_Android: internal - The load failed (simulated failure)."},
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setting);
        fresh_run();
        set({c.setting});
        open(level_entry());
        for (const char* line : c.logged)
            EXPECT_EQ(log_count(line), 1) << line;
        // "Loading Ad: " begins the line of either unit, so 2 means one load for the interstitial
        // and one for the rewarded unit. A failed initialisation leaves the count at 0, as no load
        // is started after it.
        EXPECT_EQ(log_count("Loading Ad: "), c.loads ? 2 : 0) << "no retry";
        seconds(3);
        EXPECT_EQ(log_count("Loading Ad: "), c.loads ? 2 : 0);
    }
}

TEST_F(VexaAdaptersTest, AShowBeforeTheNetworkIsReadyGoesToTheClientAndFailsThere) {
    // The scene is loaded directly and given a single frame, so the show is asked for while the
    // network still answers not_initialised.
    ASSERT_TRUE(engine.load_scene_now(level_entry()));
    frames(1);
    engine.find_object_of_type<VexaIntertisial>()->ShowAd();
    EXPECT_EQ(log_count("Showing Ad: Interstitial_Android"), 1);
    frames(2);
    EXPECT_EQ(
        log_count(
            "Error showing Ad Unit Interstitial_Android: not_initialised - The network is not initialised."),
        1);
}

// The interstitial fetches its next ad once a show is over; the rewarded adapter as a show starts and,
// without a log line, again after a completed view.
TEST_F(VexaAdaptersTest, ShowsFetchTheNextAd) {
    open(level_entry());
    engine.find_object_of_type<VexaIntertisial>()->ShowAd();
    ASSERT_TRUE(run_until([&] { return sim().presenter().busy(); }));
    EXPECT_EQ(log_count("Loading Ad: Interstitial_Android"), 1);
    ASSERT_TRUE(run_until([&] { return !sim().presenter().busy(); }));
    seconds(1);
    EXPECT_EQ(log_count("Loading Ad: Interstitial_Android"), 2);
    // Two loads less the one ad shown leave 1 ready.
    EXPECT_EQ(sim().simulated_secondary().ready("Interstitial_Android"), 1);

    engine.find_object_of_type<VexaRewarded>()->ShowAd();
    ASSERT_TRUE(run_until([&] { return sim().presenter().busy(); }));
    seconds(1);
    EXPECT_EQ(log_count("Loading Ad: Rewarded_Android"), 2) << "the first load, and one as the show started";
    ASSERT_TRUE(run_until([&] { return !sim().presenter().busy(); }));
    seconds(1);
    EXPECT_EQ(log_count("Vexa Ads Rewarded Ad Completed"), 1);
    EXPECT_EQ(log_count("Loading Ad: Rewarded_Android"), 2) << "the reload after the reward says nothing";
    // Three loads less the one ad shown leave 2 ready. The log accounts for two of those loads, so
    // this count is what proves the silent one.
    EXPECT_EQ(sim().simulated_secondary().ready("Rewarded_Android"), 2);
}

}  // namespace
}  // namespace ad_test
