// Calls bound to the press and the release of an object by a pointer (wherever the release happens).
#pragma once

#include <string>
#include <vector>

#include "engine/core/Handle.h"
#include "engine/core/TypeRegistry.h"
#include "engine/ui/PointerTarget.h"
#include "engine/ui/UiBindings.h"

namespace engine {

class PointerEvents : public PointerTarget {
  public:
    // Calls (see UiBindings for the form) and their targets (null: this object).
    std::vector<std::string> on_pointer_down;
    std::vector<ObjectRef> on_pointer_down_targets;
    std::vector<std::string> on_pointer_up;
    std::vector<ObjectRef> on_pointer_up_targets;

    // Re-reads the call lists after code changed them past awake.
    void refresh_bindings();

    void awake() override { refresh_bindings(); }
    void pointer_pressed(const PointerEvent& e) override;
    void pointer_released(const PointerEvent& e) override;
    static void reflect(TypeBuilder<PointerEvents>& t);

  protected:
    void let_go() override { pressers_.clear(); }

  private:
    PointerSet pressers_;
    UiBindings down_bindings_;
    UiBindings up_bindings_;
};

}  // namespace engine
