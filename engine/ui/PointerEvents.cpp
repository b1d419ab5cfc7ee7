// PointerEvents: press and release bindings.
#include "engine/ui/PointerEvents.h"

namespace engine {

// Fires the down calls on a pointer's press and the up calls on its release, with pressers_
// deciding which events count.
void PointerEvents::refresh_bindings() {
    down_bindings_.parse(*this, "on_pointer_down", on_pointer_down, on_pointer_down_targets);
    up_bindings_.parse(*this, "on_pointer_up", on_pointer_up, on_pointer_up_targets);
}

void PointerEvents::pointer_pressed(const PointerEvent& e) {
    if (pressers_.add(e.pointer_id)) down_bindings_.fire(*this);
}

void PointerEvents::pointer_released(const PointerEvent& e) {
    // After let_go() has emptied the set, or when a full set refused the press, the release finds
    // no entry and fires nothing.
    if (pressers_.remove(e.pointer_id)) up_bindings_.fire(*this);
}

void PointerEvents::reflect(TypeBuilder<PointerEvents>& t) {
    t.calls("on_pointer_down", &PointerEvents::on_pointer_down, "on_pointer_down_targets",
            &PointerEvents::on_pointer_down_targets)
        .calls("on_pointer_up", &PointerEvents::on_pointer_up, "on_pointer_up_targets",
               &PointerEvents::on_pointer_up_targets);
}

}  // namespace engine
