// Story-level scripted events. The bomb planter and its health are already read by the chasers' bomb mode,
// and the chasers disable the duel's stab controls through it.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/TypeRegistry.h"
#include "engine/ui/Widgets.h"

class Level4Script : public engine::Component {
  public:
    engine::ObjectRef bombPlantingManL9;
    engine::Ref<engine::Image> bombPlantingManHealthL9;

    // Disables the image, the button and the child image of the stab button and the image of the stab text,
    // so the stab button cannot be pressed in the duel that follows.
    void DisableZombieBiteButtons();

    static void reflect(engine::TypeBuilder<Level4Script>& t);
};
