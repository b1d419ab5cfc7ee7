// Building the ad canvas and running the full-screen ad and consent form on it.
#include "engine/ads/AdPresenter.h"

#include <cmath>
#include <cstdio>

#include "engine/core/Log.h"
#include "engine/ui/ActionControl.h"
#include "engine/ui/Button.h"
#include "engine/ui/UiInputTypes.h"
#include "engine/ui/WidgetBuilder.h"

namespace engine::ads {
namespace {

constexpr Color k_screen_colour{0.06f, 0.07f, 0.10f, 1};
// The alpha of 0.6 lets what lies behind the consent form show through, while the ad screen's own
// colour is opaque.
constexpr Color k_dimmer_colour{0, 0, 0, 0.6f};
constexpr Color k_panel_colour{0.15f, 0.17f, 0.23f, 1};
constexpr Color k_banner_colour{0.16f, 0.22f, 0.36f, 1};
constexpr Color k_button_colour{0.27f, 0.45f, 0.85f, 1};
constexpr Color k_quiet_button_colour{0.55f, 0.57f, 0.62f, 1};
constexpr Color k_progress_colour{0.95f, 0.75f, 0.20f, 1};
constexpr Color k_text_colour{1, 1, 1, 1};

using widgets::add_image;
using widgets::add_label;
using widgets::make_full;
using widgets::make_rect;

// The ad screens' buttons: white labels of one size.
SceneObject* make_button(Engine& e, const char* name, SceneObject* parent, Vec2 anchor, Vec2 offset_min,
                         Vec2 offset_max, Color colour, const char* label_name, const std::string& label,
                         std::function<void()> on_press, Text** label_out = nullptr) {
    return widgets::make_button(e, name, parent, anchor, offset_min, offset_max, {colour, k_text_colour, 18},
                                label_name, label, std::move(on_press), label_out);
}

}  // namespace

// No scene objects are made here; the canvas is built by the first call that needs it, through
// ensure_built().
AdPresenter::AdPresenter(Engine& engine) : engine_(engine) {
    register_ui_input_types();  // the buttons' clicks name ActionControl
}

// The buttons' callbacks capture this presenter, so the canvas must not outlive it. An ad or form
// still on screen goes without its closed or chosen callback being run.
AdPresenter::~AdPresenter() {
    if (SceneObject* root = root_.get()) {
        root->set_active(false);
        engine_.destroy(root);
    }
}

// The canvas is kept or replaced as a whole: if any of these five objects is gone, the remainder
// is destroyed and everything is built anew. Banners go with the old canvas, so their makers have
// to add them again. A rebuild caused by add_banner() during an ad leaves the new screen inactive,
// which the next tick() reports as interrupted.
bool AdPresenter::ensure_built() {
    if (root_ && banners_ && screen_ && consent_ && close_button_) return true;
    if (SceneObject* old = root_.get()) {
        old->set_active(false);
        engine_.destroy(old);
    }
    build();
    return root_ && screen_ && consent_;
}

void AdPresenter::build() {
    Engine& e = engine_;
    // Everything up to end_batch() belongs to one batch, so an early return added in between would
    // leave it open.
    e.begin_batch();
    SceneObject* root =
        widgets::make_canvas(e, "Ad Canvas", {k_reference_width, k_reference_height}, k_sort_order);
    root_ = root;
    // Banners first: the full-screen ad and the form are later siblings, so they cover the banners.
    banners_ = make_full(e, "Ad Banners", root);

    SceneObject* screen = make_full(e, "Ad Screen", root);
    add_image(screen, k_screen_colour);
    title_ = add_label(make_rect(e, "Ad Title", screen, {0, 1}, {1, 1}, {130, -110}, {-130, -50}), "", 30,
                       k_text_colour);
    add_label(make_rect(e, "Ad Message", screen, {0, 0.5f}, {1, 0.5f}, {60, -50}, {-60, 50}),
              "This is a test ad. Nothing is sold here.", 20, k_text_colour);
    countdown_ = add_label(make_rect(e, "Ad Countdown", screen, {0, 1}, {0, 1}, {16, -46}, {260, -12}), "",
                           18, k_text_colour, "left");
    SceneObject* progress = make_rect(e, "Ad Progress", screen, {0, 0}, {1, 0}, {0, 0}, {0, 6});
    progress_ = add_image(progress, k_progress_colour);
    progress_->fill = "horizontal";
    // The strip is only a display, so it is kept from taking pointer hits.
    progress_->raycast_target = false;
    // A click reports to the hook and leaves the ad open; only the close control, the simulated
    // viewer or the loss of the screen ends it.
    make_button(e, "Ad Click Button", screen, {0.5f, 0}, {-110, 30}, {110, 80}, k_button_colour,
                "Ad Click Label", "Learn more", [this] {
                    if (showing_ == Showing::full_screen && hooks_.clicked) hooks_.clicked();
                });
    Text* close_label = nullptr;
    close_button_ = make_button(
        e, "Ad Close Button", screen, {1, 1}, {-112, -54}, {-12, -12}, k_quiet_button_colour,
        "Ad Close Label", "Close", [this] { press_close(); }, &close_label);
    // Kept as a Ref rather than the raw pointer, so later users can test whether the label still
    // exists.
    close_label_ = close_label;
    screen->set_active(false);
    screen_ = screen;

    SceneObject* form = make_full(e, "Consent Form", root);
    add_image(form, k_dimmer_colour);
    SceneObject* panel =
        make_rect(e, "Consent Panel", form, {0.5f, 0.5f}, {0.5f, 0.5f}, {-280, -150}, {280, 150});
    add_image(panel, k_panel_colour);
    add_label(make_rect(e, "Consent Title", panel, {0, 1}, {1, 1}, {20, -60}, {-20, -16}), "Your privacy", 26,
              k_text_colour);
    add_label(make_rect(e, "Consent Message", panel, {0, 0}, {1, 1}, {30, 90}, {-30, -70}),
              "This is a test consent form. Choose whether ads may use data about you.", 18, k_text_colour);
    // The three buttons are 160 wide with gaps of 20, measured from the panel's centre: -260 to
    // -100, -80 to 80 and 100 to 260. On the 560-wide panel that leaves 20 at either side.
    make_button(e, "Consent Button", panel, {0.5f, 0}, {-260, 20}, {-100, 70}, k_button_colour,
                "Consent Label", "Consent", [this] { choose(ConsentChoice::consent); });
    make_button(e, "Do Not Consent Button", panel, {0.5f, 0}, {-80, 20}, {80, 70}, k_button_colour,
                "Do Not Consent Label", "Do not consent", [this] { choose(ConsentChoice::do_not_consent); });
    make_button(e, "Manage Options Button", panel, {0.5f, 0}, {100, 20}, {260, 70}, k_quiet_button_colour,
                "Manage Options Label", "Manage options", [this] { choose(ConsentChoice::manage); });
    form->set_active(false);
    consent_ = form;
    e.end_batch();
    e.keep_across_loads(root);
}

// On false the hooks are dropped uncalled and a running show is untouched. Otherwise all per-show
// state is reset before the screen becomes active, so nothing of the previous ad is seen.
bool AdPresenter::show_full_screen(const FullScreenPlan& plan, FullScreenHooks hooks) {
    if (busy() || !ensure_built()) return false;
    plan_ = plan;
    hooks_ = std::move(hooks);
    started_ = engine_.time().unscaled_time();
    elapsed_ = 0;
    video_done_ = false;
    // No real count is negative, so the update_countdown() below always rewrites the text left by
    // the previous ad.
    shown_count_ = -2;
    const bool video = plan.look == FullScreenLook::rewarded_video;
    if (Text* t = title_.get()) t->text = plan.title;
    if (Text* t = close_label_.get())
        t->text = video ? "Skip" : plan.look == FullScreenLook::app_open ? "Continue" : "Close";
    // With close_after at 5 an interstitial starts without the button and tick() brings it in;
    // with 0 it is there from the start, as it is for a video.
    close_button_->set_active(video || plan.close_after <= 0);
    showing_ = Showing::full_screen;
    update_countdown();
    screen_->set_active(true);
    return true;
}

bool AdPresenter::show_consent(std::function<void(ConsentChoice)> chosen) {
    if (busy() || !ensure_built()) return false;
    consent_chosen_ = std::move(chosen);
    showing_ = Showing::consent;
    consent_->set_active(true);
    return true;
}

// Button clicks and the simulated viewer both end the ad here, so both are refused while the close
// control is hidden. A video closed before tick() has marked its end counts as skipped.
bool AdPresenter::press_close() {
    if (showing_ != Showing::full_screen) return false;
    SceneObject* close = close_button_.get();
    if (!close || !close->active_in_hierarchy()) return false;
    const bool early = plan_.look == FullScreenLook::rewarded_video && !video_done_;
    end_full_screen(early ? FullScreenEnd::skipped : FullScreenEnd::completed);
    return true;
}

// The hooks are moved out and the state cleared before the callback runs, so closed may start the
// next ad at once: busy() is already false, and the new show's hooks_ are not overwritten
// afterwards.
void AdPresenter::end_full_screen(FullScreenEnd how) {
    FullScreenHooks hooks = std::move(hooks_);
    hooks_ = {};
    showing_ = Showing::nothing;
    if (SceneObject* screen = screen_.get()) screen->set_active(false);
    if (hooks.closed) hooks.closed(how);
}

// Clearing showing_ first means a second click finds nothing to answer, so one form yields one
// choice. As in end_full_screen(), the callback may open another form or ad.
void AdPresenter::choose(ConsentChoice choice) {
    if (showing_ != Showing::consent) return;
    auto chosen = std::move(consent_chosen_);
    consent_chosen_ = nullptr;
    showing_ = Showing::nothing;
    if (SceneObject* form = consent_.get()) form->set_active(false);
    if (chosen) chosen(choice);
}

void AdPresenter::tick() {
    if (showing_ == Showing::consent) {
        // This also catches a form, or a parent of it, that was merely deactivated. Without it
        // busy() would stay true and block every later show.
        if (!consent_ || !consent_->active_in_hierarchy()) {
            log::warning("ads: the consent form's objects went away while it was on screen");
            choose(ConsentChoice::interrupted);
        }
        return;
    }
    if (showing_ != Showing::full_screen) return;
    if (!screen_ || !screen_->active_in_hierarchy()) {
        log::warning("ads: the ad screen's objects went away while an ad was on screen");
        end_full_screen(FullScreenEnd::interrupted);
        return;
    }
    // From the show's start rather than summed frame times, and with the engine's slack, so a 5-second
    // video ends on the 300th frame at 60 fps and not one later by a rounding error.
    elapsed_ = static_cast<float>(engine_.time().unscaled_time() - started_ + 1e-5);
    if (plan_.look == FullScreenLook::rewarded_video && !video_done_ && elapsed_ >= plan_.video_seconds) {
        // Set before the hook runs, so the end is reported once and a close from inside the hook
        // counts as completed, not skipped.
        video_done_ = true;
        if (Text* t = close_label_.get()) t->text = "Close";
        if (hooks_.video_ended) hooks_.video_ended();
        // The hook may have closed the ad, in which case the steps below have nothing to work on.
        if (showing_ != Showing::full_screen) return;
    }
    SceneObject* close = close_button_.get();
    if (close && !close->active_self() && elapsed_ >= plan_.close_after) close->set_active(true);
    update_countdown();
    // Comes after the close control is activated, so equal times for both close the ad in the same
    // tick. A viewer due at 2 with close_after at 5 is refused on each tick until the control
    // appears at 5.
    if (plan_.viewer_closes_at >= 0 && elapsed_ >= plan_.viewer_closes_at) press_close();
}

void AdPresenter::update_countdown() {
    const bool video = plan_.look == FullScreenLook::rewarded_video;
    const float until = video ? plan_.video_seconds : plan_.close_after;
    // Rounded up below, so 4.2 seconds left reads as 5 and 0.1 as 1; zero is reached only once the
    // time is up.
    const float remaining = until - elapsed_;
    // A zero duration shows a full bar instead of dividing by zero.
    if (Image* bar = progress_.get()) bar->set_fill_amount(until > 0 ? elapsed_ / until : 1);
    // Rewritten only when the whole seconds change, so a running countdown allocates nothing per frame.
    const int whole = remaining > 0 ? static_cast<int>(std::ceil(remaining)) : 0;
    if (whole == shown_count_) return;
    shown_count_ = whole;
    Text* t = countdown_.get();
    if (!t) return;
    char line[40] = "";
    if (whole > 0) {
        std::snprintf(line, sizeof line, video ? "Reward in %d s" : "Close in %d s", whole);
    } else if (video) {
        std::snprintf(line, sizeof line, "Reward earned");
    }
    t->text = line;
}

// The banner starts hidden, and the returned reference is empty if the canvas could not be built.
ObjectRef AdPresenter::add_banner(const std::string& name, Vec2 size, BannerPlacement placement,
                                  const std::string& label, std::function<void()> on_click) {
    if (!ensure_built()) return {};
    Engine& e = engine_;
    const Vec2 a = placement.anchor;
    const bool span = size.x <= 0;
    e.begin_batch();
    SceneObject* o = e.create_object(name, banners_.get());
    UiRect* r = o->add_component<UiRect>();
    // The banner's own anchor point sits on the screen's: a top banner hangs from the top edge.
    r->anchor_min = {span ? 0 : a.x, a.y};
    r->anchor_max = {span ? 1 : a.x, a.y};
    // A 320x50 banner anchored at (0.5, 1) gets offsets (-160, -50) to (160, 0): centred, and 50
    // down from the top edge. A spanning banner has no side offsets and keeps only its height.
    r->offset_min = {span ? 0 : -size.x * a.x, -size.y * a.y};
    r->offset_max = {span ? 0 : size.x * (1 - a.x), size.y * (1 - a.y)};
    add_image(o, k_banner_colour);
    o->add_component<ActionControl>()->on_press = std::move(on_click);
    // The click is bound by name, so it reaches on_click through the ActionControl added just
    // above.
    o->add_component<Button>()->on_click = {"ActionControl.press"};
    add_label(make_full(e, "Ad Banner Label", o), label, 16, k_text_colour);
    o->set_active(false);
    e.end_batch();
    return o;
}

void AdPresenter::set_banner_visible(const ObjectRef& banner, bool visible) {
    if (SceneObject* o = banner.get()) o->set_active(visible);
}

// A banner that is already gone, for instance with a replaced canvas, is ignored.
void AdPresenter::remove_banner(const ObjectRef& banner) {
    if (SceneObject* o = banner.get()) {
        o->set_active(false);
        engine_.destroy(o);
    }
}

}  // namespace engine::ads
