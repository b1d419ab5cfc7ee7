// A drag area (the look control): reports how far the pointer holding it moved this frame.
#pragma once

#include <cstdint>

#include "engine/core/Math.h"
#include "engine/core/TypeRegistry.h"
#include "engine/ui/PointerTarget.h"

namespace engine {

class TouchField : public PointerTarget {
  public:
    // This frame's movement of the pointer holding the field: screen pixels, x right, y up (dragging up
    // gives a positive y). Zero when nothing holds the field or its pointer did not move this frame.
    Vec2 drag() const;
    // True while a pointer that pressed the field is down; that pointer owns it until released.
    bool touched() const { return owner_ >= 0; }

    void pointer_pressed(const PointerEvent& e) override;
    void pointer_moved(const PointerEvent& e) override;
    void pointer_released(const PointerEvent& e) override;
    static void reflect(TypeBuilder<TouchField>&) {}

  protected:
    void let_go() override { owner_ = -1; }

  private:
    int owner_ = -1;
    Vec2 drag_;
    uint64_t drag_frame_ = UINT64_MAX;  // the frame drag_ belongs to
};

}  // namespace engine
