// Widgets made in code, with the same components scene data would give them.
#include "engine/ui/WidgetBuilder.h"

#include "engine/ui/ActionControl.h"
#include "engine/ui/Button.h"
#include "engine/ui/UiInputTypes.h"

namespace engine::widgets {

// Builds widgets in code by creating an object, adding components and then filling in their
// fields. make_canvas() gives the root, make_rect() places everything below it, and make_button()
// combines a rect, an image, an action and a full-size label into one clickable object. A
// component may wake inside add_component(), before the lines after it set its fields, so whatever
// it reads on waking has to be refreshed afterwards, as the button's click is.
SceneObject* make_canvas(Engine& e, const char* name, Vec2 reference, int sort_order) {
    SceneObject* root = e.create_object(name);
    Canvas* canvas = root->add_component<Canvas>();
    canvas->reference_resolution = reference;
    canvas->sort_order = sort_order;
    return root;
}

SceneObject* make_rect(Engine& e, const char* name, SceneObject* parent, Vec2 anchor_min, Vec2 anchor_max,
                       Vec2 offset_min, Vec2 offset_max) {
    SceneObject* o = e.create_object(name, parent);
    UiRect* r = o->add_component<UiRect>();
    r->anchor_min = anchor_min;
    r->anchor_max = anchor_max;
    r->offset_min = offset_min;
    r->offset_max = offset_max;
    return o;
}

SceneObject* make_full(Engine& e, const char* name, SceneObject* parent) {
    // Opposite corner anchors with zero offsets reproduce the parent's rect at any canvas scale.
    return make_rect(e, name, parent, {0, 0}, {1, 1}, {}, {});
}

Image* add_image(SceneObject* o, Color colour) {
    Image* image = o->add_component<Image>();
    image->set_color(colour);
    return image;
}

Text* add_label(SceneObject* o, const std::string& text, float size, Color colour, const char* alignment) {
    Text* t = o->add_component<Text>();
    t->text = text;
    t->font_size = size;
    t->alignment = alignment;
    t->set_color(colour);
    t->raycast_target = false;
    return t;
}

SceneObject* make_button(Engine& e, const char* name, SceneObject* parent, Vec2 anchor, Vec2 offset_min,
                         Vec2 offset_max, const ButtonLook& look, const char* label_name,
                         const std::string& label, std::function<void()> on_press, Text** label_out) {
    register_ui_input_types();  // the click binding names ActionControl
    // Both anchors are the same point, so the parent's size moves the button but never stretches
    // it: offsets (-100, -30) to (100, 30) make it 200x60 reference pixels, centred on the anchor.
    SceneObject* o = make_rect(e, name, parent, anchor, anchor, offset_min, offset_max);
    add_image(o, look.colour);
    o->add_component<ActionControl>()->on_press = std::move(on_press);
    Button* button = o->add_component<Button>();
    // The click is bound by text, so this has to keep matching the name ActionControl is
    // registered under.
    button->on_click = {"ActionControl.press"};
    button->refresh_bindings();  // outside a batch the button woke before it had its click
    Text* text = add_label(make_full(e, label_name, o), label, look.text_size, look.text_colour);
    if (label_out) *label_out = text;
    return o;
}

}  // namespace engine::widgets
