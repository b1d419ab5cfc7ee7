// The selection demo's shared state. The demo scene itself (the weapon and torch try-outs) lives here too
// once it is built; the player's body already reads which demo mode is running.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/TypeRegistry.h"

class SelectionDemoScript : public engine::Component {
  public:
    // 0 normal play, 1 weapon demo, 2 torch demo. Written by the menu; carries over into the scene it loads.
    inline static int isWeaponDemo = 0;

    static void reflect(engine::TypeBuilder<SelectionDemoScript>& t) {
        t.static_field("isWeaponDemo", &isWeaponDemo);
    }
};
