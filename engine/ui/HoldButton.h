// A button read by holding: held while a pointer that pressed it is down (jump, fire).
#pragma once

#include "engine/core/TypeRegistry.h"
#include "engine/ui/PointerTarget.h"

namespace engine {

class HoldButton : public PointerTarget {
  public:
    // True while any pointer that pressed the button is down, wherever it has moved since.
    bool held() const { return !holders_.empty(); }

    void pointer_pressed(const PointerEvent& e) override { holders_.add(e.pointer_id); }
    void pointer_released(const PointerEvent& e) override { holders_.remove(e.pointer_id); }
    static void reflect(TypeBuilder<HoldButton>&) {}

  protected:
    void let_go() override { holders_.clear(); }

  private:
    PointerSet holders_;
};

}  // namespace engine
