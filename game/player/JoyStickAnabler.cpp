/*
 * On start, walks the joyStick list of the scene's MyGamePlay and enables each entry's Image,
 * logging and skipping empty entries; without a MyGamePlay it changes nothing.
 */
#include "game/player/JoyStickAnabler.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/ui/Widgets.h"
#include "game/level/MyGamePlay.h"

void JoyStickAnabler::start() {
    MyGamePlay* play = engine::find_object_of_type<MyGamePlay>();
    if (!play) {
        engine::log::warning("JoyStickAnabler: no MyGamePlay in the scene; the stick stays as it is");
        return;
    }
    for (const engine::ObjectRef& o : play->joyStick) {
        engine::SceneObject* stick = o.get();
        if (!stick) {
            engine::log::warning("JoyStickAnabler: an entry of MyGamePlay.joyStick is empty; skipped");
            continue;
        }
        // A stick object without an Image is passed over with no log line.
        if (engine::Image* image = stick->get_component<engine::Image>()) image->set_enabled(true);
    }
}
