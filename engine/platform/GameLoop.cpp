// The windowed frame: input, the engine's frame, the picture.
#include "engine/platform/GameLoop.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "engine/ads/AdNetworks.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/platform/PlatformSettings.h"
#include "engine/platform/Window.h"
#include "engine/render/GlRenderer.h"
#include "engine/ui/UiInput.h"

namespace engine::platform {

// Input straight into the UI input, and the engine's pause.
struct GameLoop::DirectSink final : InputSink {
    UiInput& input;
    Engine& engine;
    bool look_refused = false;  // said once, not every frame of a look that cannot reach the drag area
    DirectSink(UiInput& i, Engine& e) : input(i), engine(e) {}
    void pointer_down(int id, Vec2 p) override { input.pointer_down(id, p); }
    void pointer_move(int id, Vec2 p) override { input.pointer_move(id, p); }
    void pointer_up(int id, Vec2 p) override { input.pointer_up(id, p); }
    void axis(std::string_view name, float value) override { input.set_axis(name, value); }
    bool press_control(std::string_view name) override {
        // This text is logged as it stands when find_by_name() returns null, because press() is
        // then not called and cannot give a reason of its own.
        std::string why = "there is no active object of that name";
        if (SceneObject* o = engine.find_by_name(name); o && input.press(*o, why)) return true;
        log::info("desktop controls: \"%.*s\" cannot be pressed: %s", static_cast<int>(name.size()),
                  name.data(), why.c_str());
        return false;
    }
    void release_control(std::string_view name) override {
        std::string why;
        // press_control() looks among active objects only; this wider lookup lets a control that
        // went inactive while held still be let go.
        if (SceneObject* o = engine.find_by_name_any(name))
            input.release(*o, why);  // unpressed: nothing to do
    }
    void look(Vec2 pixels) override {
        std::string why;
        const bool looked = input.drag(pixels, why);
        if (!looked && !look_refused) log::info("look: %s", why.c_str());
        // A look that works clears the flag, so refused, refused, accepted, refused logs twice: at
        // the first refusal and at the last.
        look_refused = !looked;
    }
    bool looks_at(Vec2 pixel) override { return input.drag_area_at(pixel) != nullptr; }
    bool paused() const override { return engine.paused(); }
    void set_paused(bool paused) override { engine.set_paused(paused); }
};

// The loop keeps references to the window, engine and input and a plain pointer to the renderer,
// so the caller must keep them alive longer than the loop.
GameLoop::GameLoop(Window& window, Engine& engine, UiInput& input, render::GlRenderer* renderer)
    : window_(window),
      engine_(engine),
      input_(input),
      renderer_(renderer),
      pump_(window),
      direct_(std::make_unique<DirectSink>(input, engine)),
      pacer_(window.refresh_rate(), window.vsync()) {
    sync_size();
}

// Defaulted here rather than in the header, because unique_ptr needs the complete DirectSink to
// delete it.
GameLoop::~GameLoop() = default;

void GameLoop::sync_size() {
    int w = 0, h = 0;
    window_.drawable_size(w, h);
    // The last usable size stays in force, so neither the renderer nor the pointer layout is given
    // an empty screen.
    if (w <= 0 || h <= 0) return;  // minimised
    if (renderer_) renderer_->resize(w, h);
    input_.set_screen_size({static_cast<float>(w), static_cast<float>(h)});
}

bool GameLoop::frame() {
    const uint64_t frame_start = SDL_GetPerformanceCounter();
    // Compared before the events are polled, so a key pressed in the new scene's first frame
    // already toggles from that scene's starting state.
    if (engine_.scenes().active_name() != scene_) {
        scene_ = engine_.scenes().active_name();
        pump_.scene_changed();
    }
    // The cast gives both branches the common base type. The sink is chosen anew each frame, so a
    // recorder set between frames takes over at the next poll.
    InputSink& sink = recorder_ ? static_cast<InputSink&>(*recorder_) : *direct_;
    const EventPump::Result events = pump_.poll(sink);
    if (events.toggle_fullscreen) window_.set_fullscreen(!window_.fullscreen());
    if (events.resized || events.toggle_fullscreen) {
        sync_size();
        pacer_.set_display(window_.refresh_rate(), window_.vsync());  // perhaps another display now
    }
    // Leaves before the engine steps or the window swaps, so closing the window costs no further
    // game time.
    if (events.quit || quit_requested()) return false;
    if (events.sight != EventPump::Result::Sight::unchanged) {
        const bool hidden = events.sight == EventPump::Result::Sight::hidden;
        // Losing focus and then being minimised gives two hidden reports but one call to the
        // networks. The state outlasts this frame, since the pacer needs it until the window is
        // back.
        if (hidden != out_of_sight_) tell_ads(hidden);
        out_of_sight_ = hidden;
    }

    engine_.set_rendering(renderer_ != nullptr);
    const double frequency = static_cast<double>(SDL_GetPerformanceFrequency());
    uint64_t now = SDL_GetPerformanceCounter();
    // Measured from the previous frame's `now`, so it takes in that frame's engine work, swap and
    // sleep. The first frame has no predecessor and counts as 1/60 s; a stall of 2 s counts as 0.1
    // s.
    const double seconds =
        std::min(last_counter_ == 0 ? 1.0 / 60.0 : static_cast<double>(now - last_counter_) / frequency,
                 static_cast<double>(k_max_frame_time));
    if (recorder_) {
        const double step = RecordingSink::k_frame_time;
        // Real time is saved up and spent in whole steps of about 16.7 ms. After 7 ms the loop
        // waits 10 ms more and plays one step; after 40 ms it plays two at once and carries about
        // 6.7 ms over to the next frame.
        fixed_clock_ += seconds;
        if (fixed_clock_ < step) {
            // Rounded up because SDL_Delay() takes whole milliseconds, and rounding down would
            // wake before the step is due.
            SDL_Delay(static_cast<Uint32>(std::ceil((step - fixed_clock_) * 1000.0)));
            fixed_clock_ = step;
            now = SDL_GetPerformanceCounter();  // the wait is in this frame, not the next
        }
        const int steps = std::clamp(static_cast<int>(fixed_clock_ / step), 1, k_max_catch_up);
        fixed_clock_ = std::max(0.0, fixed_clock_ - steps * step);
        recorder_->end_frame(steps);
    } else {
        // The fixed frame time applies only without a recorder, which steps the engine itself in
        // end_frame().
        engine_.step_frame(fixed_frame_time_ > 0 ? fixed_frame_time_ : static_cast<float>(seconds));
    }
    last_counter_ = now;
    window_.swap();
    // A recording keeps its own time: it waits for each fixed frame above.
    if (!recorder_) {
        const double sleep =
            pacer_.sleep_after(static_cast<double>(frame_start) / frequency,
                               static_cast<double>(SDL_GetPerformanceCounter()) / frequency, out_of_sight_);
        // The cast cuts 5.9 ms to 5. The pacer's deadline does not move with the early wake, so
        // the next sleep is longer by what was cut.
        if (sleep > 0) SDL_Delay(static_cast<Uint32>(sleep * 1000));
    }
    // Asked again because the game may have called quit() during its step; that frame has been
    // shown by now.
    return !quit_requested();
}

void GameLoop::tell_ads(bool hidden) {
    if (auto* ads = engine_.find_service<ads::AdNetworks>())
        ads->app_visibility_changed(hidden ? ads::AppVisibility::background : ads::AppVisibility::foreground);
}

void GameLoop::run() {
    while (frame()) {
    }
}

}  // namespace engine::platform
