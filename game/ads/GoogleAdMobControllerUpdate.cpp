// The advertising controller: start-up, the show sequences and their overlays, the two banners, the four
// full-screen formats with their events, the app-open ad on return to the foreground, and reward granting.
//
// Every client callback holds a handle to the controller, not the controller itself, so an answer that
// arrives after the controller has gone does nothing. Status messages go to PrintStatus, which shows them
// nowhere; the secondary adapters and the rectangle banner write theirs to the debug log.
#include "game/ads/GoogleAdMobControllerUpdate.h"

#include <charconv>
#include <exception>
#include <optional>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/platform/PlatformSettings.h"
#include "engine/store/ProgressStore.h"
#include "game/ads/AdClients.h"
#include "game/ads/VexaBannerAd.h"
#include "game/ads/VexaIntertisial.h"
#include "game/ads/VexaRewarded.h"
#include "game/missions/LevelScript.h"
#include "game/state/ProgressKeys.h"
#include "game/state/SceneIndices.h"

using engine::ads::AdFailure;
using engine::ads::AppVisibility;
using engine::ads::BannerAnchor;
using engine::ads::BannerSize;
using engine::ads::FullScreenFormat;
using engine::platform::RunningPlatform;

// The words of one full-screen format: its status messages, and whether its paid event shows the
// reward-given overlay.
struct AdFormatText {
    // The four tables below fill these members by position. Since all but the last have the same
    // type, inserting or swapping one shifts the sentences without a compile error, so the tables
    // must be changed in step.
    const char* requesting;
    // The failure's own message is appended directly to this text and to show_failed, which is why
    // both end in a colon and a space.
    const char* load_error;
    // Used when a load answers with neither an error nor an ad, so there is no message to append.
    const char* load_none;
    const char* loaded;
    const char* opened;
    const char* closed;
    const char* impression;
    const char* clicked;
    const char* show_failed;
    const char* paid;
    bool paid_shows_reward_given;
};

namespace {

using FormatText = AdFormatText;

// The tables have static storage, and the ad callbacks rely on it: they keep a pointer to their
// table and read it long after the request has returned.
constexpr FormatText k_interstitial_text{
    "Requesting Interstitial ad.",
    "Interstitial ad failed to load with error: ",
    "Interstitial ad failed to load.",
    "Interstitial ad loaded.",
    "Interstitial ad opening.",
    "Interstitial ad closed.",
    "Interstitial ad recorded an impression.",
    "Interstitial ad recorded a click.",
    "Interstitial ad failed to show with error: ",
    "Interstitial ad received a paid event.",
    false,
};
constexpr FormatText k_rewarded_text{
    "Requesting Rewarded ad.",
    "Rewarded ad failed to load with error: ",
    "Rewarded ad failed to load.",
    "Rewarded ad loaded.",
    "Rewarded ad opening.",
    "Rewarded ad closed.",
    "Rewarded ad recorded an impression.",
    "Rewarded ad recorded a click.",
    "Rewarded ad failed to show with error: ",
    "Rewarded ad received a paid event.",
    false,
};
// The only table whose last member is true: a paid event of this format also puts up the
// reward-given overlay.
constexpr FormatText k_rewarded_interstitial_text{
    "Requesting Rewarded Interstitial ad.",
    "Rewarded interstitial ad failed to load with error: ",
    "Rewarded interstitial ad failed to load.",
    "Rewarded interstitial ad loaded.",
    "Rewarded interstitial ad opening.",
    "Rewarded interstitial ad closed.",
    "Rewarded interstitial ad recorded an impression.",
    "Rewarded interstitial ad recorded a click.",
    "Rewarded interstitial ad failed to show with error: ",
    "Rewarded interstitial ad received a paid event.",
    true,
};
constexpr FormatText k_app_open_text{
    "Requesting App Open ad.",
    "App open ad failed to load with error: ",
    "App open ad failed to load.",
    "App Open ad loaded. Please background the app and return.",
    "App open ad opened.",
    "App open ad closed.",
    "App open ad recorded an impression.",
    "App open ad recorded a click.",
    "App open ad failed to show with error: ",
    "App open ad received a paid event.",
    false,
};

// The primary network's published test units: (Android, iPhone).
constexpr const char* k_test_banner[] = {"ca-app-pub-3940256099942544/6300978111",
                                         "ca-app-pub-3940256099942544/2934735716"};
constexpr const char* k_test_interstitial[] = {"ca-app-pub-3940256099942544/1033173712",
                                               "ca-app-pub-3940256099942544/4411468910"};
constexpr const char* k_test_rewarded[] = {"ca-app-pub-3940256099942544/5224354917",
                                           "ca-app-pub-3940256099942544/1712485313"};
constexpr const char* k_test_rewarded_interstitial[] = {"ca-app-pub-3940256099942544/5354046379",
                                                        "ca-app-pub-3940256099942544/6978759866"};
constexpr const char* k_app_open_unit = "ca-app-pub-3940256099942544/3419835294";
constexpr const char* k_request_keyword = "vexa-admob-sample";
constexpr const char* k_simulator_device = "SIMULATOR";

// name_of uses a member's value as the index here, and value_of turns a matching index back into a
// member. The entries must therefore follow the enumeration's order, or a name would be read as
// another type.
constexpr const char* k_banner_type_names[] = {"Banner", "SmartBanner", "Leaderboard", "IABBanner",
                                               "MediumRectangle"};
// Both position enumerations have these members, in this order.
constexpr const char* k_position_names[] = {"Top",     "Bottom",      "Center",     "TopRight",
                                            "TopLeft", "BottomRight", "BottomLeft", "Custom"};

// Leaderboard and IABBanner have no matching size and give nullopt, on which make_banner warns and
// makes nothing. Without a default label, the compiler can point out a member added later and not
// handled.
std::optional<BannerSize> size_of(BannerAdType type) {
    switch (type) {
        case BannerAdType::Banner:
            return BannerSize::standard;
        case BannerAdType::SmartBanner:
            return BannerSize::smart;
        case BannerAdType::MediumRectangle:
            return BannerSize::medium_rectangle;
        case BannerAdType::Leaderboard:
        case BannerAdType::IABBanner:
            break;
    }
    return std::nullopt;
}

// By member, not by number: the two enumerations' values are not the anchors' order.
template <class Position>
std::optional<BannerAnchor> anchor_of(Position p) {
    // A template because the normal and the rectangle banner have separate position types with the
    // same member names. Custom has no anchor, so it gives nullopt and make_banner refuses it.
    switch (p) {
        case Position::Top:
            return BannerAnchor::top;
        case Position::Bottom:
            return BannerAnchor::bottom;
        case Position::Center:
            return BannerAnchor::centre;
        case Position::TopRight:
            return BannerAnchor::top_right;
        case Position::TopLeft:
            return BannerAnchor::top_left;
        case Position::BottomRight:
            return BannerAnchor::bottom_right;
        case Position::BottomLeft:
            return BannerAnchor::bottom_left;
        case Position::Custom:
            break;
    }
    return std::nullopt;
}

// "{0} (currency: {1}, value: {2}" with the format's sentence, the currency and the value.
std::string paid_message(const char* sentence, const engine::ads::AdRevenue& revenue) {
    // The value is printed in millionths as it arrives, with no conversion: 12000 stays 12000 and
    // is not shown as 0.012.
    return std::string(sentence) + " (currency: " + revenue.currency_code +
           ", value: " + std::to_string(revenue.value_micros);
}

// A double as its shortest exact text: 10 as "10", 2.5 as "2.5".
std::string amount_text(double amount) {
    // The shortest exact text of a double takes at most 24 characters, so 32 are enough. to_chars
    // writes no terminating zero, which is why the string is built from the two ends.
    char buffer[32];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, amount);
    return ec == std::errc() ? std::string(buffer, end) : std::string("?");
}

// The controller behind a handle, if the handle still names one: a handle kept from an earlier engine
// (tests run several in one process) may name anything in this one.
GoogleAdMobControllerUpdate* live(const engine::Ref<GoogleAdMobControllerUpdate>& ref) {
    // A cast of null is null, so a target that has gone and one of another type give the same
    // answer, and callers need only one test.
    return dynamic_cast<GoogleAdMobControllerUpdate*>(ref.ComponentRef::get());
}

template <class E, size_t N>
const char* name_of(E value, const char* const (&names)[N]) {
    // A negative value becomes a huge size_t and fails the same bounds test as one that is too
    // large, so both read as "?".
    const auto i = static_cast<size_t>(value);
    return i < N ? names[i] : "?";
}

template <class E, size_t N>
bool value_of(const std::string& name, const char* const (&names)[N], E& out) {
    // The match is exact, upper and lower case included. On failure out is left alone, which lets
    // the setters report the value that stays in force.
    for (size_t i = 0; i < N; ++i)
        if (name == names[i]) {
            out = static_cast<E>(i);
            return true;
        }
    return false;
}

}  // namespace

// ---- the single controller -----------------------------------------------------------------------------

GoogleAdMobControllerUpdate* GoogleAdMobControllerUpdate::Instance() {
    // The kept controller answers first, and the loaded objects are searched only when the handle
    // no longer leads to one. A controller found that way is adopted, so Instance also works
    // before that controller's awake has run.
    if (GoogleAdMobControllerUpdate* kept = live(_instance)) return kept;
    auto* found = engine::find_object_of_type<GoogleAdMobControllerUpdate>();
    if (!found) {
        // A function static, so the warning is limited across the whole process and not per scene
        // or per caller.
        static engine::WarnOnce no_controller;
        if (no_controller.first())
            engine::log::warning(
                "GoogleAdMobControllerUpdate: no controller among the loaded objects; ad requests are "
                "skipped (the run's first scene should hold one)");
        return nullptr;
    }
    // Adoption does the same two things as awake: it records the controller and keeps its object
    // across scene loads. Without the second, the next load would take the controller away with
    // its scene.
    _instance = found;
    engine::world().keep_across_loads(&found->object());
    return found;
}

bool GoogleAdMobControllerUpdate::is_spare_copy(const engine::SceneObject& object) {
    // An object without a controller is no spare copy, and the && then skips Instance, so asking
    // about such an object neither adopts a controller nor warns.
    const auto* here = object.get_component<GoogleAdMobControllerUpdate>();
    return here && Instance() != here;
}

void GoogleAdMobControllerUpdate::awake() {
    GoogleAdMobControllerUpdate* first = live(_instance);
    // The first controller wins. A copy that arrives with a later scene destroys its whole object
    // and returns before it touches _instance or parses its events.
    if (first && first != this) {
        engine::destroy(&object());
        return;
    }
    _instance = this;
    engine::world().keep_across_loads(&object());
    // Each event is a pair of fields, the calls and their targets, parsed together for the fire
    // calls further down. Both must have been filled from the scene data before awake; a later
    // change to them is not parsed again.
    loaded_event_.parse(*this, "OnAdLoadedEvent", OnAdLoadedEvent, OnAdLoadedEventTargets);
    failed_to_load_event_.parse(*this, "OnAdFailedToLoadEvent", OnAdFailedToLoadEvent,
                                OnAdFailedToLoadEventTargets);
    opening_event_.parse(*this, "OnAdOpeningEvent", OnAdOpeningEvent, OnAdOpeningEventTargets);
    failed_to_show_event_.parse(*this, "OnAdFailedToShowEvent", OnAdFailedToShowEvent,
                                OnAdFailedToShowEventTargets);
    earned_reward_event_.parse(*this, "OnUserEarnedRewardEvent", OnUserEarnedRewardEvent,
                               OnUserEarnedRewardEventTargets);
    closed_event_.parse(*this, "OnAdClosedEvent", OnAdClosedEvent, OnAdClosedEventTargets);
}

engine::ads::AdNetworks* GoogleAdMobControllerUpdate::networks() {
    return ad_clients::networks(warned_no_networks_, "GoogleAdMobControllerUpdate");
}

engine::ads::PrimaryAdClient* GoogleAdMobControllerUpdate::primary() {
    engine::ads::AdNetworks* n = networks();
    // Null in a run without ad networks. Every caller tests for it, which lets the rest of the
    // controller run with its ad requests skipped.
    return n ? &n->primary() : nullptr;
}

bool GoogleAdMobControllerUpdate::online() const {
    return engine::platform::internet_reachable();
}

void GoogleAdMobControllerUpdate::start() {
    // A copy from a later scene starts in the frame before it goes.
    if (Instance() != this) return;
    engine::ads::PrimaryAdClient* p = primary();
    if (!p) return;
    // Both settings are made before the network is initialised and before the first ad is
    // requested, so they already hold for those first requests.
    p->set_ios_pause_during_ads(true);
    p->set_audience({engine::ads::ChildDirected::unspecified, {k_simulator_device}});
    const engine::Ref<GoogleAdMobControllerUpdate> self(this);
    p->initialise([self](const engine::ads::PrimaryInitReport& report) {
        if (auto* s = self.get()) s->HandleInitCompleteAction(report);
    });
    // The requests do not wait for the initialisation report, which only writes a log line. After
    // this block the normal banner has been asked to show, while the rectangle is hidden until
    // ShowBannerRec.
    RequestBannerAd();
    HideBanner();
    ShowBanner();
    RequestBannerAdRectangle();
    if (bannerViewRec) bannerViewRec->hide();
    RequestAndLoadInterstitialAd();
    RequestAndLoadRewardedAd();
    // The other formats here are requested in every run; this one only when the scene data
    // switches it on.
    if (RewardedInt) RequestAndLoadRewardedInterstitialAd();
    // Registered last, once the requests are out. No app-open ad is requested in start, so a
    // return to the foreground shows one only after RequestAndLoadAppOpenAd has brought it.
    p->set_visibility_handler([self](AppVisibility state) {
        if (auto* s = self.get()) s->OnAppStateChanged(state);
    });
}

void GoogleAdMobControllerUpdate::PrintStatus(std::string_view) {
    if (engine::ads::PrimaryAdClient* p = primary()) p->post_to_main_thread([] {});
}

engine::ads::AdQuery GoogleAdMobControllerUpdate::CreateAdRequest() const {
    return {{k_request_keyword}};
}

void GoogleAdMobControllerUpdate::HandleInitCompleteAction(const engine::ads::PrimaryInitReport&) {
    engine::log::info("Initialization complete.");
    if (engine::ads::PrimaryAdClient* p = primary())
        p->post_to_main_thread([] { engine::log::info("Initialization complete."); });
}

std::string GoogleAdMobControllerUpdate::ad_unit(const std::string& android, const std::string& ios,
                                                 const char* test_android, const char* test_ios) const {
    // Test swaps the configured unit for the test unit of the same platform: on an iPhone with
    // Test set the result is test_ios, without it ios. In the editor and on other platforms the
    // unit is empty whatever Test says.
    switch (engine::platform::running_platform()) {
        case RunningPlatform::android:
            return Test ? test_android : android;
        case RunningPlatform::iphone:
            return Test ? test_ios : ios;
        case RunningPlatform::windows_editor:
        case RunningPlatform::other:
            break;
    }
    return {};
}

// ---- show sequences ------------------------------------------------------------------------------------

template <class F>
void GoogleAdMobControllerUpdate::guarded(const char* name, F&& f) {
    // Turns an exception into a log line so that a failed ad request does not disturb the control
    // that made it. It covers only what f does before it returns; code that a started routine runs
    // when it is resumed later is outside this try.
    try {
        f();
    } catch (const std::exception& e) {
        engine::log::error("GoogleAdMobControllerUpdate.%s: %s; the request is dropped", name, e.what());
    }
}

void GoogleAdMobControllerUpdate::show_overlay(const engine::TemplateRef& tmpl, engine::ObjectRef& slot,
                                               const char* what) {
    // While the slot holds an overlay no second one is made, so repeated taps do not stack loading
    // screens. Each kind of overlay has its own slot, so different kinds can be up together.
    if (slot) return;
    if (!tmpl) {
        engine::log::warning("GoogleAdMobControllerUpdate: %s is not set; its overlay is skipped", what);
        return;
    }
    slot = engine::instantiate(tmpl, {0, 0, 0});
}

RewardAsk GoogleAdMobControllerUpdate::ask_here() {
    RewardAsk ask;
    // The menu is recognised by its build index before any level is looked for, so a LevelScript
    // present there would not count.
    if (engine::scenes().active_build_index() == scenes_list::Menu) {
        ask.from = RewardAsk::From::menu;
    } else if (LevelScript* level = engine::find_object_of_type<LevelScript>()) {
        ask.from = RewardAsk::From::level;
        ask.level = level;
        // The kind is copied next to the handle because the level may be gone when the reward
        // arrives; grant can then still write the right counters.
        ask.kind = level->Number_ads;
    } else {
        ask.from = RewardAsk::From::other;
    }
    return ask;
}

template <class MakeRoutine>
void GoogleAdMobControllerUpdate::begin_show(const char* name, bool rewarded,
                                             const engine::TemplateRef& overlay, engine::ObjectRef& slot,
                                             const char* overlay_name, MakeRoutine&& make_routine) {
    // The order matters: the connection is tested first, then the overlay covers the screen, then
    // the routine starts its wait. make_routine is a callable and not a finished routine, so
    // offline neither the routine nor the ask inside it is created.
    guarded(name, [&] {
        if (!online()) {
            // Only a rewarded request, which the player asked for, says why nothing comes.
            if (rewarded) show_overlay(nointernetconnect, obnointernet, "nointernetconnect");
            return;
        }
        show_overlay(overlay, slot, overlay_name);
        start_routine(make_routine());
    });
}

void GoogleAdMobControllerUpdate::ShowInterstitialAd() {
    // The false means that an offline request ends silently, since this ad was not the player's
    // wish.
    begin_show("ShowInterstitialAd", false, AdloadingScreen, ob, "AdloadingScreen",
               [this] { return Int_admobepriority(); });
}

void GoogleAdMobControllerUpdate::ShowInterstitialAd_VexaAdPriority() {
    begin_show("ShowInterstitialAd_VexaAdPriority", false, AdloadingScreen, ob, "AdloadingScreen",
               [this] { return Int_vexapriority(); });
}

void GoogleAdMobControllerUpdate::ShowRewardedAd() {
    // ask_here runs now, at the request, and not after the wait. The reward therefore goes to the
    // scene that asked, even if another one is active when the ad ends.
    begin_show("ShowRewardedAd", true, AdloadingScreen, ob, "AdloadingScreen",
               [this] { return reward_admobpriority(ask_here()); });
}

void GoogleAdMobControllerUpdate::ShowRewardedAd_VexaAdPriority() {
    begin_show("ShowRewardedAd_VexaAdPriority", true, AdloadingScreen, ob, "AdloadingScreen",
               [this] { return reward_vexapriority(ask_here()); });
}

void GoogleAdMobControllerUpdate::ShowRewardedInterstitialAd() {
    // Uses its own overlay and slot, and passes false, so being offline shows no message here,
    // unlike the two plain rewarded requests.
    begin_show("ShowRewardedInterstitialAd", false, reward_intob, obreward_int, "reward_intob",
               [this] { return rewarded_Int(ask_here()); });
}

engine::Routine GoogleAdMobControllerUpdate::Int_admobepriority() {
    co_await engine::wait(delay_in_ADs);
    // The primary network is tried first and the secondary one only if it has nothing to show.
    // Whether an ad is ready is tested after the wait, so one that arrives during the delay still
    // counts. If neither network has an ad, nothing is shown.
    if (interstitialAd && interstitialAd->can_show()) {
        interstitialAd->show();
    } else {
        show_secondary_interstitial();
    }
}

engine::Routine GoogleAdMobControllerUpdate::Int_vexapriority() {
    co_await engine::wait(delay_in_ADs);
    // The same choice as in Int_admobepriority with the networks in reverse order; true means the
    // secondary adapter was told to show.
    if (show_secondary_interstitial()) co_return;
    if (interstitialAd && interstitialAd->can_show()) interstitialAd->show();
}

// The ask is taken by value so that the routine keeps its own copy. The caller passes a temporary,
// and a reference to it would dangle once the routine is suspended in the wait.
engine::Routine GoogleAdMobControllerUpdate::reward_admobpriority(RewardAsk ask) {
    co_await engine::wait(delay_in_ADs);
    // Three outcomes in order: the primary ad, the secondary ad, or the overlay saying that no
    // video is loaded. The last one exists because the player asked for this ad and waits for an
    // answer.
    if (usable(rewardedAd)) {
        show_primary_rewarded(*rewardedAd, ask, false);
    } else if (!show_secondary_rewarded(ask)) {
        show_overlay(novideoload, obnovideo, "novideoload");
    }
}

engine::Routine GoogleAdMobControllerUpdate::reward_vexapriority(RewardAsk ask) {
    co_await engine::wait(delay_in_ADs);
    if (show_secondary_rewarded(ask)) co_return;
    if (usable(rewardedAd)) {
        show_primary_rewarded(*rewardedAd, ask, false);
    } else {
        show_overlay(novideoload, obnovideo, "novideoload");
    }
}

engine::Routine GoogleAdMobControllerUpdate::rewarded_Int(RewardAsk ask) {
    co_await engine::wait(delay_in_ADs);
    // With no rewarded interstitial ready, a plain interstitial of the secondary network takes its
    // place. That path does not record the ask, and no overlay appears if it has no ad either.
    if (usable(rewardedInterstitialAd)) {
        show_primary_rewarded(*rewardedInterstitialAd, ask, true);
    } else {
        show_secondary_interstitial();
    }
}

bool GoogleAdMobControllerUpdate::usable(const FullScreenAd& ad) {
    // The handle is empty until a first load succeeds, so it is tested before the ad itself is
    // asked.
    return ad && ad->can_show();
}

// The secondary network counts as a choice only with an ad loaded: a show of an empty unit fails with a
// log line alone, which would leave the player with a loading overlay that vanishes into nothing.
bool GoogleAdMobControllerUpdate::show_secondary_interstitial() {
    auto* adapter = engine::find_object_of_type<VexaIntertisial>();
    if (!adapter || !adapter->has_ad()) return false;
    adapter->ShowAd();
    return true;
}

bool GoogleAdMobControllerUpdate::show_secondary_rewarded(const RewardAsk& ask) {
    auto* adapter = engine::find_object_of_type<VexaRewarded>();
    if (!adapter || !adapter->has_ad()) return false;
    // GivenRewardVexa takes no parameters, so the ask waits in this member until the adapter
    // reports the reward. It is set before ShowAd so that it is in place however soon the report
    // comes.
    secondary_ask_ = ask;
    adapter->ShowAd();
    return true;
}

void GoogleAdMobControllerUpdate::show_primary_rewarded(engine::ads::PrimaryFullScreenAd& ad, RewardAsk ask,
                                                        bool interstitial) {
    const engine::Ref<GoogleAdMobControllerUpdate> self(this);
    // One reward per show, however often the network reports it.
    auto rewarded = std::make_shared<bool>(false);
    // The flag is shared because the callback may be copied, and a flag held by value would then
    // exist once per copy. Each call of show_primary_rewarded makes a new flag, so a later show
    // can be rewarded again.
    ad.show([self, ask, rewarded, interstitial](const engine::ads::EarnedReward& reward) {
        GoogleAdMobControllerUpdate* s = self.get();
        if (!s) return;
        if (*rewarded) {
            engine::log::warning(
                "GoogleAdMobControllerUpdate: the network reported the same ad's reward again; no second "
                "reward");
            return;
        }
        *rewarded = true;
        // The network's amount appears only in the message. What the player gets comes from
        // rewardValue and the counters in grant, so reported amounts of 1 and 10 are worth the
        // same.
        const std::string amount = amount_text(reward.amount);
        if (interstitial) {
            s->PrintStatus("Rewarded interstitial granded a reward: " + amount);
        } else {
            engine::log::info("Rewarded ad granted a reward: %s", amount.c_str());
        }
        s->grant(ask);
    });
}

// ---- rewards ---------------------------------------------------------------------------------------------

void GoogleAdMobControllerUpdate::GivenRewardVexa() {
    // The ask is copied out and the member cleared before grant runs, so a later reward cannot be
    // credited to this one's level.
    const RewardAsk ask = secondary_ask_;
    secondary_ask_ = {};
    grant(ask);
}

void GoogleAdMobControllerUpdate::GivenRewardAdmobe() {
    grant({});
}

void GoogleAdMobControllerUpdate::grant(RewardAsk ask) {
    // An ask of unknown origin is settled by where the player is now. ask_here returns menu, level
    // or other, so the unknown case in the switch below is there only to cover every member.
    if (ask.from == RewardAsk::From::unknown) ask = ask_here();
    keys::Increments add;
    // Everything is collected in add and committed once at the end, so the reward counter and the
    // counters of its place go to the store together. In the menu that is rewardValue on Reward,
    // 50 on Coins and 1 on RewardOnCoins.
    add.add(keys::Reward, rewardValue);
    switch (ask.from) {
        case RewardAsk::From::menu:
            add.add(keys::Coins, 50);
            add.add(keys::RewardOnCoins, 1);
            break;
        case RewardAsk::From::level:
            // A level still loaded handles the reward itself and puts its counters into add. If it
            // has gone, the static function adds counters by the kind saved with the ask, so the
            // player does not lose the reward by leaving.
            if (LevelScript* level = ask.level.get()) {
                level->Reward_on_complete(add);
            } else {
                LevelScript::reward_counters(ask.kind, add);
                engine::log::info(
                    "GoogleAdMobControllerUpdate: the level that asked for this reward is gone; its counters "
                    "are written, nothing on the screen changes");
            }
            break;
        case RewardAsk::From::other:
            engine::log::warning(
                "GoogleAdMobControllerUpdate: a reward in \"%s\", neither the menu nor a level with a "
                "LevelScript; only \"Reward\" is counted",
                engine::scenes().active_name().c_str());
            break;
        case RewardAsk::From::unknown:
            break;
    }
    // Committed before the overlay goes up, so the player is told of the reward only after the
    // counters were handed to the store.
    add.commit(engine::store());
    show_overlay(rewardgivenob, obrewardgiven, "rewardgivenob");
}

// ---- banners ---------------------------------------------------------------------------------------------

GoogleAdMobControllerUpdate::BannerView GoogleAdMobControllerUpdate::make_banner(bool rectangle) {
    engine::ads::PrimaryAdClient* p = primary();
    if (!p) return nullptr;
    // Both banners use the same unit; only size and position tell them apart.
    const std::string unit = ad_unit(Andriod_Banner_ID, IOS_Banner_ID, k_test_banner[0], k_test_banner[1]);
    // The rectangle ignores BannerType, so a type without a size can stop only the normal banner.
    const std::optional<BannerSize> size = rectangle ? BannerSize::medium_rectangle : size_of(BannerType);
    const std::optional<BannerAnchor> anchor =
        rectangle ? anchor_of(BannerPositionRec) : anchor_of(BannerPosition);
    if (!size) {
        engine::log::warning(
            "GoogleAdMobControllerUpdate: BannerType %s has no banner size; no banner is made",
            name_of(BannerType, k_banner_type_names));
        return nullptr;
    }
    if (!anchor) {
        engine::log::warning(
            "GoogleAdMobControllerUpdate: %s Custom has no screen position; no banner is made",
            rectangle ? "BannerPositionRec" : "BannerPosition");
        return nullptr;
    }
    // Reached only with a client, a size and an anchor. In the other cases the result is null,
    // which the callers store in their handle, so a failed request leaves no old banner behind it.
    return p->create_banner(unit, *size, *anchor);
}

void GoogleAdMobControllerUpdate::attach_banner_events(engine::ads::PrimaryBanner& view, bool rectangle) {
    const engine::Ref<GoogleAdMobControllerUpdate> self(this);
    // The normal banner's messages go to the status hook, the rectangle's to the debug log.
    const auto say = [rectangle](GoogleAdMobControllerUpdate& s, std::string_view message) {
        if (rectangle) {
            // A string_view need not end in a zero byte, so its length is passed along with the
            // pointer.
            engine::log::info("%.*s", static_cast<int>(message.size()), message.data());
        } else {
            s.PrintStatus(message);
        }
    };
    // Loaded, failed to load, opened and closed also fire the events set in the scene data;
    // impression, click and paid only produce a message. Every callback copies say, which carries
    // the rectangle flag with it.
    engine::ads::BannerCallbacks c;
    c.loaded = [self, say] {
        if (auto* s = self.get()) {
            say(*s, "Banner ad loaded.");
            s->loaded_event_.fire(*s);
        }
    };
    c.load_failed = [self, say](const AdFailure& error) {
        if (auto* s = self.get()) {
            say(*s, "Banner ad failed to load with error: " + error.message);
            s->failed_to_load_event_.fire(*s);
        }
    };
    c.impression = [self, say] {
        if (auto* s = self.get()) say(*s, "Banner ad recorded an impression.");
    };
    c.clicked = [self, say] {
        if (auto* s = self.get()) say(*s, "Banner ad recorded a click.");
    };
    c.opened = [self, say] {
        if (auto* s = self.get()) {
            say(*s, "Banner ad opening.");
            s->opening_event_.fire(*s);
        }
    };
    c.closed = [self, say] {
        if (auto* s = self.get()) {
            say(*s, "Banner ad closed.");
            s->closed_event_.fire(*s);
        }
    };
    c.paid = [self, say](const engine::ads::AdRevenue& revenue) {
        if (auto* s = self.get()) say(*s, paid_message("Banner ad received a paid event.", revenue));
    };
    view.set_callbacks(std::move(c));
}

void GoogleAdMobControllerUpdate::RequestBannerAd() {
    PrintStatus("Requesting Banner ad.");
    // The old banner goes before a new one is made. When there was none, the secondary network's
    // banner may be on the screen and is hidden, so that the two do not show together.
    if (bannerView) {
        bannerView->destroy();
    } else if (auto* secondary = engine::find_object_of_type<VexaBannerAd>()) {
        secondary->HideBannerAd();
    }
    // A null result also clears the handle of the destroyed banner. ShowBanner and HideBanner then
    // turn to the secondary adapter.
    bannerView = make_banner(false);
    if (!bannerView) return;
    // The callbacks are attached before the load starts, so an answer that comes at once is not
    // missed. The rectangle below follows the same order.
    attach_banner_events(*bannerView, false);
    bannerView->load(CreateAdRequest());
}

void GoogleAdMobControllerUpdate::RequestBannerAdRectangle() {
    if (bannerViewRec) bannerViewRec->destroy();
    bannerViewRec = make_banner(true);
    if (!bannerViewRec) return;
    attach_banner_events(*bannerViewRec, true);
    bannerViewRec->load(CreateAdRequest());
}

void GoogleAdMobControllerUpdate::ShowBanner() {
    guarded("ShowBanner", [this] {
        // The choice depends on whether a primary banner object exists, not on whether its ad has
        // loaded. The secondary banner is thus used only when no primary one could be made or none
        // was requested.
        if (bannerView) {
            bannerView->show();
        } else if (auto* secondary = engine::find_object_of_type<VexaBannerAd>()) {
            secondary->ShowBannerAd();
        }
    });
}

void GoogleAdMobControllerUpdate::HideBanner() {
    if (bannerView) {
        bannerView->hide();
    } else if (auto* secondary = engine::find_object_of_type<VexaBannerAd>()) {
        secondary->HideBannerAd();
    }
}

void GoogleAdMobControllerUpdate::DestroyBannerAd() {
    if (bannerView) bannerView->destroy();
}

void GoogleAdMobControllerUpdate::ShowBannerRec() {
    guarded("ShowBannerRec", [this] { start_routine(delayrecbanner()); });
}

void GoogleAdMobControllerUpdate::HideBannerAdRec() {
    if (bannerViewRec) bannerViewRec->hide();
}

engine::Routine GoogleAdMobControllerUpdate::delayrecbanner() {
    co_await engine::wait(delay_in_ADs);
    // The handle is read after the wait and not before it, because a new request may have replaced
    // or cleared the banner in the meantime.
    if (bannerViewRec) bannerViewRec->show();
}

// ---- full-screen formats ----------------------------------------------------------------------------------

void GoogleAdMobControllerUpdate::request_full_screen(FullScreenFormat format,
                                                      FullScreenAd GoogleAdMobControllerUpdate::*handle,
                                                      const AdFormatText& text, const std::string& unit) {
    engine::ads::PrimaryAdClient* p = primary();
    if (!p) return;
    const engine::Ref<GoogleAdMobControllerUpdate> self(this);
    // Only the pointer is captured, so text must outlive the request; the callers pass the
    // constant tables above.
    const AdFormatText* words = &text;
    // One answer function serves four formats: handle names the member to fill, and words supplies
    // the sentences. An error is tested first and a missing ad second, so the code after both has
    // an ad to work with.
    auto on_loaded = [self, handle, words, format](FullScreenAd ad, const AdFailure* error) {
        GoogleAdMobControllerUpdate* s = self.get();
        if (!s) return;
        if (error) {
            s->PrintStatus(words->load_error + error->message);
            return;
        }
        if (!ad) {
            s->PrintStatus(words->load_none);
            return;
        }
        s->PrintStatus(words->loaded);
        // The handle changes only when an ad has arrived. After a failed load it keeps what it
        // held before.
        s->*handle = ad;
        // The lifetime counts from the ad's arrival, not from the request. APPOPEN_TIMEOUT is in
        // seconds and may have a fraction: 90.5 expires a minute and a half and half a second
        // later. The cast is needed because a fractional duration does not convert to the clock's
        // own unit by itself.
        if (format == FullScreenFormat::app_open)
            s->appOpenExpireTime = std::chrono::system_clock::now() +
                                   std::chrono::duration_cast<std::chrono::system_clock::duration>(
                                       std::chrono::duration<double>(s->APPOPEN_TIMEOUT));
        s->attach_full_screen_events(*ad, *words);
    };
    // An app-open ad has a load call of its own because it also needs a screen orientation.
    if (format == FullScreenFormat::app_open) {
        p->load_app_open(unit, engine::ads::ScreenOrientation::portrait, CreateAdRequest(),
                         std::move(on_loaded));
    } else {
        p->load(format, unit, CreateAdRequest(), std::move(on_loaded));
    }
}

void GoogleAdMobControllerUpdate::attach_full_screen_events(engine::ads::PrimaryFullScreenAd& ad,
                                                            const AdFormatText& text) {
    const engine::Ref<GoogleAdMobControllerUpdate> self(this);
    const AdFormatText* words = &text;
    // Opened and closed fire the same scene events as the banners do, so what is attached to those
    // events runs for every format and cannot tell from them which ad it was.
    engine::ads::FullScreenCallbacks c;
    c.opened = [self, words] {
        if (auto* s = self.get()) {
            s->PrintStatus(words->opened);
            s->opening_event_.fire(*s);
        }
    };
    c.closed = [self, words] {
        if (auto* s = self.get()) {
            s->PrintStatus(words->closed);
            s->closed_event_.fire(*s);
        }
    };
    c.impression = [self, words] {
        if (auto* s = self.get()) s->PrintStatus(words->impression);
    };
    c.clicked = [self, words] {
        if (auto* s = self.get()) s->PrintStatus(words->clicked);
    };
    c.show_failed = [self, words](const AdFailure& error) {
        if (auto* s = self.get()) s->PrintStatus(words->show_failed + error.message);
    };
    c.paid = [self, words](const engine::ads::AdRevenue& revenue) {
        GoogleAdMobControllerUpdate* s = self.get();
        if (!s) return;
        // grant uses the same overlay and slot, so a paid event and a reward for the same ad put
        // up one overlay and not two.
        if (words->paid_shows_reward_given)
            s->show_overlay(s->rewardgivenob, s->obrewardgiven, "rewardgivenob");
        s->PrintStatus(paid_message(words->paid, revenue));
    };
    ad.set_callbacks(std::move(c));
}

void GoogleAdMobControllerUpdate::RequestAndLoadInterstitialAd() {
    PrintStatus(k_interstitial_text.requesting);
    const std::string unit =
        ad_unit(Andriod_Intertisial_ID, IOS_Intertisial_ID, k_test_interstitial[0], k_test_interstitial[1]);
    // The handle keeps the destroyed ad until the new one arrives.
    if (interstitialAd) interstitialAd->destroy();
    request_full_screen(FullScreenFormat::interstitial, &GoogleAdMobControllerUpdate::interstitialAd,
                        k_interstitial_text, unit);
}

void GoogleAdMobControllerUpdate::RequestAndLoadRewardedAd() {
    PrintStatus(k_rewarded_text.requesting);
    const std::string unit =
        ad_unit(Andriod_Rewarded_ID, IOS_Rewarded_ID, k_test_rewarded[0], k_test_rewarded[1]);
    // Nothing is destroyed first, so a rewarded ad already loaded can still be shown until the new
    // one takes its place.
    request_full_screen(FullScreenFormat::rewarded, &GoogleAdMobControllerUpdate::rewardedAd, k_rewarded_text,
                        unit);
}

void GoogleAdMobControllerUpdate::RequestAndLoadRewardedInterstitialAd() {
    PrintStatus(k_rewarded_interstitial_text.requesting);
    const std::string unit = ad_unit(Andriod_Rewarded_Int_ID, IOS_Rewarded_Int_ID,
                                     k_test_rewarded_interstitial[0], k_test_rewarded_interstitial[1]);
    request_full_screen(FullScreenFormat::rewarded_interstitial,
                        &GoogleAdMobControllerUpdate::rewardedInterstitialAd, k_rewarded_interstitial_text,
                        unit);
}

void GoogleAdMobControllerUpdate::RequestAndLoadAppOpenAd() {
    PrintStatus(k_app_open_text.requesting);
    // Unlike the interstitial's, this handle is emptied at once, so IsAppOpenAdAvailable is false
    // until the new ad arrives.
    DestroyAppOpenAd();
    request_full_screen(FullScreenFormat::app_open, &GoogleAdMobControllerUpdate::appOpenAd, k_app_open_text,
                        k_app_open_unit);
}

void GoogleAdMobControllerUpdate::DestroyInterstitialAd() {
    if (interstitialAd) interstitialAd->destroy();
}

void GoogleAdMobControllerUpdate::DestroyAppOpenAd() {
    if (!appOpenAd) return;
    appOpenAd->destroy();
    appOpenAd.reset();
}

bool GoogleAdMobControllerUpdate::IsAppOpenAdAvailable() const {
    // The ad must exist, be showable and be younger than its limit; at the exact expiry time it no
    // longer counts. The null test comes first because the handle is empty before the first load
    // and after DestroyAppOpenAd.
    return appOpenAd && appOpenAd->can_show() && std::chrono::system_clock::now() < appOpenExpireTime;
}

void GoogleAdMobControllerUpdate::ShowAppOpenAd() {
    // With no ad, or with an expired one, nothing happens and nothing is logged, so a return to
    // the foreground simply continues the game.
    if (IsAppOpenAdAvailable()) appOpenAd->show();
}

void GoogleAdMobControllerUpdate::OnAppStateChanged(AppVisibility state) {
    engine::log::info("App State is %s", engine::ads::app_visibility_name(state));
    engine::ads::PrimaryAdClient* p = primary();
    if (!p) return;
    const engine::Ref<GoogleAdMobControllerUpdate> self(this);
    // The show runs as a main-thread task and not inside the visibility handler. The handle is
    // resolved in the task because the controller may go between the post and the run, and only a
    // change to the foreground shows an ad.
    p->post_to_main_thread([self, state] {
        GoogleAdMobControllerUpdate* s = self.get();
        if (s && state == AppVisibility::foreground) s->ShowAppOpenAd();
    });
}

// ---- controls ---------------------------------------------------------------------------------------------

void GoogleAdMobControllerUpdate::OpenAdInspector() {
    PrintStatus("Opening Ad inspector.");
    engine::ads::PrimaryAdClient* p = primary();
    if (!p) return;
    const engine::Ref<GoogleAdMobControllerUpdate> self(this);
    // The callback's pointer is null when the inspector opened, so the error is tested before its
    // message is read.
    p->open_ad_inspector([self](const AdFailure* error) {
        GoogleAdMobControllerUpdate* s = self.get();
        if (!s) return;
        if (error) {
            s->PrintStatus("Ad inspector failed to open with error: " + error->message);
        } else {
            s->PrintStatus("Ad inspector opened successfully.");
        }
    });
}

void GoogleAdMobControllerUpdate::LoadUmpScene() {
    engine::scenes().load(scenes_list::ConsentName);
}

// ---- registration -----------------------------------------------------------------------------------------

std::string GoogleAdMobControllerUpdate::banner_type_name() const {
    // BannerType is exchanged as its name and not as a number, so scene data stays readable and
    // does not depend on the member's value.
    return name_of(BannerType, k_banner_type_names);
}
void GoogleAdMobControllerUpdate::set_banner_type_name(std::string name) {
    // An unknown name, or one in the wrong case such as "banner", is logged and the current type
    // stays. The getter can therefore be used in the message to name the value still in force.
    if (!value_of(name, k_banner_type_names, BannerType))
        engine::log::error(
            "GoogleAdMobControllerUpdate: BannerType \"%s\" is none of Banner, SmartBanner, Leaderboard, "
            "IABBanner, MediumRectangle; it stays %s",
            name.c_str(), banner_type_name().c_str());
}
std::string GoogleAdMobControllerUpdate::banner_position_name() const {
    return name_of(BannerPosition, k_position_names);
}
void GoogleAdMobControllerUpdate::set_banner_position_name(std::string name) {
    // "Custom" is in the name table and is accepted here; it is make_banner that refuses it later,
    // when a banner is requested.
    if (!value_of(name, k_position_names, BannerPosition))
        engine::log::error("GoogleAdMobControllerUpdate: BannerPosition \"%s\" is no position; it stays %s",
                           name.c_str(), banner_position_name().c_str());
}
std::string GoogleAdMobControllerUpdate::banner_position_rec_name() const {
    return name_of(BannerPositionRec, k_position_names);
}
void GoogleAdMobControllerUpdate::set_banner_position_rec_name(std::string name) {
    // Shares the name table with BannerPosition although the type differs, which works only while
    // both enumerations keep the same order.
    if (!value_of(name, k_position_names, BannerPositionRec))
        engine::log::error(
            "GoogleAdMobControllerUpdate: BannerPositionRec \"%s\" is no position; it stays %s", name.c_str(),
            banner_position_rec_name().c_str());
}

void GoogleAdMobControllerUpdate::reflect(engine::TypeBuilder<GoogleAdMobControllerUpdate>& t) {
    using C = GoogleAdMobControllerUpdate;
    // The texts are the names under which fields, events and methods are found, so renaming a
    // member in C++ must leave its text alone. The three enumerations go through properties that
    // convert names, and each event registers its calls together with its targets, the pair that
    // awake parses.
    t.field("Test", &C::Test)
        .field("RewardedInt", &C::RewardedInt)
        .field("Andriod_App_ID", &C::Andriod_App_ID)
        .field("Andriod_Banner_ID", &C::Andriod_Banner_ID)
        .field("Andriod_Intertisial_ID", &C::Andriod_Intertisial_ID)
        .field("Andriod_Rewarded_ID", &C::Andriod_Rewarded_ID)
        .field("Andriod_Rewarded_Int_ID", &C::Andriod_Rewarded_Int_ID)
        .field("Andriod_VexaAD_ID", &C::Andriod_VexaAD_ID)
        .field("IOS_App_ID", &C::IOS_App_ID)
        .field("IOS_Banner_ID", &C::IOS_Banner_ID)
        .field("IOS_Intertisial_ID", &C::IOS_Intertisial_ID)
        .field("IOS_Rewarded_ID", &C::IOS_Rewarded_ID)
        .field("IOS_Rewarded_Int_ID", &C::IOS_Rewarded_Int_ID)
        .field("IOS_VexaAD_ID", &C::IOS_VexaAD_ID)
        .property("BannerType", &C::banner_type_name, &C::set_banner_type_name)
        .property("BannerPosition", &C::banner_position_name, &C::set_banner_position_name)
        .property("BannerPositionRec", &C::banner_position_rec_name, &C::set_banner_position_rec_name)
        .field("APPOPEN_TIMEOUT", &C::APPOPEN_TIMEOUT)
        .calls("OnAdLoadedEvent", &C::OnAdLoadedEvent, "OnAdLoadedEventTargets", &C::OnAdLoadedEventTargets)
        .calls("OnAdFailedToLoadEvent", &C::OnAdFailedToLoadEvent, "OnAdFailedToLoadEventTargets",
               &C::OnAdFailedToLoadEventTargets)
        .calls("OnAdOpeningEvent", &C::OnAdOpeningEvent, "OnAdOpeningEventTargets",
               &C::OnAdOpeningEventTargets)
        .calls("OnAdFailedToShowEvent", &C::OnAdFailedToShowEvent, "OnAdFailedToShowEventTargets",
               &C::OnAdFailedToShowEventTargets)
        .calls("OnUserEarnedRewardEvent", &C::OnUserEarnedRewardEvent, "OnUserEarnedRewardEventTargets",
               &C::OnUserEarnedRewardEventTargets)
        .calls("OnAdClosedEvent", &C::OnAdClosedEvent, "OnAdClosedEventTargets", &C::OnAdClosedEventTargets)
        .field("rewardValue", &C::rewardValue)
        .field("AdloadingScreen", &C::AdloadingScreen)
        .field("nointernetconnect", &C::nointernetconnect)
        .field("novideoload", &C::novideoload)
        .field("rewardgivenob", &C::rewardgivenob)
        .field("reward_intob", &C::reward_intob)
        .field("ob", &C::ob)
        .field("obnointernet", &C::obnointernet)
        .field("obnovideo", &C::obnovideo)
        .field("obrewardgiven", &C::obrewardgiven)
        .field("obreward_int", &C::obreward_int)
        .field("delay_in_ADs", &C::delay_in_ADs)
        .method("ShowInterstitialAd", &C::ShowInterstitialAd)
        .method("ShowInterstitialAd_VexaAdPriority", &C::ShowInterstitialAd_VexaAdPriority)
        .method("ShowRewardedAd", &C::ShowRewardedAd)
        .method("ShowRewardedAd_VexaAdPriority", &C::ShowRewardedAd_VexaAdPriority)
        .method("ShowRewardedInterstitialAd", &C::ShowRewardedInterstitialAd)
        .method("RequestBannerAd", &C::RequestBannerAd)
        .method("RequestBannerAdRectangle", &C::RequestBannerAdRectangle)
        .method("ShowBanner", &C::ShowBanner)
        .method("HideBanner", &C::HideBanner)
        .method("DestroyBannerAd", &C::DestroyBannerAd)
        .method("ShowBannerRec", &C::ShowBannerRec)
        .method("HideBannerAdRec", &C::HideBannerAdRec)
        .method("RequestAndLoadInterstitialAd", &C::RequestAndLoadInterstitialAd)
        .method("RequestAndLoadRewardedAd", &C::RequestAndLoadRewardedAd)
        .method("RequestAndLoadRewardedInterstitialAd", &C::RequestAndLoadRewardedInterstitialAd)
        .method("RequestAndLoadAppOpenAd", &C::RequestAndLoadAppOpenAd)
        .method("DestroyInterstitialAd", &C::DestroyInterstitialAd)
        .method("DestroyAppOpenAd", &C::DestroyAppOpenAd)
        .method("ShowAppOpenAd", &C::ShowAppOpenAd)
        .method("GivenRewardVexa", &C::GivenRewardVexa)
        .method("GivenRewardAdmobe", &C::GivenRewardAdmobe)
        .method("OpenAdInspector", &C::OpenAdInspector)
        .method("LoadUmpScene", &C::LoadUmpScene)
        .static_field("_instance", &_instance);
}
