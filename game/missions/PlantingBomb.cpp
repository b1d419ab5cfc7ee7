// The camera is found once, among the children, active or not.
#include "game/missions/PlantingBomb.h"

#include "engine/render/Camera.h"

// Aims a child camera at a point every frame: start() caches the camera and update() turns it, so
// a camera added after start() is not picked up.
void PlantingBomb::start() {
    camera_ = object().get_component_in_children<engine::Camera>(true);
}

void PlantingBomb::update() {
    engine::SceneObject* point = refs_.object(camLookPoint, "camLookPoint");
    engine::Camera* cam = camera_.get();
    if (!cam) refs_.report_missing("Camera among its children");
    // The point's position is read anew each frame, so a moving point is followed; with either one
    // missing, the camera is not turned.
    if (cam && point) cam->transform().look_at(point->transform().position());
}

void PlantingBomb::reflect(engine::TypeBuilder<PlantingBomb>& t) {
    t.field("camLookPoint", &PlantingBomb::camLookPoint);
}
