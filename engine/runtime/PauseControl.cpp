// The pause button's action.
#include "engine/runtime/PauseControl.h"

#include "engine/core/Engine.h"

namespace engine {

void PauseControl::pause() {
    // With no current engine, the press does nothing.
    if (Engine* e = Engine::current()) e->set_paused(true);
}

void PauseControl::reflect(TypeBuilder<PauseControl>& t) {
    // Scenes call the action by this string, so renaming it breaks their buttons.
    t.method("pause", &PauseControl::pause);
}

}  // namespace engine
