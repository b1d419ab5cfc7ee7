// Button: press-and-release clicks and their bound calls.
#include "engine/ui/Button.h"

namespace engine {

// Remembers the first pointer to press while interactable, and turns that pointer's release over
// the button into one run of the parsed click calls.
void Button::set_interactable(bool on) {
    interactable_ = on;
    if (!on) presser_ = -1;
}

void Button::click() {
    if (interactable_) click_bindings_.fire(*this);
}

void Button::refresh_bindings() {
    click_bindings_.parse(*this, "on_click", on_click, on_click_targets);
}

void Button::pointer_pressed(const PointerEvent& e) {
    if (interactable_ && presser_ < 0) presser_ = e.pointer_id;
}

void Button::pointer_released(const PointerEvent& e) {
    if (e.pointer_id != presser_) return;
    // Cleared before click() runs, so the bound calls see pressed() as false and may press or
    // disable the button afresh.
    presser_ = -1;
    if (e.over) click();
}

void Button::reflect(TypeBuilder<Button>& t) {
    t.property("interactable", &Button::interactable, &Button::set_interactable)
        .calls("on_click", &Button::on_click, "on_click_targets", &Button::on_click_targets);
}

}  // namespace engine
