// The main menu. Its carousel cursor is shared state already: a killed zombie's hit count is reset to it.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/TypeRegistry.h"

class MyMenuScript : public engine::Component {
  public:
    // Index of the item under the carousel cursor (0-3 weapons, 4-7 torches).
    inline static int charContr = 0;

    static void reflect(engine::TypeBuilder<MyMenuScript>& t) { t.static_field("charContr", &charContr); }
};
