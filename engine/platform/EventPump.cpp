// SDL events to pointers, axes, control presses, mouse look and the pause.
#include "engine/platform/EventPump.h"

#include <SDL.h>

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/platform/Controls.h"
#include "engine/platform/Window.h"
#include "engine/platform/detail/DesktopControls.h"

namespace engine::platform {

namespace {

// Drains SDL's event queue once per poll and turns it into calls on an InputSink: pointer presses,
// axis values, look movement and the pause. Events either act at once (pointers, buttons, pause)
// or only update stored state (walk keys, sticks, mouse movement), which poll sends on after the
// queue is empty. Keys and buttons that are neither walking nor pause or fullscreen go to
// DesktopControls. Mouse capture decides whether a left click is a pointer press or a control
// press, so pausing and losing the window both give capture up. What the caller must handle
// itself, such as quitting, resizing and fullscreen, comes back in the Result.
enum Direction { k_left, k_right, k_down, k_up };

// The keys that walk: each direction has two (letters and arrows).
constexpr struct {
    SDL_Scancode key;
    int direction;
    // Column in keys_[direction], so the two keys of one direction are tracked apart: letting go
    // of A while Left is still down keeps the walk going.
    int which;
} k_walk_keys[] = {
    {SDL_SCANCODE_A, k_left, 0},      {SDL_SCANCODE_LEFT, k_left, 1}, {SDL_SCANCODE_D, k_right, 0},
    {SDL_SCANCODE_RIGHT, k_right, 1}, {SDL_SCANCODE_S, k_down, 0},    {SDL_SCANCODE_DOWN, k_down, 1},
    {SDL_SCANCODE_W, k_up, 0},        {SDL_SCANCODE_UP, k_up, 1},
};

float stick_value(int16_t raw) {
    // The raw range is lopsided: -32768 / 32767 falls just below -1, hence the clamp.
    return std::clamp(static_cast<float>(raw) / 32767.0f, -1.0f, 1.0f);
}

// A radial dead zone: a resting stick reads zero, and the rest of the range still reaches full deflection.
Vec2 past_dead_zone(Vec2 v) {
    const float length = v.length();
    // Also catches a zero vector, which would otherwise be divided by its own length below.
    if (length <= k_stick_dead_zone) return {};
    // With the dead zone at 0.2, a length of 0.6 becomes (0.6 - 0.2) / 0.8 = 0.5. A diagonal can
    // be longer than 1, so the result is capped there.
    const float scaled = std::min(1.0f, (length - k_stick_dead_zone) / (1 - k_stick_dead_zone));
    return v * (scaled / length);
}

}  // namespace

// Owns the open controller handles. A null entry is a free slot, and a controller that finds no
// free slot is ignored.
struct EventPump::Controllers {
    SDL_GameController* open[k_max_controllers] = {};

    // Takes a device index, which is a position in SDL's current list, while remove takes the
    // instance id that stays with a controller as long as it is connected.
    void add(int device_index) {
        if (!SDL_IsGameController(device_index)) return;
        const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(device_index);
        // The same controller can be reported twice, once by the constructor's scan and again by
        // an added event; without this check it would take two slots.
        for (SDL_GameController* c : open)
            if (c && SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c)) == id) return;
        for (SDL_GameController*& c : open)
            if (!c) {
                c = SDL_GameControllerOpen(device_index);
                if (c)
                    log::info("game controller: \"%s\"", SDL_GameControllerName(c));
                else
                    log::info("game controller %d does not open: %s", device_index, SDL_GetError());
                return;
            }
    }
    void remove(SDL_JoystickID id) {
        for (SDL_GameController*& c : open)
            if (c && SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c)) == id) {
                SDL_GameControllerClose(c);
                c = nullptr;
            }
    }
    ~Controllers() {
        for (SDL_GameController* c : open)
            if (c) SDL_GameControllerClose(c);
    }
};

EventPump::EventPump(Window& window)
    : window_(window),
      controls_(std::make_unique<DesktopControls>()),
      controllers_(std::make_unique<Controllers>()) {
    // With the controller subsystem not started there is nothing to scan, and the pump runs on
    // keys, mouse and touch alone.
    if (SDL_WasInit(SDL_INIT_GAMECONTROLLER) == 0) return;
    for (int i = 0; i < SDL_NumJoysticks(); ++i)
        controllers_->add(i);
}

// Defined here because Controllers is complete only in this file, and destroying it through its
// owning pointer needs the full type.
EventPump::~EventPump() = default;

int EventPump::controllers_open() const {
    return static_cast<int>(std::count_if(std::begin(controllers_->open), std::end(controllers_->open),
                                          [](SDL_GameController* c) { return c != nullptr; }));
}

void EventPump::scene_changed() {
    controls_->restart_cycles();
}

// Mouse events are in window units; on high-density screens the drawable has more pixels.
Vec2 EventPump::mouse_scale() const {
    int ww = 0, wh = 0, dw = 0, dh = 0;
    window_.window_size(ww, wh);
    window_.drawable_size(dw, dh);
    // A window 800 wide with a drawable 1600 wide gives 2. A zero window size gives 1 instead of a
    // division by zero.
    return {ww > 0 ? static_cast<float>(dw) / static_cast<float>(ww) : 1.0f,
            wh > 0 ? static_cast<float>(dh) / static_cast<float>(wh) : 1.0f};
}

Vec2 EventPump::mouse_pixel(int x, int y) const {
    const Vec2 s = mouse_scale();
    return {static_cast<float>(x) * s.x, static_cast<float>(y) * s.y};
}

// SDL gives finger positions as fractions of the window, so they are multiplied by the drawable
// size and need no mouse_scale.
Vec2 EventPump::finger_pixel(float x, float y) const {
    int dw = 0, dh = 0;
    window_.drawable_size(dw, dh);
    return {x * static_cast<float>(dw), y * static_cast<float>(dh)};
}

int EventPump::finger_slot(int64_t sdl_id) const {
    // The down check matters because a lifted finger's id stays in its slot.
    for (int i = 0; i < k_max_fingers; ++i)
        if (fingers_[i].down && fingers_[i].sdl_id == sdl_id) return i;
    return -1;
}

// Merges keys and left stick, and calls the sink only for an axis whose value changed since the
// last call.
void EventPump::send_axes(InputSink& sink) {
    auto held = [this](int d) { return keys_[d][0] || keys_[d][1] ? 1.0f : 0.0f; };
    const Vec2 stick = past_dead_zone(stick_move_);
    // Opposite keys cancel to 0; a key plus a half-pushed stick would be 1.5 and is clamped to 1.
    const float h = std::clamp(held(k_right) - held(k_left) + stick.x, -1.0f, 1.0f);
    const float v = std::clamp(held(k_up) - held(k_down) + stick.y, -1.0f, 1.0f);
    if (h != horizontal_) sink.axis("Horizontal", h);
    if (v != vertical_) sink.axis("Vertical", v);
    horizontal_ = h;
    vertical_ = v;
}

// Returns whether the key is a walking key, so that the caller passes only the others on to
// controls_.
bool EventPump::set_walk_key(int scancode, bool down) {
    for (const auto& k : k_walk_keys)
        if (k.key == scancode) {
            keys_[k.direction][k.which] = down ? 1 : 0;
            return true;
        }
    return false;
}

void EventPump::capture(bool on) {
    // Callers may ask for the state already in force; the window is told only of real changes.
    if (on == captured_) return;
    captured_ = on;
    window_.set_pointer_captured(on);
}

// What the pointer and the keys held at a pause would do is dropped with it (the engine lets go of the
// controls they held), and the pointer is free for the pause menu.
void EventPump::set_paused(InputSink& sink, bool paused) {
    sink.set_paused(paused);
    // Resuming does not take the pointer back; that waits for the next click on the view.
    if (!paused) return;
    capture(false);
    look_held_ = false;
    look_ = {};
    controls_->forget_all();
}

// Ends every press still open as if it had been let go. Clearing the down flags means that a
// finger's late motion or up event finds no slot and is dropped, so no pointer gets a second up.
void EventPump::release_all(InputSink& sink) {
    if (mouse_down_) sink.pointer_up(k_mouse_pointer, mouse_at_);
    mouse_down_ = false;
    for (int i = 0; i < k_max_fingers; ++i)
        if (fingers_[i].down) {
            // Slot i is pointer i + 1 for the sink, here and in poll.
            sink.pointer_up(i + 1, fingers_[i].at);
            fingers_[i].down = false;
        }
    for (auto& k : keys_)
        k[0] = k[1] = 0;
    controls_->release_all(sink);
    capture(false);
    look_held_ = false;
    // Sent at once, so the walk keys' share of the axes ends here instead of at the end of the
    // poll.
    send_axes(sink);
}

// Pauses when the window is lost from sight or focus. Nothing in this file resumes on return:
// regaining focus only sets result.sight.
void EventPump::hide(InputSink& sink, Result& result) {
    set_paused(sink, true);
    release_all(sink);
    result.sight = Result::Sight::hidden;
}

void EventPump::key_down(int scancode, uint16_t modifiers, InputSink& sink, Result& result) {
    if (scancode == SDL_SCANCODE_ESCAPE || scancode == SDL_SCANCODE_AC_BACK) {
        set_paused(sink, !sink.paused());
        return;
    }
    const bool enter = scancode == SDL_SCANCODE_RETURN || scancode == SDL_SCANCODE_KP_ENTER;
    if (scancode == SDL_SCANCODE_F11 || (enter && (modifiers & KMOD_ALT) != 0)) {
        result.toggle_fullscreen = !result.toggle_fullscreen;  // twice in one frame is no change
        return;
    }
    if (!set_walk_key(scancode, true)) controls_->key(static_cast<SDL_Scancode>(scancode), true, sink);
}

void EventPump::mouse_button(int button, bool down, Vec2 at, InputSink& sink) {
    if (button == SDL_BUTTON_RIGHT) {
        // The right button looks around without capturing the pointer. A press during a pause does
        // not count, while a release always ends the look.
        look_held_ = down && !sink.paused();
        return;
    }
    if (button != SDL_BUTTON_LEFT) return;
    // While captured, the left button has no position to click at, so it acts as a control. The
    // release of the very click that captured the pointer also arrives here, since capture is on
    // by then.
    if (captured_) {
        controls_->captured_click(down, sink);
        return;
    }
    if (down) {
        // A click on the view takes the pointer for looking; a click on a control is a click.
        if (!sink.paused() && sink.looks_at(at)) {
            capture(true);
            return;
        }
        mouse_at_ = at;
        mouse_down_ = true;
        // The up is sent only if mouse_down_ was set here, so the sink sees downs and ups in
        // pairs.
        sink.pointer_down(k_mouse_pointer, at);
    } else if (mouse_down_) {
        mouse_at_ = at;
        mouse_down_ = false;
        sink.pointer_up(k_mouse_pointer, at);
    }
}

// Sticks are only stored. SDL reports an axis when it changes, so a stick held still sends nothing
// and its last value must keep working in every poll.
void EventPump::controller_axis(int axis, int16_t raw, InputSink& sink) {
    const float v = stick_value(raw);
    switch (axis) {
        case SDL_CONTROLLER_AXIS_LEFTX:
            stick_move_.x = v;
            break;
        case SDL_CONTROLLER_AXIS_LEFTY:
            stick_move_.y = -v;  // SDL's stick y is down
            break;
        case SDL_CONTROLLER_AXIS_RIGHTX:
            stick_look_.x = v;
            break;
        case SDL_CONTROLLER_AXIS_RIGHTY:
            stick_look_.y = -v;
            break;
        case SDL_CONTROLLER_AXIS_TRIGGERRIGHT:
            controls_->right_trigger(v, sink);
            break;
        default:
            break;
    }
}

void EventPump::controller_button(int button, bool down, InputSink& sink) {
    if (button == SDL_CONTROLLER_BUTTON_START) {
        if (down) set_paused(sink, !sink.paused());
        return;
    }
    controls_->pad_button(static_cast<SDL_GameControllerButton>(button), down, sink);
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
                // Key repeats are dropped: a held Escape would otherwise flip the pause over and
                // over.
                if (!e.key.repeat) key_down(e.key.keysym.scancode, e.key.keysym.mod, sink, result);
                break;
            case SDL_KEYUP:
                if (!set_walk_key(e.key.keysym.scancode, false))
                    controls_->key(e.key.keysym.scancode, false, sink);
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
                // SDL can also report a touch as a mouse event under this id; handling both would
                // press twice for one finger.
                if (e.button.which == SDL_TOUCH_MOUSEID) break;
                mouse_button(e.button.button, e.type == SDL_MOUSEBUTTONDOWN,
                             mouse_pixel(e.button.x, e.button.y), sink);
                break;
            case SDL_MOUSEMOTION:
                if (e.motion.which == SDL_TOUCH_MOUSEID) break;
                if (captured_ || look_held_) {
                    const Vec2 s = mouse_scale();
                    // Relative motion is scaled like positions, and y is negated because SDL's
                    // runs downward. Several motions in one poll add up.
                    look_ = look_ + Vec2{static_cast<float>(e.motion.xrel) * s.x,
                                         -static_cast<float>(e.motion.yrel) * s.y};
                }
                if (!mouse_down_) break;
                mouse_at_ = mouse_pixel(e.motion.x, e.motion.y);
                sink.pointer_move(k_mouse_pointer, mouse_at_);
                break;
            case SDL_FINGERDOWN: {
                // A finger already tracked keeps its slot; otherwise the lowest free one is taken,
                // so pointer numbers are reused after a lift.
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
            case SDL_CONTROLLERDEVICEADDED:
                controllers_->add(e.cdevice.which);
                break;
            case SDL_CONTROLLERDEVICEREMOVED:
                controllers_->remove(e.cdevice.which);
                // A stick on a removed controller sends no return to centre, so its last
                // deflection would go on walking or turning.
                stick_move_ = stick_look_ = {};
                controls_->release_all(sink);
                break;
            case SDL_CONTROLLERAXISMOTION:
                controller_axis(e.caxis.axis, e.caxis.value, sink);
                break;
            case SDL_CONTROLLERBUTTONDOWN:
            case SDL_CONTROLLERBUTTONUP:
                controller_button(e.cbutton.button, e.type == SDL_CONTROLLERBUTTONDOWN, sink);
                break;
            default:
                break;
        }
    }
    // After the queue is drained, so however many key and stick events came in, each axis is sent
    // at most once here.
    send_axes(sink);
    if (!sink.paused()) {
        // Added once per poll, not per event: full deflection gives 18 pixels each time.
        look_ = look_ + past_dead_zone(stick_look_) * k_stick_look_pixels;
        if (look_ != Vec2{}) sink.look(look_);
    }
    // Cleared even when paused, so movement gathered before a pause in the same poll does not jump
    // the view on resuming.
    look_ = {};
    return result;
}

}  // namespace engine::platform
