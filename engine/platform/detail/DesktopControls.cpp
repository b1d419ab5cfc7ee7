// The desktop controls table, and keys and buttons held as presses of the controls they name.
#include "engine/platform/detail/DesktopControls.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "engine/platform/Controls.h"
#include "engine/platform/EventPump.h"

namespace engine::platform {

namespace {

// Turns keys, controller buttons, the right trigger and the captured mouse button into presses of
// on-screen controls, all looked up in one table. An input finds its row, then goes through act()
// to press() or release(). These keep held_ as pairs of source and control, so a control shared by
// two sources reaches the sink once each way. For rows with several controls current_ remembers
// the last one shown, and a press takes the next. The help text is built from the same table.
constexpr SDL_Scancode k_no_key = SDL_SCANCODE_UNKNOWN;
// A row with fewer than two buttons must end its list with this. An entry left out would be zero,
// which in SDL is the A button, whereas a zero scancode is already k_no_key.
constexpr SDL_GameControllerButton k_no_button = SDL_CONTROLLER_BUTTON_INVALID;

// Every action that presses an on-screen control. The names are those of the level scenes' controls.
constexpr ControlRow k_rows[] = {
    {"fire",
     {"Fire Button"},
     {SDL_SCANCODE_F, k_no_key},
     {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, k_no_button},
     true,
     true,
     "F, or the left button of the captured pointer",
     "RB or RT"},
    {"jump",
     {"Jump Button"},
     {SDL_SCANCODE_SPACE, k_no_key},
     {SDL_CONTROLLER_BUTTON_A, k_no_button},
     false,
     false,
     "Space",
     "A"},
    {"run / walk",
     {"Walk Button", "Run Button"},
     {SDL_SCANCODE_LSHIFT, SDL_SCANCODE_RSHIFT, k_no_key},
     {SDL_CONTROLLER_BUTTON_LEFTSTICK, SDL_CONTROLLER_BUTTON_B},
     false,
     false,
     "Shift (each press toggles)",
     "B or a press on the left stick"},
    {"take",
     {"Hand Button"},
     {SDL_SCANCODE_E, k_no_key},
     {SDL_CONTROLLER_BUTTON_X, k_no_button},
     false,
     false,
     "E",
     "X"},
    {"weapon / torch",
     {"Torch Button", "Weapon Button"},
     {SDL_SCANCODE_Q, k_no_key},
     {SDL_CONTROLLER_BUTTON_Y, k_no_button},
     false,
     false,
     "Q (each press swaps)",
     "Y"},
    {"weapon", {"Weapon Button"}, {SDL_SCANCODE_1, k_no_key}, {k_no_button}, false, false, "1", ""},
    {"torch", {"Torch Button"}, {SDL_SCANCODE_2, k_no_key}, {k_no_button}, false, false, "2", ""},
    {"view 1, 2, 3",
     {"View 1 Button"},
     {SDL_SCANCODE_F1, k_no_key},
     {k_no_button},
     false,
     false,
     "F1, F2, F3",
     ""},
    {nullptr, {"View 2 Button"}, {SDL_SCANCODE_F2, k_no_key}, {k_no_button}, false, false, "", ""},
    {nullptr, {"View 3 Button"}, {SDL_SCANCODE_F3, k_no_key}, {k_no_button}, false, false, "", ""},
    {"next view",
     {"View 1 Button", "View 2 Button", "View 3 Button"},
     {SDL_SCANCODE_V, k_no_key},
     {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, k_no_button},
     false,
     false,
     "V",
     "LB"},
};
// current_ has 16 entries and is indexed by row, so a seventeenth row would write past its end.
static_assert(std::size(k_rows) <= 16, "DesktopControls keeps a cycle position for each row");

// The actions that press no control, for the help text: before the table's and after them.
struct OtherAction {
    const char* action;
    const char* keys;
    const char* pad;
};
constexpr OtherAction k_moving[] = {
    {"walk", "W A S D or the arrow keys", "left stick"},
    {"look",
     "the mouse with its right button held, or the\npointer captured (a click on the view captures it, "
     "Escape lets go)",
     "right stick"},
};
constexpr OtherAction k_game[] = {
    {"pause / resume", "Escape (a phone's back key)", "Start"},
    {"full screen", "F11 or Alt+Enter (on and off)", ""},
};

// Stops at the first null name. Entries a row leaves out are null by aggregate initialisation, so
// short lists need no end mark.
size_t count_of(const ControlRow& r) {
    size_t n = 0;
    while (n < std::size(r.controls) && r.controls[n])
        ++n;
    return n;
}

// One action in three columns; a '\n' in the keys' text continues them on a line of their own.
void append_line(std::string& out, const char* action, const char* keys, const char* pad) {
    // resize() cuts as well as pads: with the two spaces of indent, an action may have at most 16
    // characters.
    constexpr size_t k_keys_column = 18, k_pad_column = 66;
    std::string line = "  ";
    line += action;
    line.resize(k_keys_column, ' ');
    const char* rest = std::strchr(keys, '\n');
    line.append(keys, rest ? static_cast<size_t>(rest - keys) : std::strlen(keys));
    if (*pad) {
        // Keeps at least one space when the keys' text runs past the pad column: 50 characters end
        // at 68, so the pad text starts at 69.
        line.resize(std::max(k_pad_column, line.size() + 1), ' ');
        line += pad;
    }
    out += line + "\n";
    if (rest) out += std::string(k_keys_column, ' ') + (rest + 1) + "\n";
}

}  // namespace

std::span<const ControlRow> control_rows() {
    return k_rows;
}

std::string controls_text() {
    std::string out;
    append_line(out, "action", "keys and mouse", "controller");
    for (const OtherAction& a : k_moving)
        append_line(out, a.action, a.keys, a.pad);
    // Rows without an action are still live keys; F2 and F3 are already named on the line of "view
    // 1, 2, 3".
    for (const ControlRow& r : k_rows)
        if (r.action) append_line(out, r.action, r.keys_text, r.pad_text);
    for (const OtherAction& a : k_game)
        append_line(out, a.action, a.keys, a.pad);
    return out;
}

DesktopControls::DesktopControls() = default;

// True means the table has the key, even if press() then ignores it as a repeat or because of a
// pause. The first row that lists the key wins, so a key in two rows would work just the first.
bool DesktopControls::key(SDL_Scancode key, bool down, InputSink& sink) {
    for (size_t r = 0; r < std::size(k_rows); ++r)
        for (const SDL_Scancode k : k_rows[r].keys) {
            if (k == k_no_key) break;
            if (k != key) continue;
            act(static_cast<int>(key), r, down, sink);
            return true;
        }
    return false;
}

bool DesktopControls::pad_button(SDL_GameControllerButton button, bool down, InputSink& sink) {
    for (size_t r = 0; r < std::size(k_rows); ++r)
        for (const SDL_GameControllerButton b : k_rows[r].pad) {
            if (b == k_no_button) break;
            if (b != button) continue;
            // The offset keeps buttons apart from keys in held_: SDL's scancodes stay below 512,
            // while button A, numbered 0, becomes source 1000.
            act(k_pad_source + static_cast<int>(button), r, down, sink);
            return true;
        }
    return false;
}

void DesktopControls::right_trigger(float value, InputSink& sink) {
    // Two levels keep a trigger resting near one of them from flickering: 0.5 presses, a drop to
    // 0.4 still holds, 0.3 lets go.
    const bool down = trigger_down_ ? value > k_trigger_release : value >= k_trigger_press;
    if (down == trigger_down_) return;
    trigger_down_ = down;
    act_on_marked(&ControlRow::right_trigger, k_trigger_source, down, sink);
}

void DesktopControls::captured_click(bool down, InputSink& sink) {
    act_on_marked(&ControlRow::captured_click, k_mouse_source, down, sink);
}

void DesktopControls::act(int source, size_t row, bool down, InputSink& sink) {
    if (down)
        press(source, row, sink);
    else
        release(source, sink);
}

// Acts on the first marked row and stops, so a mark set on a second row would have no effect.
void DesktopControls::act_on_marked(bool ControlRow::*mark, int source, bool down, InputSink& sink) {
    for (size_t r = 0; r < std::size(k_rows); ++r)
        if (k_rows[r].*mark) {
            act(source, r, down, sink);
            return;
        }
}

// Compares names, not pointers, since different rows may name the same control.
bool DesktopControls::holds(const char* control) const {
    for (int i = 0; i < held_count_; ++i)
        if (std::strcmp(held_[i].control, control) == 0) return true;
    return false;
}

// Cycles that hold the control move to it, so that after F2 a press of V shows view 3, and after 1 a press
// of Q puts the torch back in hand.
void DesktopControls::moved_to(const char* control) {
    for (size_t r = 0; r < std::size(k_rows); ++r)
        for (size_t i = 0; i < count_of(k_rows[r]); ++i)
            if (std::strcmp(k_rows[r].controls[i], control) == 0) current_[r] = static_cast<uint8_t>(i);
}

void DesktopControls::press(int source, size_t row, InputSink& sink) {
    // A refused press leaves no entry in held_, so the matching release later finds nothing and
    // does nothing.
    if (sink.paused() || held_count_ == k_max_held) return;
    for (int i = 0; i < held_count_; ++i)
        if (held_[i].source == source) return;  // a repeat
    const ControlRow& r = k_rows[row];
    const size_t n = count_of(r);
    // current_ starts at 0, the state a scene starts in, so the first Shift takes entry 1, "Run
    // Button". From the third view, (2 + 1) % 3 = 0 leads back to the first.
    const char* control = n > 1 ? r.controls[(current_[row] + 1) % n] : r.controls[0];
    // If another source already holds the control the sink is not told again, but this source is
    // still recorded below, so the control stays down until both let go.
    if (!holds(control) && !sink.press_control(control)) return;  // a toggle that did not take stays put
    moved_to(control);
    held_[held_count_++] = {source, control};
}

void DesktopControls::release(int source, InputSink& sink) {
    for (int i = 0; i < held_count_; ++i) {
        if (held_[i].source != source) continue;
        const char* control = held_[i].control;
        // The last entry fills the gap, as order does not matter. The entry has to go before
        // holds() is asked, or the control would find itself and never be released.
        held_[i] = held_[--held_count_];
        if (!holds(control)) sink.release_control(control);
        return;
    }
}

void DesktopControls::release_all(InputSink& sink) {
    // Each release() removes one entry, so the loop ends; taking the last one avoids moving any.
    while (held_count_ > 0)
        release(held_[held_count_ - 1].source, sink);
    trigger_down_ = false;
}

void DesktopControls::forget_all() {
    held_count_ = 0;
    trigger_down_ = false;
}

// Touches just the cycle positions; what is held stays held.
void DesktopControls::restart_cycles() {
    for (uint8_t& c : current_)
        c = 0;
}

}  // namespace engine::platform
