// Shows the on-screen stick when its object starts: enables the image on every stick object of the level.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/TypeRegistry.h"

class JoyStickAnabler : public engine::Component {
  public:
    void start() override;
    static void reflect(engine::TypeBuilder<JoyStickAnabler>&) {}
};
