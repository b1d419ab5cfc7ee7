// Stands in for the intro sequence until it is built: a short pause on the intro scene's title card, then
// the stored level loads, as the end of the intro will.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/TypeRegistry.h"

class LoadStoredLevel : public engine::Component {
  public:
    float delay = 2;  // game seconds on the title card

    void start() override;
    void LoadLevel();

    static void reflect(engine::TypeBuilder<LoadStoredLevel>& t);
};
