// Registration of the canvas widgets' scene-data fields.
#include "engine/ui/Widgets.h"

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"

namespace engine {

// Ties widget members to their scene-data names and corrects an unknown canvas scale mode on
// waking. Each reflect() lists its own class's members, while Image and Text take in color and
// raycast_target through base<Graphic>(). Members with private storage are registered as
// properties, so they are written through their setters.
void Canvas::awake() {
    if (scale_mode != "fit" && !scales_by_shorter_side()) {
        log::warning("Canvas on \"%s\": unknown scale_mode \"%s\" (\"fit\" or \"shorter_side\"); it fits",
                     object().name().c_str(), scale_mode.c_str());
        // Any text other than "shorter_side" already lays out as "fit"; storing it makes the field
        // show the mode in use. A value set after waking is not checked here.
        scale_mode = "fit";
    }
}

void Canvas::reflect(TypeBuilder<Canvas>& t) {
    t.field("reference_resolution", &Canvas::reference_resolution)
        .field("sort_order", &Canvas::sort_order)
        .field("scale_mode", &Canvas::scale_mode);
}

void UiRect::reflect(TypeBuilder<UiRect>& t) {
    t.field("anchor_min", &UiRect::anchor_min)
        .field("anchor_max", &UiRect::anchor_max)
        .field("offset_min", &UiRect::offset_min)
        .field("offset_max", &UiRect::offset_max);
}

void Graphic::reflect(TypeBuilder<Graphic>& t) {
    t.property("color", &Graphic::color, &Graphic::set_color)
        .field("raycast_target", &Graphic::raycast_target);
}

void Image::reflect(TypeBuilder<Image>& t) {
    // Going through the setter keeps the 0..1 clamp for scene data too: a fill_amount of 1.5 is
    // stored as 1.
    t.base<Graphic>()
        .property("fill_amount", &Image::fill_amount, &Image::set_fill_amount)
        .field("fill", &Image::fill)
        .field("sprite", &Image::sprite);
}

void Text::reflect(TypeBuilder<Text>& t) {
    t.base<Graphic>()
        .field("text", &Text::text)
        .field("font_size", &Text::font_size)
        .field("alignment", &Text::alignment);
}

}  // namespace engine
