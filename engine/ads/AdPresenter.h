// What the simulated networks put on the screen: banners, the full-screen test ad (interstitial, rewarded
// video, app-open) and the consent form, built from canvas widgets on one canvas above every other.
//
// The objects are ordinary scene objects kept across scene loads, so the renderer draws them and the UI
// input delivers their clicks like any other canvas (headless runs have them too, undrawn). Their names
// are stable, for scenarios and tests: "Ad Canvas"; "Ad Screen" with "Ad Title", "Ad Countdown",
// "Ad Progress", "Ad Click Button" and "Ad Close Button" (its label "Ad Close Label"); "Consent Form"
// with "Consent Button", "Do Not Consent Button" and "Manage Options Button"; banners under "Ad Banners"
// by the names their makers give.
//
// Layout is in reference pixels of a canvas about the size of a landscape phone in density-independent
// pixels (800x450), so a 320x50 banner takes the share of the screen it takes on a phone.
#pragma once

#include <functional>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/Handle.h"
#include "engine/core/Math.h"
#include "engine/ui/Widgets.h"

namespace engine::ads {

enum class FullScreenLook { interstitial, rewarded_video, app_open };

// How a full-screen ad ended.
enum class FullScreenEnd {
    completed,    // closed after its close control appeared (a video: after its end)
    skipped,      // a video closed before its end
    interrupted,  // its screen went away under it (its objects were destroyed)
};

struct FullScreenPlan {
    FullScreenLook look = FullScreenLook::interstitial;
    std::string title;
    float video_seconds = 0;  // rewarded video only
    float close_after = 0;    // when the close control appears (a video's skip control is there at once)
    // The simulated viewer presses close this long after the start; negative: only a tap closes it.
    float viewer_closes_at = -1;
};

// What the presenter tells the ad's maker. Any may be empty.
struct FullScreenHooks {
    std::function<void()> clicked;
    std::function<void()> video_ended;
    std::function<void(FullScreenEnd)> closed;  // the screen is gone already when this runs
};

// `interrupted`: the form's objects went away under it before the player chose.
enum class ConsentChoice { consent, do_not_consent, manage, interrupted };

// Where a banner sits: its anchor point as fractions of the screen (0,0 bottom-left .. 1,1 top-right).
struct BannerPlacement {
    Vec2 anchor{0.5f, 1};
};

class AdPresenter {
  public:
    static constexpr int k_sort_order = 30000;
    static constexpr float k_reference_width = 800;
    static constexpr float k_reference_height = 450;

    explicit AdPresenter(Engine& engine);
    ~AdPresenter();
    AdPresenter(const AdPresenter&) = delete;
    AdPresenter& operator=(const AdPresenter&) = delete;

    // A full-screen ad or the consent form is on the screen: nothing else full-screen may start.
    bool busy() const { return showing_ != Showing::nothing; }

    // False (nothing shown) when busy.
    bool show_full_screen(const FullScreenPlan& plan, FullScreenHooks hooks);
    bool show_consent(std::function<void(ConsentChoice)> chosen);
    // The same as tapping the visible close control; false when there is none to tap.
    bool press_close();

    // A banner of `size` reference pixels (a width of 0 spans the screen), hidden until shown.
    ObjectRef add_banner(const std::string& name, Vec2 size, BannerPlacement placement,
                         const std::string& label, std::function<void()> on_click);
    void set_banner_visible(const ObjectRef& banner, bool visible);
    void remove_banner(const ObjectRef& banner);

    // Advances the full-screen ad on the screen to this frame's unscaled time: countdown, close control,
    // video end and the simulated viewer.
    void tick();

    ObjectRef canvas() const { return root_; }

  private:
    enum class Showing { nothing, full_screen, consent };

    bool ensure_built();
    void build();
    void end_full_screen(FullScreenEnd how);
    void choose(ConsentChoice choice);
    void update_countdown();

    Engine& engine_;
    ObjectRef root_;
    ObjectRef banners_;
    ObjectRef screen_;
    ObjectRef consent_;
    ObjectRef close_button_;
    Ref<Text> title_;
    Ref<Text> countdown_;
    Ref<Text> close_label_;
    Ref<Image> progress_;

    Showing showing_ = Showing::nothing;
    FullScreenPlan plan_;
    FullScreenHooks hooks_;
    std::function<void(ConsentChoice)> consent_chosen_;
    double started_ = 0;  // unscaled time
    float elapsed_ = 0;
    bool video_done_ = false;
    int shown_count_ = -1;  // the whole seconds the countdown shows, to rewrite its text only when it changes
};

}  // namespace engine::ads
