// Shows which pace is on: the run button's face lit while the player runs (MyPlayer.runContr 1), the walk
// button's while they walk.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Math.h"
#include "engine/core/TypeRegistry.h"
#include "engine/ui/Widgets.h"

class PaceButtons : public engine::Component {
  public:
    engine::Ref<engine::Image> run;
    engine::Ref<engine::Image> walk;
    engine::Color on{0.95f, 0.72f, 0.3f, 0.85f};  // sRGB
    engine::Color off{1, 1, 1, 0.3f};

    // Every frame, as other code writes the pace too (a trigger or the monster stops the player).
    void update() override;

    static void reflect(engine::TypeBuilder<PaceButtons>& t);
};
