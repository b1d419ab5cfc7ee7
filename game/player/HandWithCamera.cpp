// HandWithCamera: the hand group's active flag follows the enabled flag of the camera it hangs from.
#include "game/player/HandWithCamera.h"

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/render/Camera.h"

void HandWithCamera::update() {
    engine::SceneObject* held = hand.get();
    const engine::Camera* camera = object().get_component<engine::Camera>();
    if (!held || !camera) {
        if (warned_.first())
            engine::log::warning("HandWithCamera on \"%s\": %s; the hand is not switched",
                                 object().name().c_str(),
                                 held ? "no Camera on this object" : "no hand object");
        return;
    }
    // This is the Camera component's own flag, so the object that holds it can stay active while
    // the hand is hidden.
    const bool show = camera->enabled();
    // Comparing with the hand's own flag first means set_active is called on a change, not every
    // frame.
    if (held->active_self() != show) held->set_active(show);
}

void HandWithCamera::reflect(engine::TypeBuilder<HandWithCamera>& t) {
    t.field("hand", &HandWithCamera::hand);
}
