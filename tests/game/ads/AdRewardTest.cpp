// Rewards from both networks: what the menu and each level reward kind grant, that a grant is one store
// transaction, and the rewards that must not be paid (skipped, failed, another unit, reported twice), or
// paid only to the store (the level that asked has gone).
#include <thread>

#include "engine/render/Light.h"
#include "game/level/CommonScript.h"
#include "tests/game/ads/AdGameTest.h"

namespace ad_test {
namespace {

// A store that notes every write and the thread it came from.
class RecordingStore final : public engine::ProgressStore {
  public:
    struct Write {
        bool batch;
        std::vector<std::string> keys;
        std::thread::id thread;
    };
    int32_t read(std::string_view key) override { return values.read(key); }
    void write(std::string_view key, int32_t value) override {
        writes.push_back({false, {std::string(key)}, std::this_thread::get_id()});
        values.write(key, value);
    }
    std::map<std::string, int32_t> all() override { return values.all(); }
    engine::MemoryStore values;
    std::vector<Write> writes;

    using engine::ProgressStore::write_all;
    bool write_all(std::span<const engine::StoreEntry> entries) override {
        Write w{true, {}, std::this_thread::get_id()};
        for (const engine::StoreEntry& e : entries)
            w.keys.emplace_back(e.key);
        writes.push_back(std::move(w));
        return values.write_all(entries);
    }
};

class AdRewardTest : public AdGameTest {
  protected:
    AdRewardTest() {
        engine.set_store(&recorded);
        recorded.write(keys::Torches, 4);
        recorded.write(keys::Coins, 100);
    }
    int32_t stored(const char* key) { return recorded.read(key); }
    // Asks for a rewarded ad as the level's reward buttons do, and lets it play out.
    void watch_in_level(int kind) {
        level()->WatchVideoToGetHint(kind);
        play_out();
    }
    // A rewarded ad asked for from one of the two rewarded entry points, and the frames until it has come
    // and gone (or, with `shows` false, until it would have).
    void watch(bool secondary_first, bool shows = true) {
        if (secondary_first) {
            ads()->ShowRewardedAd_VexaAdPriority();
        } else {
            ads()->ShowRewardedAd();
        }
        play_out(shows);
    }
    void play_out(bool shows = true) {
        seconds(2.5f);
        if (shows) {
            EXPECT_TRUE(sim().presenter().busy()) << "an ad is on the screen";
        }
        ASSERT_TRUE(run_until([&] { return !sim().presenter().busy(); }));
        seconds(1);
    }
    bool active(const char* name) const { return engine.find_by_name_any(name)->active_self(); }

    RecordingStore recorded;
};

TEST_F(AdRewardTest, AMenuRewardIsFiftyCoinsFromEitherNetwork) {
    for (const bool secondary_first : {true, false}) {
        SCOPED_TRACE(secondary_first ? "secondary first" : "primary first");
        fresh_run();
        recorded.values.write(keys::Coins, 100);
        recorded.values.write(keys::RewardOnCoins, 0);
        recorded.values.write(keys::Reward, 0);
        open(menu_entry());
        watch(secondary_first);
        EXPECT_EQ(stored(keys::Coins), 150);
        EXPECT_EQ(stored(keys::RewardOnCoins), 1);
        EXPECT_EQ(stored(keys::Reward), 1) << "rewardValue of the template";
        EXPECT_TRUE(shown("Reward Given Overlay"));
    }
}

// Each reward kind through the level's own button path, then its message goes three seconds later.
TEST_F(AdRewardTest, ALevelRewardGrantsWhatTheButtonAskedFor) {
    const struct Case {
        int kind;
        const char* counter;  // the kind's own counter; null: none
        int coins;
        const char* message;  // the message switched on; null: none
    } cases[] = {
        {1, keys::RewardOnCoins, 150, "Coins Message"},
        {2, keys::RewardOnObjectiveHint, 100, "Hint Message"},
        {3, keys::RewardOnToGetOneMoreAttempt, 100, "Attempt Message"},
        {4, keys::RewardOnToGetTorchHealth, 100, nullptr},
        {0, nullptr, 100, nullptr},
        {5, nullptr, 100, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("kind " + std::to_string(c.kind));
        fresh_run();
        recorded.values = {};
        recorded.values.write(keys::Torches, 4);
        recorded.values.write(keys::Coins, 100);
        open(level_entry());
        // The state each kind undoes: caught with the countdown running, the torch spent.
        LevelScript::objContr = 2;
        MyGamePlay::counDownCntroler = 1;
        MyGamePlay::countDown = 4;
        engine.find_by_name_any("Camera Collection")->set_active(false);
        watch_in_level(c.kind);

        EXPECT_EQ(stored(keys::Reward), 1);
        EXPECT_EQ(stored(keys::Coins), c.coins);
        for (const char* counter : {keys::RewardOnCoins, keys::RewardOnObjectiveHint,
                                    keys::RewardOnToGetOneMoreAttempt, keys::RewardOnToGetTorchHealth})
            EXPECT_EQ(stored(counter), c.counter && std::string(c.counter) == counter ? 1 : 0) << counter;
        for (const char* m : {"Coins Message", "Hint Message", "Attempt Message"})
            EXPECT_EQ(active(m), c.message && std::string(m) == c.message) << m;
        EXPECT_EQ(level()->Number_ads, c.kind) << "the kind stays for the next reward";

        EXPECT_EQ(active("Pointer 2") && active("Distance Panel") && !active("Hint Button"), c.kind == 2);
        EXPECT_EQ(MyGamePlay::counDownCntroler == 0 && MyGamePlay::countDown == 9, c.kind == 3);
        EXPECT_EQ(active("Camera Collection"), c.kind == 3);
        const auto* torch_bar = engine.find_by_name_any("Torch Health")->get_component<engine::Image>();
        const auto* lit = engine.find_by_name_any("Torch 7")->get_component<engine::Light>();
        const auto* dead = engine.find_by_name_any("Torch 7 Dead")->get_component<engine::Light>();
        const engine::Vec3 torch6 = engine.find_by_name_any("Torch 6")->transform().local_scale();
        const bool torch_restored = torch_bar->fill_amount() == 1 && lit->enabled() && !dead->enabled() &&
                                    std::fabs(torch6.z - 0.1285631f) < 1e-6f &&
                                    !active("Torch Health Button");
        EXPECT_EQ(torch_restored, c.kind == 4);
        if (c.kind == 3) {
            EXPECT_EQ(MyGamePlay::screenConter, 1) << "another attempt puts the level back in play";
        }

        if (!c.message) engine.find_by_name_any("Coins Message")->set_active(true);
        seconds(3.1f);
        for (const char* m : {"Coins Message", "Hint Message", "Attempt Message"})
            EXPECT_FALSE(active(m)) << m << " hidden three seconds after the grant";
    }
}

// Kill-safety: the reward counter and the kind's counters reach the store in one multi-key write, from the
// main thread even when the network answers from a thread of its own.
TEST_F(AdRewardTest, AGrantIsOneStoreTransactionWrittenOnTheMainThread) {
    for (const char* threading : {"thread callbacks 0", "thread callbacks 1"}) {
        SCOPED_TRACE(threading);
        fresh_run();
        open(level_entry());
        set({threading});
        recorded.writes.clear();
        watch_in_level(1);
        size_t batches = 0;
        for (const RecordingStore::Write& w : recorded.writes) {
            EXPECT_EQ(w.thread, std::this_thread::get_id());
            if (!w.batch) continue;
            ++batches;
            EXPECT_EQ(w.keys, (std::vector<std::string>{keys::Reward, keys::Coins, keys::RewardOnCoins}));
        }
        EXPECT_EQ(batches, 1u);
        EXPECT_EQ(recorded.writes.size(), 1u) << "no counter of the grant is written on its own";
        if (std::string(threading).back() == '1') {
            EXPECT_GT(sim().dispatcher().posts_from_other_threads(), 0u);
        }
    }
}

TEST_F(AdRewardTest, NothingIsPaidForASkippedFailedOrRepeatedReward) {
    const struct Case {
        const char* name;
        std::vector<const char*> settings;
        bool secondary_first;
        int rewards;
    } cases[] = {
        {"secondary video skipped", {"rewarded skip"}, true, 0},
        {"primary video skipped", {"rewarded skip", "fill secondary 0"}, true, 0},
        {"secondary show fails", {"fail secondary show", "fill primary 0"}, true, 0},
        {"primary show fails", {"fail primary show"}, false, 0},
        {"secondary reports twice", {"double reward"}, true, 1},
        {"primary reports twice", {"double reward"}, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh_run();
        recorded.values = {};
        set(c.settings);
        open(level_entry());
        level()->Number_ads = 1;
        watch(c.secondary_first, false);
        EXPECT_EQ(stored(keys::Reward), c.rewards);
        EXPECT_EQ(stored(keys::Coins), 50 * c.rewards);
        EXPECT_EQ(stored(keys::RewardOnCoins), c.rewards);
    }
}

TEST_F(AdRewardTest, ACompletedVideoOfAnotherUnitPaysNothing) {
    open(level_entry());
    auto* adapter = engine.find_object_of_type<VexaRewarded>();
    ASSERT_NE(adapter, nullptr);
    bool reported = false;
    adapter->show_completed("Interstitial_Android", engine::ads::ShowCompletion::completed, reported);
    adapter->show_completed("Rewarded_Android", engine::ads::ShowCompletion::unknown, reported);
    frames(1);
    EXPECT_EQ(stored(keys::Reward), 0);
    adapter->show_completed("Rewarded_Android", engine::ads::ShowCompletion::completed, reported);
    frames(1);
    EXPECT_EQ(stored(keys::Reward), 1);
}

// The reward report held back until the player has left the level: the store gets what was asked for,
// and nothing of the level that is gone (nor of the scene now on the screen) is touched.
TEST_F(AdRewardTest, ARewardLandingAfterTheLevelWentPaysTheStoreOnly) {
    for (const bool secondary_first : {true, false}) {
        for (const int kind : {1, 3}) {
            SCOPED_TRACE((secondary_first ? "secondary, kind " : "primary, kind ") + std::to_string(kind));
            fresh_run();
            recorded.values = {};
            open(level_entry());
            set({"late callback"});
            level()->Number_ads = kind;
            MyGamePlay::countDown = 4;
            watch(secondary_first);
            EXPECT_EQ(stored(keys::Reward), 0) << "held back";
            change_to(other_entry());
            frames(2);
            EXPECT_EQ(stored(keys::Reward), 1);
            EXPECT_EQ(stored(keys::Coins), kind == 1 ? 50 : 0);
            EXPECT_EQ(stored(keys::RewardOnCoins), kind == 1 ? 1 : 0);
            EXPECT_EQ(stored(keys::RewardOnToGetOneMoreAttempt), kind == 3 ? 1 : 0);
            EXPECT_EQ(MyGamePlay::countDown, 4) << "no other attempt for a level that is gone";
            EXPECT_TRUE(shown("Reward Given Overlay"));
        }
    }
}

// The rewarded interstitial's paid event shows the reward-given overlay; the grant that follows while it
// lives makes no second one.
TEST_F(AdRewardTest, ARewardedInterstitialGrantsLikeARewardedVideoWithOneOverlay) {
    set({"video 1"});
    ASSERT_TRUE(engine.load_scene_now(level_entry()));
    ads()->RewardedInt = true;
    seconds(1.5f);
    level()->Number_ads = 1;
    ads()->ShowRewardedInterstitialAd();
    seconds(2.1f);
    EXPECT_EQ(count_named("Reward Given Overlay"), 1) << "from the paid event";
    seconds(1.2f);
    EXPECT_EQ(stored(keys::Reward), 1);
    EXPECT_EQ(stored(keys::Coins), 150);
    EXPECT_EQ(count_named("Reward Given Overlay"), 1);
}

}  // namespace
}  // namespace ad_test
