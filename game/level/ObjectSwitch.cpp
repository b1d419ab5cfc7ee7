// Switching an ObjectSwitch's targets on and off.
#include "game/level/ObjectSwitch.h"

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"

// Brings a list of scene objects in or takes them away: both bound calls share one pass over the
// targets, and an empty entry does not stop it from reaching those after it.
void ObjectSwitch::set_all(bool on) {
    for (size_t i = 0; i < targets.size(); ++i) {
        if (engine::SceneObject* o = targets[i].get()) {
            o->set_active(on);
        } else {
            // Logged again on each switch, with the entry's position in the list.
            engine::log::warning("ObjectSwitch on \"%s\": targets[%zu] is empty; skipped",
                                 object().name().c_str(), i);
        }
    }
}

void ObjectSwitch::activate() {
    set_all(true);
}

void ObjectSwitch::deactivate() {
    set_all(false);
}

void ObjectSwitch::reflect(engine::TypeBuilder<ObjectSwitch>& t) {
    t.field("targets", &ObjectSwitch::targets)
        .method("activate", &ObjectSwitch::activate)
        .method("deactivate", &ObjectSwitch::deactivate);
}
