// Holds the three torch-effect templates the torch ray places on zombies: stunned, burnt by fire, burnt away.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/TypeRegistry.h"

class CommonScript;

class LightTrigerAction : public engine::Component {
  public:
    engine::TemplateRef ZombieStunned;
    engine::TemplateRef ZombieFireBurnt;
    engine::TemplateRef ZombieVFXBurnt;
    engine::Ref<CommonScript> cmnObj;  // found at creation

    void awake() override;
    static void reflect(engine::TypeBuilder<LightTrigerAction>& t);
};
