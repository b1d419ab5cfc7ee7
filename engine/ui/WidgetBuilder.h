// Canvas widgets made by engine code rather than scene data (the ad screens, the pause menu): rects,
// images, labels and buttons whose click runs a function.
#pragma once

#include <functional>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/Math.h"
#include "engine/ui/Widgets.h"

namespace engine::widgets {

// A root object with a canvas laid out against `reference` (pixels), drawn at `sort_order`.
SceneObject* make_canvas(Engine& e, const char* name, Vec2 reference, int sort_order);
// An object under `parent` with a UiRect of these anchors and offsets (reference pixels).
SceneObject* make_rect(Engine& e, const char* name, SceneObject* parent, Vec2 anchor_min, Vec2 anchor_max,
                       Vec2 offset_min, Vec2 offset_max);
// One that fills its parent.
SceneObject* make_full(Engine& e, const char* name, SceneObject* parent);
Image* add_image(SceneObject* o, Color colour);
// Labels only show: presses go through them to what lies beneath.
Text* add_label(SceneObject* o, const std::string& text, float size, Color colour,
                const char* alignment = "center");

struct ButtonLook {
    Color colour;
    Color text_colour{1, 1, 1, 1};
    float text_size = 18;
};
// A button anchored at `anchor` whose click runs `on_press` (through an ActionControl); its label is a
// full-size child named `label_name`, returned through `label_out` when given.
SceneObject* make_button(Engine& e, const char* name, SceneObject* parent, Vec2 anchor, Vec2 offset_min,
                         Vec2 offset_max, const ButtonLook& look, const char* label_name,
                         const std::string& label, std::function<void()> on_press,
                         Text** label_out = nullptr);

}  // namespace engine::widgets
