// Full-screen ads on the presenter: watched or skipped videos and their rewards, show failures, the close
// control under a real tap, and ads that live through a scene change or lose their screen.
#include "tests/engine/ads/AdTestSupport.h"

namespace engine::test {
namespace {

// Callbacks from both networks are noted as strings in the inherited `events`, so a test can check
// an ad's whole life by order and count. The helpers load an ad through frame stepping and return
// once it is usable, which leaves each test to start at the show.
class AdShowTest : public AdTest {
  protected:
    // A loaded primary ad of `format` whose events are noted as "opened", "reward", "closed", ...
    std::shared_ptr<PrimaryFullScreenAd> primary_ad(FullScreenFormat format) {
        std::shared_ptr<PrimaryFullScreenAd> held;
        sim.primary().load(
            format, "unit", {},
            [&](std::shared_ptr<PrimaryFullScreenAd> ad, const AdFailure*) { held = std::move(ad); });
        // The answer arrives while frames run, so the wait steps them. A load that hands over no
        // ad leaves `held` null until the 20 second limit, and the caller then gets null, which is
        // why the tests check the pointer first.
        EXPECT_TRUE(run_until([&] { return held != nullptr; }));
        if (!held) return nullptr;
        FullScreenCallbacks c;
        c.opened = [this] { note("opened"); };
        c.closed = [this] { note("closed"); };
        c.impression = [this] { note("impression"); };
        c.clicked = [this] { note("clicked"); };
        c.show_failed = [this](const AdFailure& f) {
            note(std::string("failed:") + ad_failure_name(f.code));
        };
        c.paid = [this](const AdRevenue&) { note("paid"); };
        held->set_callbacks(std::move(c));
        return held;
    }
    void show_rewarded(PrimaryFullScreenAd& ad) {
        // A reward without a positive amount gets its own name, so count("reward") covers only
        // rewards that are worth something.
        ad.show([this](const EarnedReward& r) { note(r.amount > 0 ? "reward" : "empty reward"); });
    }
    // The secondary network with one ad of `unit` loaded.
    void secondary_ad(const char* unit) {
        // Returns at once when the network is already initialised, so a test may call this helper
        // again for another ad. An ASSERT here leaves only the helper, hence the
        // ASSERT_NO_FATAL_FAILURE around the calls.
        initialise_secondary();
        bool loaded = false;
        sim.secondary().load(unit, {[&](std::string_view) { loaded = true; }, nullptr});
        ASSERT_TRUE(run_until([&] { return loaded; }));
    }
    SecondaryShowCallbacks secondary_notes() {
        SecondaryShowCallbacks c;
        c.failed = [this](std::string_view, const AdFailure& f) {
            note(std::string("failed:") + ad_failure_name(f.code));
        };
        c.started = [this](std::string_view) { note("started"); };
        c.clicked = [this](std::string_view) { note("clicked"); };
        c.completed = [this](std::string_view, ShowCompletion s) {
            note(std::string("completed:") + show_completion_name(s));
        };
        return c;
    }
};

TEST_F(AdShowTest, ARewardedVideoRunsAFewSecondsThenRewardsAndCloses) {
    auto ad = primary_ad(FullScreenFormat::rewarded);
    ASSERT_TRUE(ad && ad->can_show());
    // Read before the show, so the frame checks below count from the request and not from the
    // start of the engine.
    const uint64_t shown_at = frame_now();
    show_rewarded(*ad);
    // No frame has run since the show: the screen goes up, and the ad is spent, within the call
    // itself. Only the callbacks wait for later frames.
    EXPECT_TRUE(shown("Ad Screen"));
    EXPECT_FALSE(ad->can_show());
    ASSERT_TRUE(run_until([&] { return count("closed") > 0; }));
    // Comparing the whole list fixes the order as well as the content: the reward must come before
    // the close, and nothing may arrive twice.
    EXPECT_EQ(events, (std::vector<std::string>{"opened", "impression", "paid", "reward", "closed"}));
    // Asked between frames: due in the first frame, answered at the start of the second.
    EXPECT_EQ(frame_of("opened"), shown_at + 2);
    // Five seconds of video at 60 frames a second, answered in the frame after the one it ends in.
    EXPECT_EQ(frame_of("reward"), shown_at + 301);
    EXPECT_FALSE(shown("Ad Screen"));
}

TEST_F(AdShowTest, WatchedSkippedAndDoubledRewardsOnBothNetworks) {
    const struct {
        const char* name;
        std::vector<const char*> settings;
        bool secondary;
        // How many times the reward is granted: 0 for a skip, 2 when the simulation is told to
        // double it.
        size_t rewards;
        // Null in the primary rows, whose branch below does not read it.
        const char* ending;  // the secondary network's completion
    } cases[] = {
        {"primary watched", {}, false, 1, nullptr},
        {"primary skipped", {"rewarded skip"}, false, 0, nullptr},
        {"primary doubled", {"double reward"}, false, 2, nullptr},
        {"secondary watched", {}, true, 1, "completed:completed"},
        {"secondary skipped", {"rewarded skip"}, true, 0, "completed:skipped"},
        {"secondary doubled", {"double reward"}, true, 2, "completed:completed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        set({"reset"});
        set(c.settings);
        events.clear();
        if (c.secondary) {
            ASSERT_NO_FATAL_FAILURE(secondary_ad("Rewarded_Android"));
            sim.secondary().show("Rewarded_Android", secondary_notes());
            // This network has no closed callback, so the end is seen by the screen going away.
            // That relies on the show putting the screen up at once; otherwise the condition would
            // hold before the ad had begun.
            ASSERT_TRUE(run_until([&] { return !shown("Ad Screen"); }));
            // Six more frames, so that a late or repeated callback is counted too.
            seconds(0.1f);
            EXPECT_EQ(count("started"), 1u);
            // Here a completion stands for the reward, and a skip still reports one completion.
            // Rewards of 0, 1 and 2 therefore expect 1, 1 and 2 completions.
            EXPECT_EQ(count(c.ending), std::max<size_t>(c.rewards, 1));
            // The one extra event is "started", giving totals of 2, 2 and 3. Any other callback
            // would break the sum.
            EXPECT_EQ(events.size(), 1 + std::max<size_t>(c.rewards, 1));
        } else {
            auto ad = primary_ad(FullScreenFormat::rewarded);
            ASSERT_TRUE(ad);
            show_rewarded(*ad);
            ASSERT_TRUE(run_until([&] { return count("closed") > 0; }));
            seconds(0.1f);
            EXPECT_EQ(count("reward"), c.rewards);
        }
    }
}

TEST_F(AdShowTest, PrimaryShowsThatCannotGoOnTheScreenFail) {
    auto first = primary_ad(FullScreenFormat::interstitial);
    auto second = primary_ad(FullScreenFormat::interstitial);
    ASSERT_TRUE(first && second);
    first->show();
    // Refused without touching the ad already showing, which goes on to close normally.
    second->show();  // the first is on the screen
    ASSERT_TRUE(run_until([&] { return count("closed") > 0; }));
    EXPECT_EQ(count("failed:busy"), 1u);
    EXPECT_TRUE(second->can_show());  // a refused show leaves the ad usable

    // Called before the failure setting is applied, so its error comes from the ad having been
    // used and not from the forced failure.
    first->show();  // single-use
    set({"fail primary show"});
    second->show();
    seconds(0.1f);
    EXPECT_EQ(count("failed:already_shown"), 1u);
    EXPECT_EQ(count("failed:internal"), 1u);
    EXPECT_FALSE(shown("Ad Screen"));
    // The one "opened" belongs to the first show; none of the three refused shows added another.
    EXPECT_EQ(count("opened"), 1u);

    set({"fail none"});
    second->destroy();
    second->show();  // destroyed: ignored, no events
    seconds(0.1f);
    EXPECT_EQ(count("opened"), 1u);
    EXPECT_FALSE(second->can_show());
}

TEST_F(AdShowTest, SecondaryShowsNeedALoadedAdOfTheirUnit) {
    ASSERT_NO_FATAL_FAILURE(secondary_ad("Interstitial_Android"));
    sim.secondary().show("Rewarded_Android", secondary_notes());  // never loaded
    seconds(0.1f);
    EXPECT_EQ(events, std::vector<std::string>{"failed:not_ready"});
    // The failed request for another unit must not use up the ad that is loaded.
    EXPECT_EQ(sim.simulated_secondary().ready("Interstitial_Android"), 1);

    set({"fail secondary show"});
    sim.secondary().show("Interstitial_Android", secondary_notes());
    seconds(0.1f);
    EXPECT_EQ(count("failed:internal"), 1u);
    EXPECT_EQ(sim.simulated_secondary().ready("Interstitial_Android"), 1);  // still there for the next show

    set({"fail none"});
    sim.secondary().show("Interstitial_Android", secondary_notes());
    // Checked before any frame runs: a show that is accepted takes the ad out of stock
    // immediately, not when it completes.
    EXPECT_EQ(sim.simulated_secondary().ready("Interstitial_Android"), 0);
    ASSERT_TRUE(run_until([&] { return count("completed:completed") > 0; }));
}

TEST_F(AdShowTest, TheCloseControlTakesARealTapOnceItAppears) {
    set({"autoclose 0"});
    // A control of the scene beneath the ad.
    SceneObject* menu = canvas("Menu");
    SceneObject* play = widget("Play Button", menu, 500, 300, 280, 120);
    play->add_component<Image>();
    play->add_component<Button>();

    auto ad = primary_ad(FullScreenFormat::interstitial);
    ASSERT_TRUE(ad);
    ad->show();
    // 90 frames, which is before the close control becomes active but well after the ad has
    // covered the scene.
    seconds(1.5f);
    EXPECT_FALSE(tap("Ad Close Button"));
    EXPECT_EQ(last_refusal, "not active");
    EXPECT_FALSE(tap("Play Button"));
    EXPECT_EQ(last_refusal, "covered by \"Ad Screen\"");
    // The control is active by 3 s, so at most 1.5 s remain here, yet the text says 2: the
    // countdown does not round down.
    EXPECT_EQ(engine.find_by_name("Ad Countdown")->get_component<Text>()->text, "Close in 2 s");

    seconds(1.5f);
    // A click must leave the ad up, or the close control in the next line could not be tapped.
    ASSERT_TRUE(tap("Ad Click Button"));
    ASSERT_TRUE(tap("Ad Close Button"));
    EXPECT_FALSE(shown("Ad Screen"));
    EXPECT_EQ(count("closed"), 0u);  // the tap's answer comes in the frame after it
    // tap() already ran one frame, in which the screen went away. This second frame delivers the
    // callback.
    frame();
    EXPECT_EQ(events, (std::vector<std::string>{"opened", "impression", "paid", "clicked", "closed"}));
    // The same button was refused while covered, so this shows that the closed ad no longer blocks
    // input.
    EXPECT_TRUE(tap("Play Button"));

    // Left alone with autoclose off, an interstitial stays until tapped.
    auto next = primary_ad(FullScreenFormat::interstitial);
    ASSERT_TRUE(next);
    next->show();
    // 900 frames, far beyond the point where the close control appeared above.
    seconds(15);
    EXPECT_TRUE(shown("Ad Screen"));
}

TEST_F(AdShowTest, ClosingAVideoEarlyIsASkip) {
    set({"autoclose 0"});
    auto ad = primary_ad(FullScreenFormat::rewarded_interstitial);
    ASSERT_TRUE(ad);
    show_rewarded(*ad);
    seconds(2.5f);
    EXPECT_EQ(engine.find_by_name("Ad Countdown")->get_component<Text>()->text, "Reward in 3 s");
    EXPECT_EQ(engine.find_by_name("Ad Close Label")->get_component<Text>()->text, "Skip");
    ASSERT_TRUE(tap("Ad Close Button"));
    // Runs past the end the video would have had, so a reward still pending after the skip would
    // show up in the counts.
    seconds(6);
    EXPECT_EQ(count("closed"), 1u);
    EXPECT_EQ(count("reward"), 0u);

    ASSERT_NO_FATAL_FAILURE(secondary_ad("Rewarded_Android"));
    sim.secondary().show("Rewarded_Android", secondary_notes());
    seconds(1);
    ASSERT_TRUE(tap("Ad Close Button"));
    frame();
    // The second network has no separate closed event for a skip; the completion itself carries
    // it.
    EXPECT_EQ(count("completed:skipped"), 1u);
}

TEST_F(AdShowTest, AnAdOnTheScreenAndItsRewardOutliveASceneChange) {
    auto ad = primary_ad(FullScreenFormat::rewarded);
    ASSERT_TRUE(ad);
    show_rewarded(*ad);
    seconds(2);
    change_scene();
    // Proves that the new scene was really built; without it the checks below could pass with no
    // scene change at all.
    ASSERT_TRUE(engine.find_by_name("Level Ground"));
    EXPECT_TRUE(shown("Ad Screen"));
    ASSERT_TRUE(run_until([&] { return count("closed") > 0; }));
    EXPECT_EQ(count("reward"), 1u);
}

TEST_F(AdShowTest, AnAdWhoseScreenIsDestroyedEndsAndTheNextOneGetsANewScreen) {
    ASSERT_NO_FATAL_FAILURE(secondary_ad("Rewarded_Android"));
    sim.secondary().show("Rewarded_Android", secondary_notes());
    seconds(1);
    // Takes the ad's own screen objects along with the scene, in the middle of the video.
    engine.destroy_all_objects();
    seconds(0.1f);
    // Neither watched nor skipped, but the game still gets exactly one ending, so it is not left
    // waiting.
    EXPECT_EQ(count("completed:unknown"), 1u);

    auto ad = primary_ad(FullScreenFormat::interstitial);
    ASSERT_TRUE(ad);
    ad->show();
    // The lost screen must not leave the presenter busy: this show has to be accepted and build
    // its screen afresh.
    EXPECT_TRUE(shown("Ad Screen"));
    ASSERT_TRUE(run_until([&] { return count("closed") > 0; }));
}

}  // namespace
}  // namespace engine::test
