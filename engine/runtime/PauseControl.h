// The on-screen pause control: a scene's button calls "PauseControl.pause" and the engine pauses, which
// brings up the pause menu. Phones without a back key (and players who never think of Escape) need it.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/TypeRegistry.h"

namespace engine {

class PauseControl : public Component {
  public:
    // Pauses the running engine; pausing twice is one pause.
    void pause();

    static void reflect(TypeBuilder<PauseControl>& t);
};

}  // namespace engine
