// On the bite duel's template: chooses which duel animation plays (the zombie's bite or the player's knife).
#pragma once

#include "engine/anim/AnimationPlayer.h"
#include "engine/core/Component.h"
#include "engine/core/TypeRegistry.h"

class ZombieBiteAnimSpeed : public engine::Component {
  public:
    engine::Ref<engine::AnimationPlayer> zombieIsAttacking;
    engine::Ref<engine::AnimationPlayer> zombieIsAttacked;

    void start() override;
    static void reflect(engine::TypeBuilder<ZombieBiteAnimSpeed>& t);
};
