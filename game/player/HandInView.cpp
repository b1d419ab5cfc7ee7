// HandInView: the hand's offset in its camera from the field of view and the window's aspect.
#include "game/player/HandInView.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/render/Camera.h"
#include "engine/ui/UiInput.h"

void HandInView::update() {
    const engine::Transform* parent = transform().parent();
    const engine::Camera* camera = parent ? parent->object().get_component<engine::Camera>() : nullptr;
    const engine::UiInput* input = engine::Engine::current()->find_service<engine::UiInput>();
    if (!camera || !input) {
        if (warned_.first())
            engine::log::warning(
                "HandInView on \"%s\": %s; the hand stays where it is", object().name().c_str(),
                camera ? "no UI input to tell the window's shape" : "its parent holds no Camera");
        return;
    }
    const engine::Vec2 screen = input->screen_size();
    if (screen.x <= 0 || screen.y <= 0 || rest.z <= 0) return;
    const float aspect = screen.x / screen.y;
    const engine::Vec2 at = aspect >= 1 ? landscape : portrait;
    // The field of view is vertical: in portrait the picture is narrower than it is tall, and the items
    // go deeper so that they keep their size against the picture's shorter side.
    const float depth = rest.z / std::min(aspect, 1.0f);
    const float half_h = depth * std::tan(camera->field_of_view * 0.5f * engine::k_deg_to_rad);
    const float half_w = half_h * aspect;
    transform().set_local_position({at.x * half_w - rest.x, at.y * half_h - rest.y, depth - rest.z});
}

void HandInView::reflect(engine::TypeBuilder<HandInView>& t) {
    t.field("rest", &HandInView::rest)
        .field("landscape", &HandInView::landscape)
        .field("portrait", &HandInView::portrait);
}
