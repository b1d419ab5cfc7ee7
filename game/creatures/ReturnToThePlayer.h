// The monster's return after a defeat. Its arming distance is shared state already: a hit on the monster
// re-arms it.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/TypeRegistry.h"

class ReturnToThePlayer : public engine::Component {
  public:
    // One-shot distance trigger: fires when the distance falls to it; -1 = disarmed.
    inline static float resetDist = 3;

    static void reflect(engine::TypeBuilder<ReturnToThePlayer>& t) {
        t.static_field("resetDist", &resetDist);
    }
};
