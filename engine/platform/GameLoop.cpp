// SDL events to pointers and axes, and the windowed frame.
#include "engine/platform/GameLoop.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "engine/ads/AdNetworks.h"
#include "engine/core/Engine.h"
#include "engine/platform/PlatformSettings.h"
#include "engine/platform/Window.h"
#include "engine/render/GlRenderer.h"
#include "engine/ui/UiInput.h"

namespace engine::platform {

namespace {

enum Direction { k_left, k_right, k_down, k_up };

// The keys that walk: each direction has two (letters and arrows).
constexpr struct {
    SDL_Scancode key;
    int direction;
    int which;
} k_walk_keys[] = {
    {SDL_SCANCODE_A, k_left, 0},      {SDL_SCANCODE_LEFT, k_left, 1}, {SDL_SCANCODE_D, k_right, 0},
    {SDL_SCANCODE_RIGHT, k_right, 1}, {SDL_SCANCODE_S, k_down, 0},    {SDL_SCANCODE_DOWN, k_down, 1},
    {SDL_SCANCODE_W, k_up, 0},        {SDL_SCANCODE_UP, k_up, 1},
};

// Which direction a key moves in and which of that direction's two keys it is; false for other keys.
bool key_direction(int scancode, int& direction, int& which) {
    for (const auto& k : k_walk_keys)
        if (k.key == scancode) {
            direction = k.direction;
            which = k.which;
            return true;
        }
    return false;
}

}  // namespace

// ---- events ----------------------------------------------------------------------------------------------

EventPump::EventPump(Window& window) : window_(window) {}

Vec2 EventPump::mouse_pixel(int x, int y) const {
    // Mouse events are in window units; on high-density screens the drawable has more pixels.
    int ww = 0, wh = 0, dw = 0, dh = 0;
    window_.window_size(ww, wh);
    window_.drawable_size(dw, dh);
    const float sx = ww > 0 ? static_cast<float>(dw) / static_cast<float>(ww) : 1.0f;
    const float sy = wh > 0 ? static_cast<float>(dh) / static_cast<float>(wh) : 1.0f;
    return {static_cast<float>(x) * sx, static_cast<float>(y) * sy};
}

Vec2 EventPump::finger_pixel(float x, float y) const {
    int dw = 0, dh = 0;
    window_.drawable_size(dw, dh);
    return {x * static_cast<float>(dw), y * static_cast<float>(dh)};
}

int EventPump::finger_slot(int64_t sdl_id) const {
    for (int i = 0; i < k_max_fingers; ++i)
        if (fingers_[i].down && fingers_[i].sdl_id == sdl_id) return i;
    return -1;
}

void EventPump::send_axes(InputSink& sink) {
    auto held = [this](int d) { return keys_[d][0] || keys_[d][1] ? 1.0f : 0.0f; };
    const float h = held(k_right) - held(k_left);
    const float v = held(k_up) - held(k_down);
    if (h != horizontal_) sink.axis("Horizontal", h);
    if (v != vertical_) sink.axis("Vertical", v);
    horizontal_ = h;
    vertical_ = v;
}

void EventPump::set_key(int scancode, bool down, InputSink& sink) {
    int direction = 0, which = 0;
    if (!key_direction(scancode, direction, which)) return;
    keys_[direction][which] = down ? 1 : 0;
    send_axes(sink);
}

void EventPump::release_all(InputSink& sink) {
    if (mouse_down_) sink.pointer_up(k_mouse_pointer, mouse_at_);
    mouse_down_ = false;
    for (int i = 0; i < k_max_fingers; ++i)
        if (fingers_[i].down) {
            sink.pointer_up(i + 1, fingers_[i].at);
            fingers_[i].down = false;
        }
    for (auto& k : keys_)
        k[0] = k[1] = 0;
    send_axes(sink);
}

void EventPump::hide(InputSink& sink, Result& result) {
    sink.set_paused(true);
    release_all(sink);
    result.sight = Result::Sight::hidden;
}

EventPump::Result EventPump::poll(InputSink& sink) {
    Result result;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_QUIT:
                result.quit = true;
                break;
            case SDL_WINDOWEVENT:
                switch (e.window.event) {
                    case SDL_WINDOWEVENT_SIZE_CHANGED:
                        result.resized = true;
                        break;
                    case SDL_WINDOWEVENT_FOCUS_LOST:
                    case SDL_WINDOWEVENT_MINIMIZED:
                    case SDL_WINDOWEVENT_HIDDEN:
                        hide(sink, result);
                        break;
                    case SDL_WINDOWEVENT_FOCUS_GAINED:
                        result.sight = Result::Sight::back;
                        break;
                    default:
                        break;
                }
                break;
            case SDL_APP_WILLENTERBACKGROUND:
                hide(sink, result);
                break;
            case SDL_KEYDOWN:
                if (e.key.repeat) break;
                if (e.key.keysym.scancode == SDL_SCANCODE_ESCAPE ||
                    e.key.keysym.scancode == SDL_SCANCODE_AC_BACK)
                    sink.set_paused(!sink.paused());
                set_key(e.key.keysym.scancode, true, sink);
                break;
            case SDL_KEYUP:
                set_key(e.key.keysym.scancode, false, sink);
                break;
            case SDL_MOUSEBUTTONDOWN:
                if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
                mouse_at_ = mouse_pixel(e.button.x, e.button.y);
                mouse_down_ = true;
                sink.pointer_down(k_mouse_pointer, mouse_at_);
                break;
            case SDL_MOUSEMOTION:
                if (e.motion.which == SDL_TOUCH_MOUSEID || !mouse_down_) break;
                mouse_at_ = mouse_pixel(e.motion.x, e.motion.y);
                sink.pointer_move(k_mouse_pointer, mouse_at_);
                break;
            case SDL_MOUSEBUTTONUP:
                if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT || !mouse_down_)
                    break;
                mouse_at_ = mouse_pixel(e.button.x, e.button.y);
                mouse_down_ = false;
                sink.pointer_up(k_mouse_pointer, mouse_at_);
                break;
            case SDL_FINGERDOWN: {
                if (finger_slot(e.tfinger.fingerId) >= 0) break;
                int slot = 0;
                while (slot < k_max_fingers && fingers_[slot].down)
                    ++slot;
                if (slot == k_max_fingers) break;  // more fingers than anyone plays with
                fingers_[slot] = {e.tfinger.fingerId, true, finger_pixel(e.tfinger.x, e.tfinger.y)};
                sink.pointer_down(slot + 1, fingers_[slot].at);
                break;
            }
            case SDL_FINGERMOTION:
                if (const int slot = finger_slot(e.tfinger.fingerId); slot >= 0) {
                    fingers_[slot].at = finger_pixel(e.tfinger.x, e.tfinger.y);
                    sink.pointer_move(slot + 1, fingers_[slot].at);
                }
                break;
            case SDL_FINGERUP:
                if (const int slot = finger_slot(e.tfinger.fingerId); slot >= 0) {
                    fingers_[slot].down = false;
                    fingers_[slot].at = finger_pixel(e.tfinger.x, e.tfinger.y);
                    sink.pointer_up(slot + 1, fingers_[slot].at);
                }
                break;
            default:
                break;
        }
    }
    return result;
}

// ---- the frame -------------------------------------------------------------------------------------------

struct GameLoop::DirectSink final : InputSink {
    UiInput& input;
    Engine& engine;
    DirectSink(UiInput& i, Engine& e) : input(i), engine(e) {}
    void pointer_down(int id, Vec2 p) override { input.pointer_down(id, p); }
    void pointer_move(int id, Vec2 p) override { input.pointer_move(id, p); }
    void pointer_up(int id, Vec2 p) override { input.pointer_up(id, p); }
    void axis(std::string_view name, float value) override { input.set_axis(name, value); }
    bool paused() const override { return engine.paused(); }
    void set_paused(bool paused) override { engine.set_paused(paused); }
};

GameLoop::GameLoop(Window& window, Engine& engine, UiInput& input, render::GlRenderer* renderer)
    : window_(window), engine_(engine), input_(input), renderer_(renderer), pump_(window) {
    sync_size();
}

void GameLoop::sync_size() {
    int w = 0, h = 0;
    window_.drawable_size(w, h);
    if (w <= 0 || h <= 0) return;  // minimised
    if (renderer_) renderer_->resize(w, h);
    input_.set_screen_size({static_cast<float>(w), static_cast<float>(h)});
}

bool GameLoop::frame() {
    DirectSink direct(input_, engine_);
    InputSink& sink = recorder_ ? static_cast<InputSink&>(*recorder_) : direct;
    const EventPump::Result events = pump_.poll(sink);
    if (events.resized) sync_size();
    if (events.quit || quit_requested()) return false;
    if (events.sight != EventPump::Result::Sight::unchanged) {
        const bool hidden = events.sight == EventPump::Result::Sight::hidden;
        if (hidden != out_of_sight_) tell_ads(hidden);
        out_of_sight_ = hidden;
    }

    engine_.set_rendering(renderer_ != nullptr);
    const double frequency = static_cast<double>(SDL_GetPerformanceFrequency());
    uint64_t now = SDL_GetPerformanceCounter();
    const double seconds =
        std::min(last_counter_ == 0 ? 1.0 / 60.0 : static_cast<double>(now - last_counter_) / frequency,
                 static_cast<double>(k_max_frame_time));
    if (recorder_) {
        const double step = RecordingSink::k_frame_time;
        fixed_clock_ += seconds;
        if (fixed_clock_ < step) {
            SDL_Delay(static_cast<Uint32>(std::ceil((step - fixed_clock_) * 1000.0)));
            fixed_clock_ = step;
            now = SDL_GetPerformanceCounter();  // the wait is in this frame, not the next
        }
        const int steps = std::clamp(static_cast<int>(fixed_clock_ / step), 1, k_max_catch_up);
        fixed_clock_ = std::max(0.0, fixed_clock_ - steps * step);
        recorder_->end_frame(steps);
    } else {
        engine_.step_frame(static_cast<float>(seconds));
    }
    last_counter_ = now;
    window_.swap();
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
