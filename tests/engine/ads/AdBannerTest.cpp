// Banners of both networks: when they are on the screen through load, show, hide and destroy, where they
// sit, and their events.
#include "tests/engine/ads/AdTestSupport.h"

namespace engine::test {
namespace {

// Drives banners through load, show, hide and destroy and compares two records: the strings their
// callbacks append to `events`, and what is drawn on the screen. The fixture's `banner()` creates
// and wires a primary banner but does not load it, so each test decides when the request starts.
// Answers come with simulated time, so a test steps frames or waits on a condition before it
// looks. The secondary network has no banner object here; the same checks go through calls on
// `sim.secondary()`.
class AdBannerTest : public AdTest {
  protected:
    std::shared_ptr<PrimaryBanner> banner(BannerSize size = BannerSize::standard,
                                          BannerAnchor anchor = BannerAnchor::top) {
        auto b = sim.primary().create_banner("banner-unit", size, anchor);
        BannerCallbacks c;
        c.loaded = [this] { note("loaded"); };
        c.load_failed = [this](const AdFailure& f) {
            note(std::string("failed:") + ad_failure_name(f.code));
        };
        c.impression = [this] { note("impression"); };
        c.clicked = [this] { note("clicked"); };
        c.opened = [this] { note("opened"); };
        c.closed = [this] { note("closed"); };
        // The currency alone is noted, so the comparisons do not depend on the amount.
        c.paid = [this](const AdRevenue& r) { note("paid:" + r.currency_code); };
        b->set_callbacks(std::move(c));
        return b;
    }
};

TEST_F(AdBannerTest, ABannerShowsOnceLoadedUntilHiddenOrDestroyed) {
    auto b = banner();
    b->load({});
    // Half of the 0.5 second default latency, so the answer cannot be in yet.
    seconds(0.25f);
    EXPECT_FALSE(shown("Ad Banner"));  // still loading
    ASSERT_TRUE(run_until([&] { return count("loaded") > 0; }));
    EXPECT_TRUE(shown("Ad Banner"));
    frame();
    EXPECT_EQ(events, (std::vector<std::string>{"loaded", "impression", "paid:USD"}));

    b->hide();
    EXPECT_FALSE(shown("Ad Banner"));
    b->show();
    EXPECT_TRUE(shown("Ad Banner"));
    // One tap gives clicked, opened and closed. The list still holds a single impression, so
    // hiding and showing again did not count a second one.
    ASSERT_TRUE(tap("Ad Banner"));
    frame();
    EXPECT_EQ(events,
              (std::vector<std::string>{"loaded", "impression", "paid:USD", "clicked", "opened", "closed"}));

    b->destroy();
    EXPECT_TRUE(b->destroyed());
    EXPECT_FALSE(shown("Ad Banner"));
    frame();
    EXPECT_EQ(engine.find_by_name_any("Ad Banner"), nullptr);
    // Calls on a destroyed banner must do nothing. One second is twice the default latency, so a
    // load that did start would have added to the six events.
    b->show();
    b->load({});
    seconds(1);
    EXPECT_FALSE(shown("Ad Banner"));
    EXPECT_EQ(events.size(), 6u);
}

TEST_F(AdBannerTest, AHiddenBannerLoadsOffTheScreenAndCountsItsImpressionWhenShown) {
    auto b = banner(BannerSize::medium_rectangle, BannerAnchor::centre);
    b->load({});
    // Hidden while the load is still pending: the answer must not bring the banner up.
    b->hide();
    ASSERT_TRUE(run_until([&] { return count("loaded") > 0; }));
    seconds(0.5f);
    EXPECT_FALSE(shown("Ad Rectangle Banner"));
    EXPECT_EQ(count("impression"), 0u);
    b->show();
    frame();
    frame();
    EXPECT_TRUE(shown("Ad Rectangle Banner"));
    EXPECT_EQ(count("impression"), 1u);
}

TEST_F(AdBannerTest, AFailedLoadNeverShows) {
    set({"fill primary 0"});
    auto b = banner();
    b->load({});
    b->show();
    ASSERT_TRUE(run_until([&] { return !events.empty(); }));
    EXPECT_EQ(events, std::vector<std::string>{"failed:no_fill"});
    seconds(0.5f);
    EXPECT_FALSE(shown("Ad Banner"));
}

TEST_F(AdBannerTest, SizesAndPositionsOnA1280x720Screen) {
    // The ad canvas is 800x450 reference pixels, so 1.6 screen pixels each.
    const struct {
        BannerSize size;
        BannerAnchor anchor;
        const char* name;
        // Screen pixels as x, y, width, height, with y growing downwards. The standard banner is
        // 320x50 reference pixels, so 512x80 here; centred, its x is (1280 - 512) / 2 = 384, and
        // at the bottom its y is 720 - 80 = 640.
        Rect rect;
    } cases[] = {
        {BannerSize::standard, BannerAnchor::top, "Ad Banner", {384, 0, 512, 80}},
        {BannerSize::standard, BannerAnchor::top_left, "Ad Banner", {0, 0, 512, 80}},
        {BannerSize::standard, BannerAnchor::top_right, "Ad Banner", {768, 0, 512, 80}},
        {BannerSize::standard, BannerAnchor::bottom_right, "Ad Banner", {768, 640, 512, 80}},
        {BannerSize::smart, BannerAnchor::bottom, "Ad Smart Banner", {0, 640, 1280, 80}},
        {BannerSize::medium_rectangle, BannerAnchor::centre, "Ad Rectangle Banner", {400, 160, 480, 400}},
        {BannerSize::medium_rectangle, BannerAnchor::bottom_left, "Ad Rectangle Banner", {0, 320, 480, 400}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name + std::string(" ") + std::to_string(static_cast<int>(c.anchor)));
        auto b = banner(c.size, c.anchor);
        b->load({});
        // Waits for the screen, not for "loaded": `events` keeps the earlier cases' entries, so a
        // count would be met at once from the second case on.
        ASSERT_TRUE(run_until([&] { return shown(c.name); }));
        expect_near(rect_of(c.name), c.rect);
        // Cases share object names, so the old banner must be gone before the next lookup by name.
        b->destroy();
        frame();
    }
}

TEST_F(AdBannerTest, TheSecondaryBannerLoadsWhenShownAndStaysLoadedWhenHidden) {
    initialise_secondary();
    sim.secondary().set_banner_place(SecondaryBannerPlace::top_centre);
    SecondaryBannerShowCallbacks c;
    c.shown = [this] { note("shown"); };
    c.hidden = [this] { note("hidden"); };
    c.clicked = [this] { note("clicked"); };
    sim.secondary().show_banner("Banner_Android", c);
    ASSERT_TRUE(run_until([&] { return count("shown") > 0; }));
    EXPECT_TRUE(shown("Secondary Ad Banner"));
    expect_near(rect_of("Secondary Ad Banner"), {384, 0, 512, 80});

    sim.secondary().hide_banner();
    frame();
    frame();
    EXPECT_FALSE(shown("Secondary Ad Banner"));
    EXPECT_EQ(count("hidden"), 1u);

    // Moved while hidden; the new place holds from the next show.
    sim.secondary().set_banner_place(SecondaryBannerPlace::bottom_left);
    sim.secondary().show_banner("Banner_Android", c);  // loaded already: shown in the next frames
    frame();
    frame();
    EXPECT_EQ(count("shown"), 2u);
    expect_near(rect_of("Secondary Ad Banner"), {0, 640, 512, 80});
    ASSERT_TRUE(tap("Secondary Ad Banner"));
    frame();
    EXPECT_EQ(count("clicked"), 1u);
}

TEST_F(AdBannerTest, BannersStayAcrossSceneChanges) {
    auto b = banner();
    b->load({});
    ASSERT_TRUE(run_until([&] { return shown("Ad Banner"); }));
    change_scene();
    change_scene();
    EXPECT_TRUE(shown("Ad Banner"));
    EXPECT_TRUE(shown("Level Ground"));
}

}  // namespace
}  // namespace engine::test
