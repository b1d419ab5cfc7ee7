// A marker component of the ad set-up in scene data; it has no fields and does nothing.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/TypeRegistry.h"

class AdmobController : public engine::Component {
  public:
    static void reflect(engine::TypeBuilder<AdmobController>&) {}
};
