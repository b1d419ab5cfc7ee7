// A switch that scene controls call to bring objects in or take them away, with nothing else attached
// (LevelScript.EnableEnemies also fades the screen from black, which a plain button press must not).
#pragma once

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/TypeRegistry.h"

class ObjectSwitch : public engine::Component {
  public:
    std::vector<engine::ObjectRef> targets;

    // Every target, active or inactive; empty entries are skipped with a log line.
    void activate();
    void deactivate();

    static void reflect(engine::TypeBuilder<ObjectSwitch>& t);

  private:
    void set_all(bool on);
};
