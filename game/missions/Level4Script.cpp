// Story-level scripted events: the bomb planter's scene data, and switching off the duel's stab controls.
#include "game/missions/Level4Script.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/ui/Button.h"
#include "game/level/MyGamePlay.h"

namespace {

void disable(engine::Component* c, const char* what) {
    if (c) {
        c->set_enabled(false);
    } else {
        engine::log::warning("Level4Script.DisableZombieBiteButtons: no %s; skipped", what);
    }
}

}  // namespace

void Level4Script::DisableZombieBiteButtons() {
    MyGamePlay* gp = engine::find_object_of_type<MyGamePlay>();
    if (!gp) {
        engine::log::warning("Level4Script.DisableZombieBiteButtons: no MyGamePlay in the scene; skipped");
        return;
    }
    if (engine::SceneObject* btn = gp->stabStabBtn.get()) {
        disable(btn->get_component<engine::Image>(), "image on the stab button");
        disable(btn->get_component<engine::Button>(), "button on the stab button");
        const auto& children = btn->transform().children();
        disable(children.empty() ? nullptr : children.front()->object().get_component<engine::Image>(),
                "image on the stab button's child");
    } else {
        engine::log::warning("Level4Script.DisableZombieBiteButtons: MyGamePlay has no stabStabBtn; skipped");
    }
    if (engine::SceneObject* txt = gp->stabStabTxt.get()) {
        disable(txt->get_component<engine::Image>(), "image on the stab text");
    } else {
        engine::log::warning("Level4Script.DisableZombieBiteButtons: MyGamePlay has no stabStabTxt; skipped");
    }
}

void Level4Script::reflect(engine::TypeBuilder<Level4Script>& t) {
    t.field("bombPlantingManL9", &Level4Script::bombPlantingManL9)
        .field("bombPlantingManHealthL9", &Level4Script::bombPlantingManHealthL9)
        .method("DisableZombieBiteButtons", &Level4Script::DisableZombieBiteButtons);
}
