// Calls bound in scene data that run once, when the object's components start: how a scene starts a cycle
// of a behaviour's own (a zombie's or the monster's walk/idle) that nothing in the game starts by itself.
#pragma once

#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/TypeRegistry.h"
#include "engine/ui/UiBindings.h"

class StartCalls : public engine::Component {
  public:
    // In the form of a control's calls (UiBindings); a null target is this object.
    std::vector<std::string> on_start;
    std::vector<engine::ObjectRef> on_start_targets;

    void awake() override;
    void start() override;

    static void reflect(engine::TypeBuilder<StartCalls>& t);

  private:
    engine::UiBindings bindings_;
};
