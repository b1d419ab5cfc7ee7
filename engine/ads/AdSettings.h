// How the simulated ad networks behave, and the one reader of their settings text that a settings file,
// the `--ads` command-line option and the scenario `ads` command all go through.
#pragma once

#include <string>
#include <string_view>

namespace engine::ads {

// One network's answers to requests.
struct NetworkBehaviour {
    float fill = 1;        // chance (0..1) that a load gets an ad
    float latency = 0.5f;  // seconds from a request to its answer (unscaled time)
    bool fail_init = false;
    bool fail_load = false;  // loads fail with an error (not a no-fill)
    bool fail_show = false;  // shows fail instead of putting the ad on screen
};

// What the viewer of a rewarded video does, or that no rewarded video is to be had.
enum class RewardedViewer { complete, skip, no_fill };

// How the consent client decides whether consent is required.
enum class ConsentRule {
    by_region,  // required when the request's debug region is the European Economic Area
    required,
    not_required,
};

struct AdSettings {
    bool online = true;
    NetworkBehaviour primary;
    NetworkBehaviour secondary;
    RewardedViewer rewarded = RewardedViewer::complete;
    // The simulation keeps no consent between runs, so asking at every start would ask a desktop player
    // at every launch: by default it answers as a network outside the consent region. `consent auto` (by
    // region) and `consent required` play the consent flows.
    ConsentRule consent = ConsentRule::not_required;
    bool fail_consent_update = false;
    bool fail_consent_load = false;
    bool fail_consent_show = false;
    // Faults of real clients the game has to live with.
    bool double_reward = false;     // every reward is reported twice
    bool late_callbacks = false;    // callbacks are held back until a scene change after their cause
    bool thread_callbacks = false;  // callbacks come from a worker thread through the dispatcher
    // A full-screen ad left alone closes itself (interstitials a while after their close control appears,
    // rewarded videos a moment after their end), so unattended runs go on.
    bool auto_close = true;
    float video_seconds = 5;        // length of a rewarded video
    float close_control_after = 3;  // when an interstitial's close control appears
};

// Applies one setting to `settings`. The forms (numbers are plain decimals; a switch is 0|1, on|off or
// true|false, and stands alone for "on"):
//   online 0|1
//   fill [primary|secondary] RATE            RATE 0..1; without a network: both
//   latency [primary|secondary] SECONDS
//   fail [primary|secondary] init|load|show|none   (adds a failure; none clears them)
//   rewarded complete|skip|nofill
//   consent auto|required|notrequired
//   consent fail update|load|show|none
//   double reward [SWITCH]
//   late callback [SWITCH]
//   thread callbacks [SWITCH]
//   autoclose SWITCH
//   video SECONDS
//   reset                                    (every setting back to its default)
// On an error `settings` is unchanged and `error` says what was wrong with the text.
bool parse_ad_setting(std::string_view text, AdSettings& settings, std::string& error);

// A settings file: one setting a line, `#` starts a comment. Errors read "line N: ...". Either every
// line applies or none does.
bool parse_ad_settings_text(std::string_view text, AdSettings& settings, std::string& error);

}  // namespace engine::ads
