// FirstPersonBody: the figure's layer, and the follow camera's mask set from the controller's pull-back.
#include "game/player/FirstPersonBody.h"

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/render/Camera.h"
#include "game/player/Controller.h"

namespace {

// Recurses through all descendants and overwrites their layers, but leaves the layer of `t` itself
// alone.
void set_layer_below(engine::Transform& t, int layer) {
    for (engine::Transform* child : t.children()) {
        child->object().set_layer(layer);
        set_layer_below(*child, layer);
    }
}

}  // namespace

// Runs once, so a child attached later keeps the layer it came with.
void FirstPersonBody::awake() {
    set_layer_below(transform(), object().layer());
}

void FirstPersonBody::update() {
    Controller* c = controller.get();
    engine::SceneObject* follow = c ? c->_camera.get() : nullptr;
    engine::Camera* camera = follow ? follow->get_component<engine::Camera>() : nullptr;
    if (!camera) {
        if (warned_.first())
            engine::log::warning(
                "FirstPersonBody on \"%s\": no controller with a camera; the figure shows in "
                "every view",
                object().name().c_str());
        return;
    }
    const int layer = object().layer();
    // The mask has 32 bits, and shifting by a negative or larger amount is undefined.
    if (layer < 0 || layer > 31) return;
    const unsigned bit = 1u << layer;
    const unsigned mask = static_cast<unsigned>(camera->culling_mask);
    const bool inside = c->cameraDistance < k_inside_distance;
    // Only this layer's bit changes. On layer 8 the bit is 256: preset 1 (distance 0) clears it,
    // presets 2 (1.35) and 3 (5) set it, and the camera's other layers stay as they were.
    camera->culling_mask = static_cast<int>(inside ? mask & ~bit : mask | bit);
}

void FirstPersonBody::reflect(engine::TypeBuilder<FirstPersonBody>& t) {
    t.field("controller", &FirstPersonBody::controller);
}
