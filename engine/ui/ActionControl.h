// The component behind a button that engine code builds (a pause menu, say): the button's click calls
// "ActionControl.press", which runs what the builder gave. Scene data has no use for it.
#pragma once

#include <functional>

#include "engine/core/Component.h"
#include "engine/core/TypeRegistry.h"

namespace engine {

class ActionControl : public Component {
  public:
    std::function<void()> on_press;

    void press() {
        if (on_press) on_press();
    }
    static void reflect(TypeBuilder<ActionControl>& t) { t.method("press", &ActionControl::press); }
};

}  // namespace engine
