// Loads on both simulated networks: latency, fill and no fill, offline, failures, and how the answer
// reaches the game (the next frame, from another thread, after a scene change).
#include <thread>

#include "engine/core/Random.h"
#include "tests/engine/ads/AdTestSupport.h"

namespace engine::test {
namespace {

// Asks the two simulated networks for ads and records whether each answer was filled, why not, and
// in which frame and on which thread it came. The fixture's `load` hides the networks' different
// callback shapes behind one `Answer`, and `answer_frame` works out the exact frame to compare it
// with. The remaining tests cover initialisation, posted calls, seeded fill rates, answers from
// another thread and answers held until a scene change. Settings must be in place before a request
// is made.
enum class Unit { primary_interstitial, primary_rewarded, secondary_interstitial, secondary_rewarded };

// `code` means something only when `got` is true and `filled` is false; a filled answer leaves it
// at its initial value. The callbacks write through a reference, so an `Answer` must outlive its
// request.
struct Answer {
    bool got = false;
    bool filled = false;
    AdFailureCode code = AdFailureCode::internal;
    uint64_t frame = 0;
    std::thread::id thread;
};

class AdLoadTest : public AdTest {
  protected:
    // Asks for one ad of `unit`; the answer lands in `a`.
    void load(Unit unit, Answer& a, std::string_view name = "test-unit") {
        // Shared by both networks' callbacks. `f` is null when there is no failure to report.
        auto record = [this, &a](bool filled, const AdFailure* f) {
            a.got = true;
            a.filled = filled;
            if (f) a.code = f->code;
            a.frame = frame_now();
            a.thread = std::this_thread::get_id();
        };
        // The primary network is told the format and takes `name` as its unit. The secondary is
        // told only a unit name, which decides the format, so `name` plays no part there.
        if (unit == Unit::primary_interstitial || unit == Unit::primary_rewarded) {
            const auto format =
                unit == Unit::primary_rewarded ? FullScreenFormat::rewarded : FullScreenFormat::interstitial;
            sim.primary().load(format, name, AdQuery{{"keyword"}},
                               [record](std::shared_ptr<PrimaryFullScreenAd> ad, const AdFailure* f) {
                                   // One callback serves both outcomes here, and a null ad means
                                   // the load failed. The secondary network below has a callback
                                   // for each.
                                   record(ad != nullptr, f);
                               });
            return;
        }
        const std::string unit_name =
            unit == Unit::secondary_rewarded ? "Rewarded_Android" : "Interstitial_Android";
        sim.secondary().load(unit_name,
                             {[record](std::string_view) { record(true, nullptr); },
                              [record](std::string_view, const AdFailure& f) { record(false, &f); }});
    }
    // The frame an answer to a request made now arrives in, when it waits `latency` seconds: the frame
    // after the one in which the latency runs out.
    uint64_t answer_frame(float latency) const {
        // With a k_dt of 1/60, for example, 0.5 seconds is 30 frames and the answer is due 31
        // frames from now. Taking off 1e-3 keeps a quotient such as 30.00001 from rounding up to
        // 31. A latency of 0 still counts as one frame, so its answer is due 2 frames from now.
        const int frames = std::max(1, static_cast<int>(std::ceil(latency / k_dt - 1e-3)));
        return frame_now() + static_cast<uint64_t>(frames) + 1;
    }
};

TEST_F(AdLoadTest, LatencyFillAndFailuresOnBothNetworks) {
    const struct {
        const char* name;
        std::vector<const char*> settings;
        Unit unit;
        bool filled;
        // Compared only for unfilled rows; the filled ones leave it empty.
        AdFailureCode code;
        float latency;
    } cases[] = {
        {"primary default", {}, Unit::primary_interstitial, true, {}, 0.5f},
        {"secondary default", {}, Unit::secondary_rewarded, true, {}, 0.5f},
        {"slow primary", {"latency 1.5"}, Unit::primary_rewarded, true, {}, 1.5f},
        {"slow secondary only", {"latency secondary 2"}, Unit::secondary_interstitial, true, {}, 2},
        {"instant", {"latency 0"}, Unit::primary_interstitial, true, {}, 0},
        {"no fill", {"fill 0"}, Unit::primary_interstitial, false, AdFailureCode::no_fill, 0.5f},
        {"no fill on the other network", {"fill primary 0"}, Unit::secondary_interstitial, true, {}, 0.5f},
        {"offline", {"online 0"}, Unit::secondary_rewarded, false, AdFailureCode::no_connection, 0.5f},
        {"load failure", {"fail load"}, Unit::primary_rewarded, false, AdFailureCode::internal, 0.5f},
        {"no rewarded video",
         {"rewarded nofill"},
         Unit::primary_rewarded,
         false,
         AdFailureCode::no_fill,
         0.5f},
        {"no rewarded video, secondary",
         {"rewarded nofill"},
         Unit::secondary_rewarded,
         false,
         AdFailureCode::no_fill,
         0.5f},
        {"interstitials fill without rewarded videos",
         {"rewarded nofill"},
         Unit::primary_interstitial,
         true,
         {},
         0.5f},
    };
    // Done once, ahead of the loop: "reset" restores the settings but leaves the network
    // initialised, as the later secondary rows need.
    initialise_secondary();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        set({"reset"});
        set(c.settings);
        Answer a;
        // Taken in the same frame as the request, because it counts from the current frame.
        const uint64_t expected = answer_frame(c.latency);
        load(c.unit, a);
        ASSERT_TRUE(run_until([&] { return a.got; }));
        // An exact match, so an answer that comes too early fails as well as a late one.
        EXPECT_EQ(a.frame, expected);
        EXPECT_EQ(a.filled, c.filled);
        if (!c.filled) {
            EXPECT_EQ(a.code, c.code);
        }
    }
}

TEST_F(AdLoadTest, EmptyIdentifiersAndAnUninitialisedNetworkFail) {
    Answer empty_unit, before_init;
    load(Unit::primary_interstitial, empty_unit, "");
    // The secondary network is deliberately not initialised yet.
    load(Unit::secondary_interstitial, before_init);
    bool init_failed = false;
    // An empty game id must be refused with `invalid_request`. There is no success callback, as
    // success is not expected.
    sim.secondary().initialise("", true, {nullptr, [&](const AdFailure& f) {
                                              init_failed = f.code == AdFailureCode::invalid_request;
                                          }});
    ASSERT_TRUE(run_until([&] { return empty_unit.got && before_init.got && init_failed; }));
    EXPECT_EQ(empty_unit.code, AdFailureCode::invalid_request);
    EXPECT_EQ(before_init.code, AdFailureCode::not_initialised);
    EXPECT_FALSE(sim.secondary().initialised());
    initialise_secondary();  // a failed initialisation may be tried again
    EXPECT_EQ(sim.simulated_secondary().game_id(), "test-game");
}

TEST_F(AdLoadTest, InitialisationInspectorVisibilityAndPostsAnswerInLaterFrames) {
    std::vector<std::string> ready;
    sim.primary().initialise(
        [&](const PrimaryInitReport& r) { ready.push_back(r.ready ? "ready" : "not ready"); });
    set({"online 0"});
    // The network went offline between the two requests and before either was answered. The first
    // must still report ready and the second not.
    sim.primary().initialise(
        [&](const PrimaryInitReport& r) { ready.push_back(r.ready ? "ready" : "not ready"); });
    bool inspector_failed = false;
    sim.primary().open_ad_inspector(
        [&](const AdFailure* e) { inspector_failed = e && e->code == AdFailureCode::no_connection; });
    std::vector<AppVisibility> heard;
    sim.primary().set_visibility_handler([&](AppVisibility v) { heard.push_back(v); });
    sim.app_visibility_changed(AppVisibility::background);
    int posted = 0;
    sim.primary().post_to_main_thread([&] { ++posted; });
    // Neither the handler nor the post may run inside the call that caused it.
    EXPECT_TRUE(heard.empty());
    EXPECT_EQ(posted, 0);
    frame();
    EXPECT_EQ(posted, 1);  // a post runs at the start of the next frame
    frame();
    EXPECT_EQ(heard, std::vector<AppVisibility>{AppVisibility::background});
    EXPECT_TRUE(ready.empty());
    ASSERT_TRUE(run_until([&] { return ready.size() == 2 && inspector_failed; }));
    EXPECT_EQ(ready, (std::vector<std::string>{"ready", "not ready"}));
    EXPECT_TRUE(sim.simulated_primary().initialised());
}

TEST_F(AdLoadTest, AFillRateDrawsFromTheSeededRandomNumbers) {
    set({"fill 0.5", "latency 0"});
    // `filled` is written by the callbacks through a reference, so the 200 answers must be in
    // before this returns. Latency 0 and the 0.1 seconds below see to that, and the size check on
    // the first pattern confirms it.
    auto pattern = [&](uint64_t seed) {
        random::seed(seed);
        std::string filled;
        for (int i = 0; i < 200; ++i)
            sim.primary().load(
                FullScreenFormat::interstitial, "unit", {},
                [&](std::shared_ptr<PrimaryFullScreenAd> ad, const AdFailure*) { filled += ad ? '1' : '0'; });
        seconds(0.1f);
        return filled;
    };
    const std::string first = pattern(7);
    ASSERT_EQ(first.size(), 200u);
    EXPECT_EQ(pattern(7), first);
    EXPECT_NE(pattern(8), first);
    // At a rate of 0.5 about 100 of the 200 loads fill, with a standard deviation of about 7. The
    // bounds lie 30 away on each side, over four deviations.
    const auto fills = std::count(first.begin(), first.end(), '1');
    EXPECT_GT(fills, 70);
    EXPECT_LT(fills, 130);
}

TEST_F(AdLoadTest, ThreadCallbacksArriveOnTheMainThreadInTheSameFrame) {
    set({"thread callbacks"});
    Answer a;
    // The same frame as for a plain load: the detour over another thread must not cost an extra
    // one.
    const uint64_t expected = answer_frame(0.5f);
    load(Unit::primary_interstitial, a);
    ASSERT_TRUE(run_until([&] { return a.got; }));
    EXPECT_EQ(a.frame, expected);
    EXPECT_EQ(a.thread, std::this_thread::get_id());
    // Shows that the answer did come by way of another thread, without which the thread check
    // above would prove little.
    EXPECT_EQ(sim.dispatcher().posts_from_other_threads(), 1u);
}

TEST_F(AdLoadTest, ALateCallbackWaitsForTheNextSceneChange) {
    set({"late callback"});
    Answer a;
    load(Unit::primary_interstitial, a);
    // Six times the default latency, so the answer is being held back and is not just slow.
    seconds(3);
    EXPECT_FALSE(a.got);
    EXPECT_EQ(sim.answers_waiting(), 1u);
    change_scene();
    ASSERT_EQ(engine.scenes().active_name(), "Level");
    // Counted from the frame in which the change is complete.
    const uint64_t changed = frame_now();
    ASSERT_TRUE(run_until([&] { return a.got; }, 1));
    // Loaded at the end of one frame, noticed in the next, delivered in the one after.
    EXPECT_EQ(a.frame, changed + 2);
    EXPECT_TRUE(a.filled);
}

}  // namespace
}  // namespace engine::test
