// Joystick: deflection from the owning pointer's offset, clamped to the unit circle; the knob follows it.
#include "engine/ui/Joystick.h"

#include "engine/core/SceneObject.h"
#include "engine/ui/UiLayout.h"
#include "engine/ui/Widgets.h"

namespace engine {

// Turns the owning pointer's position into a deflection and shifts the knob to match. Press and
// move go through follow(), which gets the centre and range from geometry() and hands over to
// place_knob(); release, disabling and cancel end in let_go(). screen_point_for() is the inverse
// mapping, which lets scripted input steer the stick.
bool Joystick::geometry(Vec2 screen_size, Vec2& centre, float& range, float& scale) const {
    Rect rect;
    if (!UiLayout::try_screen_rect(object(), screen_size, rect, &scale)) return false;
    centre = rect.centre();
    // A handle_range of 50 at scale 2 gives 100 screen pixels; the fallback width is in screen
    // pixels already.
    range = handle_range > 0 ? handle_range * scale : rect.w * 0.5f;
    return true;
}

bool Joystick::screen_point_for(Vec2 deflection, Vec2 screen_size, Vec2& out) const {
    Vec2 centre;
    float range = 0, scale = 1;
    if (!geometry(screen_size, centre, range, scale)) return false;
    out = {centre.x + deflection.x * range, centre.y - deflection.y * range};
    return true;
}

void Joystick::follow(const PointerEvent& e) {
    Vec2 centre;
    float range = 0, scale = 1;
    if (!geometry(e.screen_size, centre, range, scale) || range <= 0) {
        deflection_ = {};
        place_knob(0);
        return;
    }
    Vec2 d{(e.position.x - centre.x) / range, (centre.y - e.position.y) / range};
    const float length = d.length();
    // With a range of 50, an offset of (150, 200) gives (3, 4), length 5, which becomes (0.6,
    // 0.8).
    if (length > 1) d = d * (1 / length);
    deflection_ = length < dead_zone ? Vec2{} : d;
    place_knob(scale > 0 ? range / scale : 0);
}

void Joystick::place_knob(float range) {
    SceneObject* k = knob.get();
    UiRect* r = k ? k->get_component<UiRect>() : nullptr;
    if (!r) return;
    // Captured on the first placement, before any shift. Later placements start from these offsets
    // and not from the current ones, so shifts do not add up and a zero shift restores the scene's
    // layout.
    if (!knob_rest_known_) {
        knob_rest_min_ = r->offset_min;
        knob_rest_max_ = r->offset_max;
        knob_rest_known_ = true;
    }
    const Vec2 shift = deflection_ * range;  // y up, as rect offsets are
    r->offset_min = knob_rest_min_ + shift;
    r->offset_max = knob_rest_max_ + shift;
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
    place_knob(0);
}

void Joystick::reflect(TypeBuilder<Joystick>& t) {
    t.field("handle_range", &Joystick::handle_range)
        .field("dead_zone", &Joystick::dead_zone)
        .field("knob", &Joystick::knob);
}

}  // namespace engine
