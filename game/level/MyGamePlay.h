// The level's flow and HUD. This holds the state other components already read: the item models in hand
// (their animation players) and the on-screen stick objects. Screens, countdown and firing build on it.
#pragma once

#include <vector>

#include "engine/anim/AnimationPlayer.h"
#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/TypeRegistry.h"

class MyGamePlay : public engine::Component {
public:
    // The on-screen stick objects; their image components are switched on or off.
    std::vector<engine::ObjectRef> joyStick;

    // The chosen weapon's and torch's models in hand; stale after a scene load until the next level sets them.
    inline static engine::Ref<engine::AnimationPlayer> weaponFetched;
    inline static engine::Ref<engine::AnimationPlayer> torchFetched;

    static void reflect(engine::TypeBuilder<MyGamePlay>& t) {
        t.field("joyStick", &MyGamePlay::joyStick)
            .static_field("weaponFetched", &weaponFetched)
            .static_field("torchFetched", &torchFetched);
    }
};
