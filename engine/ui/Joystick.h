// An on-screen stick: the pointer holding it deflects it by its offset from the stick's centre, and its knob
// (if it has one) shows where.
#pragma once

#include "engine/core/Handle.h"
#include "engine/core/Math.h"
#include "engine/core/TypeRegistry.h"
#include "engine/ui/PointerTarget.h"

namespace engine {

class Joystick : public PointerTarget {
  public:
    // Distance from the centre to full deflection, in reference pixels; 0 or less: half the rect's width.
    float handle_range = 0;
    // Deflections shorter than this (0..1) read as zero; longer ones are kept as they are.
    float dead_zone = 0;
    // The knob: an object with a UiRect (a child of the stick, centred on it) that is moved from where the
    // scene puts it by the deflection times the handle range, so it sits under the finger holding the
    // stick and back in the middle when let go. Empty: no knob.
    ObjectRef knob;

    // -1..1 on each axis, x right, y up, at most length 1. Zero when released.
    Vec2 deflection() const { return deflection_; }
    // True while the pointer that pressed the stick is down; that pointer owns it until released.
    bool held() const { return owner_ >= 0; }
    // The screen point a pointer takes to deflect the stick by `deflection`; false when it has no rect.
    bool screen_point_for(Vec2 deflection, Vec2 screen_size, Vec2& out) const;

    void pointer_pressed(const PointerEvent& e) override;
    void pointer_moved(const PointerEvent& e) override;
    void pointer_released(const PointerEvent& e) override;
    static void reflect(TypeBuilder<Joystick>& t);

  protected:
    void let_go() override;

  private:
    // Centre and range in screen pixels, and the canvas scale; false without a rect.
    bool geometry(Vec2 screen_size, Vec2& centre, float& range, float& scale) const;
    void follow(const PointerEvent& e);
    // Moves the knob to the deflection; `range` in reference pixels.
    void place_knob(float range);

    int owner_ = -1;
    Vec2 deflection_;
    bool knob_rest_known_ = false;
    Vec2 knob_rest_min_, knob_rest_max_;  // the knob's offsets as the scene set them
};

}  // namespace engine
