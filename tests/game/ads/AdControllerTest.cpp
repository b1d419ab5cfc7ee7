// The ad controller against the simulated networks: one per run, its start-up, the show sequences with
// their overlays and network choice, the overlays' life, banners, ad units and the app-open ad.
#include <chrono>

#include "game/ads/VexaIntertisial.h"
#include "tests/game/ads/AdGameTest.h"

namespace ad_test {
namespace {

using engine::ads::FullScreenFormat;
using engine::platform::RunningPlatform;

// Titles as `ad_on_screen()` returns them. Each names both the format and the network, so
// comparing one string tells which network won.
constexpr const char* k_primary_interstitial = "Test interstitial (primary network)";
constexpr const char* k_secondary_interstitial = "Test interstitial (secondary network)";
constexpr const char* k_primary_video = "Rewarded test video (primary network)";
constexpr const char* k_secondary_video = "Rewarded test video (secondary network)";
constexpr const char* k_primary_rewarded_interstitial = "Rewarded interstitial test (primary network)";

class AdControllerTest : public AdGameTest {};

// Each scene brings its own controller, and the first outlives them because its object is
// persistent. The pointer comparisons prove that the survivor is the first one, and the log counts
// prove that a removed copy did not start its networks.
TEST_F(AdControllerTest, TheFirstControllerOfTheRunStaysAndLaterCopiesRemoveThemselves) {
    open(menu_entry());
    GoogleAdMobControllerUpdate* first = ads();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->object().persistent());

    change_to(level_entry());
    // Gives the level's copy time to remove itself; counting at once could still find two.
    seconds(1);
    EXPECT_EQ(ads(), first);
    EXPECT_EQ(count_named("Ad Controller"), 1) << "the level's copy removed itself";
    change_to(menu_entry());
    seconds(1);
    EXPECT_EQ(ads(), first);
    EXPECT_EQ(count_named("Ad Controller"), 1);
    // The copies' start-ups never ran: one banner, one secondary initialisation.
    EXPECT_EQ(count_named("Ad Banner"), 1);
    EXPECT_EQ(log_count("Vexa Ads initialization complete."), 1);
    EXPECT_EQ(log_count("initialise() ignored"), 0);
}

// `open` loads the level and lets its start-up run; the simulated networks are then asked what
// they were told, and the controller which handles it holds.
TEST_F(AdControllerTest, StartUpConfiguresThePrimaryNetworkShowsTheBannerAndLoadsEachFormatOnce) {
    open(level_entry());
    const engine::ads::SimulatedPrimaryAds& primary = sim().simulated_primary();
    EXPECT_TRUE(primary.ios_pause_during_ads());
    EXPECT_EQ(primary.audience().child_directed, engine::ads::ChildDirected::unspecified);
    EXPECT_EQ(primary.audience().test_device_ids, std::vector<std::string>{"SIMULATOR"});
    EXPECT_EQ(primary.last_query().keywords, std::vector<std::string>{"vexa-admob-sample"});
    EXPECT_TRUE(primary.initialised());
    EXPECT_EQ(log_count("Initialization complete."), 2) << "once in the callback, once posted from it";

    GoogleAdMobControllerUpdate* c = ads();
    ASSERT_TRUE(c && c->bannerView && c->bannerViewRec);
    EXPECT_TRUE(shown("Ad Banner")) << "the normal banner is up from the start";
    EXPECT_FALSE(shown("Ad Rectangle Banner")) << "the rectangle banner is loaded hidden";
    EXPECT_TRUE(c->interstitialAd && c->interstitialAd->can_show());
    EXPECT_TRUE(c->rewardedAd && c->rewardedAd->can_show());
    EXPECT_EQ(c->rewardedInterstitialAd, nullptr) << "RewardedInt is off";
    EXPECT_EQ(c->appOpenAd, nullptr) << "the app-open ad is not asked for at start-up";
    // The secondary network: initialised in test mode, then rewarded before interstitial before banner.
    EXPECT_EQ(sim().simulated_secondary().game_id(), "5530117");
    EXPECT_TRUE(sim().simulated_secondary().test_mode());
    const auto lines = engine::log::recent();
    // Index of the first log line holding the text, or the number of lines if there is none, so a
    // missing rewarded line fails the order check below.
    const auto at = [&](const char* text) {
        for (size_t i = 0; i < lines.size(); ++i)
            if (lines[i].find(text) != std::string::npos) return i;
        return lines.size();
    };
    EXPECT_LT(at("Loading Ad: Rewarded_Android"), at("Loading Ad: Interstitial_Android"));
    EXPECT_EQ(sim().simulated_secondary().ready("Rewarded_Android"), 1);
    EXPECT_EQ(sim().simulated_secondary().ready("Interstitial_Android"), 1);
}

// A load that fails leaves the handle as it was: the interstitial's the destroyed ad the request let go of,
// the rewarded ad's the ad it held (which a new load does not destroy).
TEST_F(AdControllerTest, AFailedLoadLeavesThePreviousHandle) {
    open(level_entry());
    GoogleAdMobControllerUpdate& c = *ads();
    // Copies of the handles from start-up, taken before the failing requests so that they can be
    // compared and the old ads still asked about their state.
    const auto interstitial = c.interstitialAd;
    const auto rewarded = c.rewardedAd;
    set({"fail primary load"});
    c.RequestAndLoadInterstitialAd();
    c.RequestAndLoadRewardedAd();
    // Loads answer later, so the unchanged handles prove something only after this wait.
    seconds(1);
    EXPECT_EQ(c.interstitialAd, interstitial);
    EXPECT_TRUE(interstitial->destroyed());
    EXPECT_EQ(c.rewardedAd, rewarded);
    EXPECT_TRUE(rewarded->can_show());
}

// What each show entry point does in each state of the networks: the overlay at once, and after
// delay_in_ADs the ad that comes up or the overlay that says why none does.
TEST_F(AdControllerTest, ShowSequencesTryTheirNetworksInOrderAndFallBack) {
    enum Entry { interstitial, interstitial_vexa, rewarded, rewarded_vexa, rewarded_interstitial };
    // Each row sets up the networks, makes one call and names what is on screen at two moments.
    // For "interstitial, no primary fill" the primary network gets no ad at start-up, so the
    // loading overlay comes at once and, after the wait, the secondary network's interstitial,
    // with no overlay left.
    const struct Case {
        const char* name;
        Entry entry;
        std::vector<const char*> settings;  // before start-up
        bool offline;
        bool rewarded_int;            // the controller's RewardedInt
        bool spoil_interstitial;      // the held primary interstitial is destroyed (not showable)
        const char* overlay_at_once;  // null: none
        const char* ad;               // the title after the wait; "": none
        const char* overlay_after;    // null: none
    } cases[] = {
        {"interstitial",
         interstitial,
         {},
         false,
         false,
         false,
         "Ad Loading Overlay",
         k_primary_interstitial,
         nullptr},
        {"interstitial, no primary fill",
         interstitial,
         {"fill primary 0"},
         false,
         false,
         false,
         "Ad Loading Overlay",
         k_secondary_interstitial,
         nullptr},
        {"interstitial held but not showable",
         interstitial,
         {},
         false,
         false,
         true,
         "Ad Loading Overlay",
         k_secondary_interstitial,
         nullptr},
        {"interstitial, no fill anywhere",
         interstitial,
         {"fill 0"},
         false,
         false,
         false,
         "Ad Loading Overlay",
         "",
         nullptr},
        {"interstitial offline", interstitial, {}, true, false, false, nullptr, "", nullptr},
        {"secondary-first interstitial",
         interstitial_vexa,
         {},
         false,
         false,
         false,
         "Ad Loading Overlay",
         k_secondary_interstitial,
         nullptr},
        {"secondary-first interstitial, no secondary fill",
         interstitial_vexa,
         {"fill secondary 0"},
         false,
         false,
         false,
         "Ad Loading Overlay",
         k_primary_interstitial,
         nullptr},
        {"secondary-first interstitial offline",
         interstitial_vexa,
         {},
         true,
         false,
         false,
         nullptr,
         "",
         nullptr},
        {"rewarded", rewarded, {}, false, false, false, "Ad Loading Overlay", k_primary_video, nullptr},
        {"rewarded, no primary fill",
         rewarded,
         {"fill primary 0"},
         false,
         false,
         false,
         "Ad Loading Overlay",
         k_secondary_video,
         nullptr},
        {"rewarded, no video anywhere",
         rewarded,
         {"rewarded nofill"},
         false,
         false,
         false,
         "Ad Loading Overlay",
         "",
         "No Video Overlay"},
        {"rewarded offline", rewarded, {}, true, false, false, "No Internet Overlay", "", nullptr},
        {"secondary-first rewarded",
         rewarded_vexa,
         {},
         false,
         false,
         false,
         "Ad Loading Overlay",
         k_secondary_video,
         nullptr},
        {"secondary-first rewarded, no secondary fill",
         rewarded_vexa,
         {"fill secondary 0"},
         false,
         false,
         false,
         "Ad Loading Overlay",
         k_primary_video,
         nullptr},
        {"secondary-first rewarded, no fill anywhere",
         rewarded_vexa,
         {"fill 0"},
         false,
         false,
         false,
         "Ad Loading Overlay",
         "",
         "No Video Overlay"},
        {"secondary-first rewarded offline",
         rewarded_vexa,
         {},
         true,
         false,
         false,
         "No Internet Overlay",
         "",
         nullptr},
        {"rewarded interstitial",
         rewarded_interstitial,
         {},
         false,
         true,
         false,
         "Rewarded Ad Loading Overlay",
         k_primary_rewarded_interstitial,
         nullptr},
        {"rewarded interstitial never loaded",
         rewarded_interstitial,
         {},
         false,
         false,
         false,
         "Rewarded Ad Loading Overlay",
         k_secondary_interstitial,
         nullptr},
        {"rewarded interstitial offline", rewarded_interstitial, {}, true, true, false, nullptr, "", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new run per row, so that loaded ads, overlays and network settings of the last one do
        // not carry over. The row's settings go in before the scene loads, because start-up
        // already requests ads.
        fresh_run();
        set(c.settings);
        ASSERT_TRUE(engine.load_scene_now(level_entry()));
        // RewardedInt decides whether start-up loads a rewarded interstitial, so it is written
        // before the 1.5 seconds in which the loads run. Left off, the show call has to fall back
        // to the secondary network's interstitial.
        ads()->RewardedInt = c.rewarded_int;
        seconds(1.5f);
        // Both happen after start-up has loaded its ads, so these rows test a held ad gone bad and
        // a connection lost later, not a failed load.
        if (c.spoil_interstitial) ads()->DestroyInterstitialAd();
        if (c.offline) go_offline();

        GoogleAdMobControllerUpdate& controller = *ads();
        switch (c.entry) {
            case interstitial:
                controller.ShowInterstitialAd();
                break;
            case interstitial_vexa:
                controller.ShowInterstitialAd_VexaAdPriority();
                break;
            case rewarded:
                controller.ShowRewardedAd();
                break;
            case rewarded_vexa:
                controller.ShowRewardedAd_VexaAdPriority();
                break;
            case rewarded_interstitial:
                controller.ShowRewardedInterstitialAd();
                break;
        }
        frames(1);
        // Checks all three overlays, so a wrong extra one fails as well. With a null
        // `overlay_at_once` the expected value is false for each of them.
        for (const char* o : {"Ad Loading Overlay", "Rewarded Ad Loading Overlay", "No Internet Overlay"})
            EXPECT_EQ(shown(o), c.overlay_at_once && std::string(o) == c.overlay_at_once) << o;
        EXPECT_EQ(ad_on_screen(), "") << "nothing before delay_in_ADs";
        // One frame and 1.9 seconds come to about 1.92 seconds, just short of the two-second
        // delay_in_ADs; another 0.2 makes 2.12, just past it. Together the two checks pin the ad
        // to the end of the wait.
        seconds(1.9f);
        EXPECT_EQ(ad_on_screen(), "");
        seconds(0.2f);
        EXPECT_EQ(ad_on_screen(), c.ad);
        // The rows name no other overlay than this one after the wait, so testing for null is
        // enough; a row with a different name would need its own check.
        EXPECT_EQ(shown("No Video Overlay"), c.overlay_after != nullptr);
        EXPECT_FALSE(shown("Ad Loading Overlay")) << "it lived as long as the wait";
        // Let a shown ad close itself before the next case.
        ASSERT_TRUE(run_until([&] { return !sim().presenter().busy(); }));
    }
}

// Two requests inside one wait make one overlay and two attempts; offline, a second request while the
// no-internet overlay lives adds nothing, and one after it has gone shows it again.
TEST_F(AdControllerTest, OverlaysAreNeverDuplicatedAndGoAfterTheirLife) {
    open(level_entry());
    GoogleAdMobControllerUpdate& c = *ads();
    c.ShowInterstitialAd();
    // The second request falls one second into the first one's wait, so the attempts are due at
    // about 2 and 3 seconds.
    seconds(1);
    c.ShowInterstitialAd();
    frames(1);
    EXPECT_EQ(count_named("Ad Loading Overlay"), 1);
    // The clock is now at about 2.1 seconds: past the first overlay's life, but short of 3
    // seconds, when a life renewed by the second call would end.
    seconds(1.1f);
    EXPECT_EQ(count_named("Ad Loading Overlay"), 0)
        << "two seconds after it appeared, not after the second call";
    EXPECT_EQ(ad_on_screen(), k_primary_interstitial);
    // Moves on to about 3.1 seconds, past the second attempt, while the first ad is still up.
    seconds(1);
    // The second attempt: the primary interstitial is used up, the secondary one is refused while the
    // first ad is on the screen.
    EXPECT_EQ(log_count("Showing Ad: Interstitial_Android"), 1);
    EXPECT_EQ(log_count("Error showing Ad Unit Interstitial_Android: busy"), 1);
    ASSERT_TRUE(run_until([&] { return !sim().presenter().busy(); }));

    go_offline();
    c.ShowRewardedAd_VexaAdPriority();
    frames(1);
    c.ShowRewardedAd_VexaAdPriority();
    frames(1);
    EXPECT_EQ(count_named("No Internet Overlay"), 1);
    EXPECT_EQ(count_named("Ad Loading Overlay"), 0) << "offline, a rewarded request goes no further";
    seconds(2);
    EXPECT_EQ(count_named("No Internet Overlay"), 0);
    c.ShowRewardedAd();
    frames(1);
    EXPECT_EQ(count_named("No Internet Overlay"), 1);

    // A shorter delay_in_ADs is a shorter life; a scene change takes the overlay with it.
    c.delay_in_ADs = 0.5f;
    // Lets the overlay from the last call end first; while it lives, a new request adds nothing
    // and the shorter life would not be seen.
    seconds(2);
    c.ShowRewardedAd();
    frames(1);
    seconds(0.6f);
    EXPECT_EQ(count_named("No Internet Overlay"), 0);
    c.ShowRewardedAd();
    frames(1);
    change_to(menu_entry());
    EXPECT_EQ(count_named("No Internet Overlay"), 0);
    // `c` is still valid after the scene change because the first controller of the run is
    // persistent.
    c.ShowRewardedAd();
    frames(1);
    EXPECT_EQ(count_named("No Internet Overlay"), 1) << "the slot is free again in the new scene";
}

TEST_F(AdControllerTest, AdUnitsFollowThePlatformAndTestMode) {
    // The first two fields are set; the others are the ids expected to reach the networks. Test
    // mode gives fixed ids, and live mode on a phone mostly the controller's own fields set below.
    // In the editor row the primary units are empty, while the secondary interstitial and the test
    // game id remain even with test off. On the `other` platform all are empty.
    const struct {
        RunningPlatform platform;
        bool test;
        const char* banner;
        const char* interstitial;
        const char* rewarded;
        const char* vexa_interstitial;
        const char* vexa_rewarded;
        const char* game_id;
    } cases[] = {
        {RunningPlatform::android, true, "ca-app-pub-3940256099942544/6300978111",
         "ca-app-pub-3940256099942544/1033173712", "ca-app-pub-3940256099942544/5224354917",
         "Interstitial_Android", "Rewarded_Android", "5530117"},
        {RunningPlatform::iphone, true, "ca-app-pub-3940256099942544/2934735716",
         "ca-app-pub-3940256099942544/4411468910", "ca-app-pub-3940256099942544/1712485313",
         "Interstitial_iOS", "Rewarded_iOS", "5530117"},
        {RunningPlatform::android, false, "android-banner", "android-interstitial", "android-rewarded",
         "Interstitial_Android", "Rewarded_Android", "android-game"},
        {RunningPlatform::iphone, false, "ios-banner", "ios-interstitial", "ios-rewarded", "Interstitial_iOS",
         "Rewarded_iOS", "ios-game"},
        {RunningPlatform::windows_editor, false, "", "", "", "Interstitial_Android", "", "5530117"},
        {RunningPlatform::other, true, "", "", "", "", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(engine::platform::platform_name(c.platform)) + (c.test ? " test" : " live"));
        fresh_run();
        // Set before the controller exists, because it picks its ids by platform while starting.
        engine::platform::set_running_platform(c.platform);
        // The batch keeps the new controller from waking until Test and the ids are set. Start-up
        // would otherwise use the template's values.
        engine.begin_batch();
        engine::SceneObject* o = engine.instantiate(library.find_template("AdController"), {0, 0, 0});
        ASSERT_NE(o, nullptr);
        auto* controller = o->get_component<GoogleAdMobControllerUpdate>();
        controller->Test = c.test;
        controller->Andriod_Banner_ID = "android-banner";
        controller->Andriod_Intertisial_ID = "android-interstitial";
        controller->Andriod_Rewarded_ID = "android-rewarded";
        controller->Andriod_VexaAD_ID = "android-game";
        controller->IOS_Banner_ID = "ios-banner";
        controller->IOS_Intertisial_ID = "ios-interstitial";
        controller->IOS_Rewarded_ID = "ios-rewarded";
        controller->IOS_VexaAD_ID = "ios-game";
        engine.end_batch();
        frames(1);
        // Start-up does not ask for this format, so the test does.
        controller->RequestAndLoadAppOpenAd();
        const engine::ads::SimulatedPrimaryAds& p = sim().simulated_primary();
        EXPECT_EQ(p.last_banner_unit(), c.banner);
        EXPECT_EQ(p.last_unit(FullScreenFormat::interstitial), c.interstitial);
        EXPECT_EQ(p.last_unit(FullScreenFormat::rewarded), c.rewarded);
        // This unit has no column in the table: it is the same on each platform listed, and in
        // live mode as well as test mode.
        EXPECT_EQ(p.last_unit(FullScreenFormat::app_open), "ca-app-pub-3940256099942544/3419835294");
        EXPECT_EQ(o->get_component<VexaIntertisial>()->_adUnitId, c.vexa_interstitial);
        EXPECT_EQ(o->get_component<VexaRewarded>()->_adUnitId, c.vexa_rewarded);
        EXPECT_EQ(sim().simulated_secondary().game_id(), c.game_id);
        EXPECT_EQ(sim().simulated_secondary().test_mode(), c.test);
    }
}

// The banners' settings by member, the rectangle banner's delayed show, and a normal banner the primary
// network cannot make, which leaves the secondary banner in its place.
TEST_F(AdControllerTest, BannersFollowTheirSettingsAndTheRectangleShowsAfterTheWait) {
    // Where the named banner is anchored, as fractions with y up, so TopLeft is (0, 1). Without a
    // banner it gives (-1, -1), which matches no row and so fails the comparison instead of
    // crashing.
    const auto anchor = [&](const char* name) {
        const engine::SceneObject* b = engine.find_by_name_any(name);
        return b ? b->get_component<engine::UiRect>()->anchor_min : engine::Vec2{-1, -1};
    };
    const struct {
        const char* position;
        engine::Vec2 anchor;
    } positions[] = {
        {"Center", {0.5f, 0.5f}}, {"TopLeft", {0, 1}}, {"TopRight", {1, 1}}, {"BottomRight", {1, 0}}};
    for (const auto& p : positions) {
        SCOPED_TRACE(p.position);
        fresh_run();
        ASSERT_TRUE(engine.load_scene_now(level_entry()));
        // Writes the setting through the type registry, by field name and as text, so the
        // conversion from text is tested too. It has to come before the frames below, in which
        // start-up makes the banner.
        engine::registry()
            .get<GoogleAdMobControllerUpdate>()
            .field("BannerPosition")
            ->set(*ads(), std::string(p.position));
        seconds(1.5f);
        const engine::Vec2 a = anchor("Ad Banner");
        EXPECT_FLOAT_EQ(a.x, p.anchor.x);
        EXPECT_FLOAT_EQ(a.y, p.anchor.y);
    }

    GoogleAdMobControllerUpdate& c = *ads();
    // The show waits for delay_in_ADs. The hide one second in does not cancel it, so at about 2.1
    // seconds the banner appears after all.
    c.ShowBannerRec();
    seconds(1);
    c.HideBannerAdRec();
    frames(1);
    EXPECT_FALSE(shown("Ad Rectangle Banner"));
    seconds(1.1f);
    EXPECT_TRUE(shown("Ad Rectangle Banner")) << "the waiting show comes after the hide";
    // With no show waiting any more, the same hide now takes effect.
    c.HideBannerAdRec();
    frames(1);
    EXPECT_FALSE(shown("Ad Rectangle Banner"));

    // Two types the primary network is expected to refuse: `bannerView` stays null, and the held
    // interstitial shows that the refusal did not stop the rest of start-up.
    for (const char* type : {"Leaderboard", "IABBanner"}) {
        SCOPED_TRACE(type);
        fresh_run();
        ASSERT_TRUE(engine.load_scene_now(level_entry()));
        engine::registry()
            .get<GoogleAdMobControllerUpdate>()
            .field("BannerType")
            ->set(*ads(), std::string(type));
        seconds(1.5f);
        EXPECT_EQ(ads()->bannerView, nullptr);
        EXPECT_TRUE(ads()->interstitialAd) << "start-up went on";
        EXPECT_TRUE(shown("Secondary Ad Banner")) << "the secondary banner stands in";
        ads()->HideBanner();
        frames(1);
        EXPECT_FALSE(shown("Secondary Ad Banner"));
    }
}

// The level's screens through MyGamePlay: the clear, control and failed screens bring an interstitial and,
// after the wait, the rectangle banner; play and loading take the rectangle banner away.
TEST_F(AdControllerTest, TheLevelsScreensAskForInterstitialsAndTheRectangleBanner) {
    // 2, 3 and 6 are the screens that ask for ads; 1 and 7, in the inner loop, are the ones that
    // take the banner away.
    for (const int screen : {2, 3, 6}) {
        SCOPED_TRACE("screen " + std::to_string(screen));
        fresh_run();
        open(level_entry());
        MyGamePlay* gameplay = engine.find_object_of_type<MyGamePlay>();
        gameplay->SelectScreen(screen);
        frames(1);
        EXPECT_TRUE(shown("Ad Loading Overlay"));
        // With the frame before, about 2.12 seconds have passed, so the two-second wait is over
        // for both the interstitial and the rectangle banner.
        seconds(2.1f);
        EXPECT_EQ(ad_on_screen(), k_primary_interstitial);
        EXPECT_TRUE(shown("Ad Rectangle Banner"));
        // A second ad is refused as busy while one is up, so it has to close before the next
        // selection.
        ASSERT_TRUE(run_until([&] { return !sim().presenter().busy(); }));
        for (const int away : {1, 7}) {
            // Needed for the second round, since going to screen 1 has hidden the banner. It may
            // also bring another interstitial, which has to close before moving on.
            gameplay->SelectScreen(screen);
            seconds(2.1f);
            EXPECT_TRUE(shown("Ad Rectangle Banner"));
            ASSERT_TRUE(run_until([&] { return !sim().presenter().busy(); }));
            gameplay->SelectScreen(away);
            frames(1);
            EXPECT_FALSE(shown("Ad Rectangle Banner")) << "screen " << away;
        }
    }
    // Looked up again because the loop's pointer is out of scope; this is the level of the last
    // run, left on screen 7.
    engine.find_object_of_type<MyGamePlay>()->BackToMenuScene();
    frames(1);
    EXPECT_TRUE(shown("Ad Loading Overlay")) << "leaving for the menu shows an interstitial";
}

// The controller's events are scene data: the template's listeners on the ad closing load the next
// rewarded ad, and the scene check reads every listener as it reads a button's.
TEST_F(AdControllerTest, SceneBoundEventsRunTheirListenersAndAreChecked) {
    open(level_entry());
    GoogleAdMobControllerUpdate& c = *ads();
    // Kept so that the replacement can be told from the ad that was used.
    const auto first = c.rewardedAd;
    c.ShowRewardedAd();
    seconds(2.5f);
    EXPECT_EQ(ad_on_screen(), k_primary_video);
    // The ad closes by itself here, which fires the listeners; the second after it gives their
    // load time to answer.
    ASSERT_TRUE(run_until([&] { return !sim().presenter().busy(); }));
    seconds(1);
    ASSERT_TRUE(c.rewardedAd);
    EXPECT_NE(c.rewardedAd, first);
    EXPECT_TRUE(c.rewardedAd->can_show()) << "a fresh rewarded ad after the used one closed";

    const std::string file = k_dir + "/ads_bad_listener_fixture.json";
    // Start of both messages: file, object and component. The index [1] in each counts from zero,
    // so the fixture's first listener passes and the second is reported twice, for an unknown
    // target and for an unknown method.
    const std::string at = file + ": objects[0].components[0] (GoogleAdMobControllerUpdate).";
    EXPECT_EQ(library.check_scene(file),
              (std::vector<std::string>{at + "OnAdClosedEventTargets[1]: no object with id \"nowhere\"",
                                        at + "OnAdClosedEvent[1]: no bindable method \"Reload\" in "
                                             "GoogleAdMobControllerUpdate"}));
}

// A loaded app-open ad shows when the app comes back to the foreground, until four hours after its load.
TEST_F(AdControllerTest, TheAppOpenAdShowsOnReturnUntilItExpires) {
    using std::chrono::system_clock;
    // Coming to the foreground asks for the ad, and its expiry then decides. An already expired ad
    // is written as -1 rather than 0, because 0 means that the load's own time is kept.
    const struct {
        const char* name;
        engine::ads::AppVisibility visibility;
        int expires_in_seconds;  // set after the load; 0 keeps what the load set
        bool shows;
    } cases[] = {
        {"back soon after the load", engine::ads::AppVisibility::foreground, 0, true},
        {"back a minute before expiry", engine::ads::AppVisibility::foreground, 60, true},
        {"back at expiry", engine::ads::AppVisibility::foreground, -1, false},
        {"gone to the background", engine::ads::AppVisibility::background, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fresh_run();
        ASSERT_TRUE(engine.load_scene_now(level_entry()));
        seconds(1);
        GoogleAdMobControllerUpdate& controller = *ads();
        controller.RequestAndLoadAppOpenAd();
        ASSERT_TRUE(run_until([&] { return controller.appOpenAd != nullptr; }));
        // Expiry is on the system clock, not game time, so the simulated frames do not bring it
        // closer. Four hours are 14400 seconds; the 60 allowed cover the real time between the
        // load and this line.
        const auto left = controller.appOpenExpireTime - system_clock::now();
        EXPECT_NEAR(std::chrono::duration<double>(left).count(), 4 * 3600, 60);
        if (c.expires_in_seconds != 0)
            controller.appOpenExpireTime = system_clock::now() + std::chrono::seconds(c.expires_in_seconds);
        // The expiry has to be in place before this call, which makes the controller decide. The
        // change is logged whether or not an ad shows.
        sim().app_visibility_changed(c.visibility);
        frames(3);
        EXPECT_EQ(ad_on_screen(), c.shows ? "Test app-open ad (primary network)" : "");
        EXPECT_EQ(log_count(std::string("App State is ") + engine::ads::app_visibility_name(c.visibility)),
                  1);
        ASSERT_TRUE(run_until([&] { return !sim().presenter().busy(); }));
    }
}

}  // namespace
}  // namespace ad_test
