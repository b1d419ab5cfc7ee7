// PortraitInset: the group's top offset, from the window's shape, every frame.
#include "game/level/PortraitInset.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/UiInput.h"
#include "engine/ui/Widgets.h"

// Shifts the rect's top edge by the difference between the inset wanted for the window's present
// shape and the one already taken off, so the authored offset survives repeated turns.
void PortraitInset::update() {
    engine::UiRect* rect = object().get_component<engine::UiRect>();
    const engine::UiInput* input = engine::Engine::current()->find_service<engine::UiInput>();
    if (!rect || !input) {
        if (warned_.first())
            engine::log::warning(
                "PortraitInset on \"%s\": %s; the group keeps its place", object().name().c_str(),
                rect ? "no UI input to tell the window's shape" : "no UiRect on this object");
        return;
    }
    const engine::Vec2 screen = input->screen_size();
    // A square window counts as landscape.
    const float wanted = screen.y > screen.x ? top : 0;
    if (wanted == applied_) return;
    // With top at 45, portrait takes 45 off; turning back subtracts 0 - 45, which restores it.
    rect->offset_max.y -= wanted - applied_;
    applied_ = wanted;
}

void PortraitInset::reflect(engine::TypeBuilder<PortraitInset>& t) {
    t.field("top", &PortraitInset::top);
}
