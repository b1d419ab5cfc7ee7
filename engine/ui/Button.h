// A clickable control: a press and a release over the same button, while it is interactable, runs the
// calls bound to its click in scene data.
#pragma once

#include <string>
#include <vector>

#include "engine/core/Handle.h"
#include "engine/core/TypeRegistry.h"
#include "engine/ui/PointerTarget.h"
#include "engine/ui/UiBindings.h"

namespace engine {

class Button : public PointerTarget {
  public:
    // Calls run on click (see UiBindings for the form), and their targets (null: this object).
    std::vector<std::string> on_click;
    std::vector<ObjectRef> on_click_targets;

    bool interactable() const { return interactable_; }
    // Turning a button off also drops a press in progress, so it cannot click when turned back on.
    void set_interactable(bool on);
    // True while a pointer that pressed it (while interactable) is down.
    bool pressed() const { return presser_ >= 0; }
    // Runs the click calls as a release over the button would (when interactable).
    void click();
    // Re-reads on_click after code changed it past awake.
    void refresh_bindings();
    const UiBindings& click_bindings() const { return click_bindings_; }

    void awake() override { refresh_bindings(); }
    void pointer_pressed(const PointerEvent& e) override;
    void pointer_released(const PointerEvent& e) override;
    static void reflect(TypeBuilder<Button>& t);

  protected:
    void let_go() override { presser_ = -1; }

  private:
    bool interactable_ = true;
    int presser_ = -1;
    UiBindings click_bindings_;
};

}  // namespace engine
