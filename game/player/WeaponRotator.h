// Spins its object (an item model on display) about its own axes by a fixed number of degrees per frame.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/TypeRegistry.h"

class WeaponRotator : public engine::Component {
  public:
    float xx = 0;
    float yy = 0;
    float zz = 0;

    void update() override;
    static void reflect(engine::TypeBuilder<WeaponRotator>& t);
};
