// The advertising controller: the one way the game asks for ads. One lives for the whole run on its own
// object; it starts the primary network and its two banners, loads the full-screen formats, runs the show
// sequences (internet check, overlay, wait, network choice with fallback) and grants rewards.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ads/AdNetworks.h"
#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/WarnOnce.h"
#include "engine/ui/UiBindings.h"

class LevelScript;
struct AdFormatText;

enum class BannerAdType { Banner, SmartBanner, Leaderboard, IABBanner, MediumRectangle };
enum class BannerAdPosition { Top, Bottom, Center, TopRight, TopLeft, BottomRight, BottomLeft, Custom };
enum class BannerAdPositionRec { Top, Bottom, Center, TopRight, TopLeft, BottomRight, BottomLeft, Custom };

// Who asked for a rewarded ad, kept from the request to its reward, so the reward goes to what asked for it
// even when the scene changed while the ad played.
struct RewardAsk {
    enum class From {
        unknown,  // no request is known (a grant called directly): the active scene decides, at the grant
        menu,
        level,  // `level` asked, wanting reward kind `kind`
        other,  // a scene that is neither the menu nor a level with a LevelScript
    };
    From from = From::unknown;
    engine::Ref<LevelScript> level;  // empty once that level is gone
    int kind = 0;
};

class GoogleAdMobControllerUpdate : public engine::Component {
  public:
    using FullScreenAd = std::shared_ptr<engine::ads::PrimaryFullScreenAd>;
    using BannerView = std::shared_ptr<engine::ads::PrimaryBanner>;

    // --- settings (scene data) ----------------------------------------------------------------------------
    bool Test = true;
    bool RewardedInt = false;
    std::string Andriod_App_ID;  // held for the record; nothing reads it
    std::string Andriod_Banner_ID;
    std::string Andriod_Intertisial_ID;
    std::string Andriod_Rewarded_ID;
    std::string Andriod_Rewarded_Int_ID;
    std::string Andriod_VexaAD_ID;
    std::string IOS_App_ID;  // held for the record; nothing reads it
    std::string IOS_Banner_ID;
    std::string IOS_Intertisial_ID;
    std::string IOS_Rewarded_ID;
    std::string IOS_Rewarded_Int_ID;
    std::string IOS_VexaAD_ID;
    BannerAdType BannerType = BannerAdType::Banner;
    BannerAdPosition BannerPosition = BannerAdPosition::Top;
    BannerAdPositionRec BannerPositionRec = BannerAdPositionRec::Top;
    float APPOPEN_TIMEOUT = 4 * 3600;  // seconds a loaded app-open ad stays usable

    // --- ads held ----------------------------------------------------------------------------------------
    std::chrono::system_clock::time_point appOpenExpireTime{};
    FullScreenAd appOpenAd;
    BannerView bannerView;
    BannerView bannerViewRec;
    FullScreenAd interstitialAd;
    FullScreenAd rewardedAd;
    FullScreenAd rewardedInterstitialAd;

    // --- scene-bound events: calls and their targets, as a button's click
    // -------------------------------------
    std::vector<std::string> OnAdLoadedEvent;
    std::vector<engine::ObjectRef> OnAdLoadedEventTargets;
    std::vector<std::string> OnAdFailedToLoadEvent;
    std::vector<engine::ObjectRef> OnAdFailedToLoadEventTargets;
    std::vector<std::string> OnAdOpeningEvent;
    std::vector<engine::ObjectRef> OnAdOpeningEventTargets;
    std::vector<std::string> OnAdFailedToShowEvent;  // never raised
    std::vector<engine::ObjectRef> OnAdFailedToShowEventTargets;
    std::vector<std::string> OnUserEarnedRewardEvent;  // never raised
    std::vector<engine::ObjectRef> OnUserEarnedRewardEventTargets;
    std::vector<std::string> OnAdClosedEvent;
    std::vector<engine::ObjectRef> OnAdClosedEventTargets;

    // --- rewards and overlays ------------------------------------------------------------------------------
    int rewardValue = 0;
    engine::TemplateRef AdloadingScreen;
    engine::TemplateRef nointernetconnect;
    engine::TemplateRef novideoload;
    engine::TemplateRef rewardgivenob;
    engine::TemplateRef reward_intob;
    engine::ObjectRef ob;
    engine::ObjectRef obnointernet;
    engine::ObjectRef obnovideo;
    engine::ObjectRef obrewardgiven;
    engine::ObjectRef obreward_int;
    static constexpr float k_default_delay = 2.0f;
    float delay_in_ADs = k_default_delay;

    inline static engine::Ref<GoogleAdMobControllerUpdate> _instance;

    // The run's controller: the one kept, else the first found among the loaded objects (which is then
    // kept across scene loads); null when there is none.
    static GoogleAdMobControllerUpdate* Instance();
    // True for an object that carries a controller other than the run's: a copy placed in a later scene,
    // about to remove itself. Its other ad components stay idle.
    static bool is_spare_copy(const engine::SceneObject& object);

    void awake() override;  // the first controller of the run stays; later copies destroy themselves
    void start() override;  // start-up: the primary network, banners, the first loads

    void PrintStatus(std::string_view message);
    engine::ads::AdQuery CreateAdRequest() const;
    void HandleInitCompleteAction(const engine::ads::PrimaryInitReport& status);

    // Show sequences.
    void ShowInterstitialAd();
    void ShowInterstitialAd_VexaAdPriority();
    void ShowRewardedAd();
    void ShowRewardedAd_VexaAdPriority();
    void ShowRewardedInterstitialAd();
    engine::Routine Int_admobepriority();
    engine::Routine Int_vexapriority();
    engine::Routine reward_admobpriority(RewardAsk ask);
    engine::Routine reward_vexapriority(RewardAsk ask);
    engine::Routine rewarded_Int(RewardAsk ask);

    // Banners.
    void RequestBannerAd();
    void RequestBannerAdRectangle();
    void ShowBanner();
    void HideBanner();
    void DestroyBannerAd();
    void ShowBannerRec();
    void HideBannerAdRec();
    engine::Routine delayrecbanner();

    // Full-screen formats.
    void RequestAndLoadInterstitialAd();
    void RequestAndLoadRewardedAd();
    void RequestAndLoadRewardedInterstitialAd();
    void RequestAndLoadAppOpenAd();
    void DestroyInterstitialAd();
    void DestroyAppOpenAd();
    bool IsAppOpenAdAvailable() const;
    void ShowAppOpenAd();
    void OnAppStateChanged(engine::ads::AppVisibility state);

    // Rewards: a completed secondary video, and a primary reward report (each without a known request:
    // the active scene decides what is granted).
    void GivenRewardVexa();
    void GivenRewardAdmobe();

    void OpenAdInspector();
    void LoadUmpScene();

    // The overlay `tmpl` into `slot`, unless the slot still holds a live one.
    void show_overlay(const engine::TemplateRef& tmpl, engine::ObjectRef& slot, const char* what);

    static void reflect(engine::TypeBuilder<GoogleAdMobControllerUpdate>& t);

  private:
    engine::ads::AdNetworks* networks();
    engine::ads::PrimaryAdClient* primary();
    bool online() const;
    // What is asking for a rewarded ad now: the menu, the level (and its reward kind), or another scene.
    static RewardAsk ask_here();
    // The grant of one reward for `ask`: counters, the level's share, the overlay.
    void grant(RewardAsk ask);
    // Runs one show entry point; nothing it throws reaches the caller.
    template <class F>
    void guarded(const char* name, F&& f);
    // The start of a show sequence: offline, the no-internet overlay for a rewarded request and nothing
    // else; online, `overlay` into `slot` and the sequence's routine.
    template <class MakeRoutine>
    void begin_show(const char* name, bool rewarded, const engine::TemplateRef& overlay,
                    engine::ObjectRef& slot, const char* overlay_name, MakeRoutine&& make_routine);

    std::string ad_unit(const std::string& android, const std::string& ios, const char* test_android,
                        const char* test_ios) const;
    // The banner view for one of the two banners; null when its settings give no size or position.
    BannerView make_banner(bool rectangle);
    void attach_banner_events(engine::ads::PrimaryBanner& view, bool rectangle);
    void request_full_screen(engine::ads::FullScreenFormat format,
                             FullScreenAd GoogleAdMobControllerUpdate::*handle, const AdFormatText& text,
                             const std::string& unit);
    void attach_full_screen_events(engine::ads::PrimaryFullScreenAd& ad, const AdFormatText& text);
    // The enumerations by member name in scene data.
    std::string banner_type_name() const;
    void set_banner_type_name(std::string name);
    std::string banner_position_name() const;
    void set_banner_position_name(std::string name);
    std::string banner_position_rec_name() const;
    void set_banner_position_rec_name(std::string name);
    // A primary rewarded format that can still be shown (a shown ad is used up).
    static bool usable(const FullScreenAd& ad);
    void show_primary_rewarded(engine::ads::PrimaryFullScreenAd& ad, RewardAsk ask, bool interstitial);
    bool show_secondary_interstitial();
    bool show_secondary_rewarded(const RewardAsk& ask);

    engine::UiBindings loaded_event_, failed_to_load_event_, opening_event_, failed_to_show_event_,
        earned_reward_event_, closed_event_;
    RewardAsk secondary_ask_;  // the request behind the secondary video on the screen
    engine::WarnOnce warned_no_networks_;
};
