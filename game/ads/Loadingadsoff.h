// Makes an ad overlay remove itself: as long after it appears as the controller waits before showing an ad.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/TypeRegistry.h"

class Loadingadsoff : public engine::Component {
  public:
    void on_enable() override;  // each time the overlay appears
    engine::Routine adsoff();

    static void reflect(engine::TypeBuilder<Loadingadsoff>&) {}
};
