// Joystick: deflection from the owning pointer's offset, clamped to the unit circle.
#include "engine/ui/Joystick.h"

#include "engine/core/SceneObject.h"
#include "engine/ui/UiLayout.h"

namespace engine {

bool Joystick::geometry(Vec2 screen_size, Vec2& centre, float& range) const {
    Rect rect;
    float scale = 1;
    if (!UiLayout::try_screen_rect(object(), screen_size, rect, &scale)) return false;
    centre = rect.centre();
    range = handle_range > 0 ? handle_range * scale : rect.w * 0.5f;
    return true;
}

bool Joystick::screen_point_for(Vec2 deflection, Vec2 screen_size, Vec2& out) const {
    Vec2 centre;
    float range = 0;
    if (!geometry(screen_size, centre, range)) return false;
    out = {centre.x + deflection.x * range, centre.y - deflection.y * range};
    return true;
}

void Joystick::follow(const PointerEvent& e) {
    Vec2 centre;
    float range = 0;
    if (!geometry(e.screen_size, centre, range) || range <= 0) {
        deflection_ = {};
        return;
    }
    Vec2 d{(e.position.x - centre.x) / range, (centre.y - e.position.y) / range};
    const float length = d.length();
    if (length > 1) d = d * (1 / length);
    deflection_ = length < dead_zone ? Vec2{} : d;
}

void Joystick::pointer_pressed(const PointerEvent& e) {
    if (owner_ >= 0) return;
    owner_ = e.pointer_id;
    follow(e);
}

void Joystick::pointer_moved(const PointerEvent& e) {
    if (e.pointer_id == owner_) follow(e);
}

void Joystick::pointer_released(const PointerEvent& e) {
    if (e.pointer_id == owner_) let_go();
}

void Joystick::let_go() {
    owner_ = -1;
    deflection_ = {};
}

void Joystick::reflect(TypeBuilder<Joystick>& t) {
    t.field("handle_range", &Joystick::handle_range).field("dead_zone", &Joystick::dead_zone);
}

}  // namespace engine
