// Layout of canvas rects: anchors y up inside the parent, offsets scaled from reference pixels.
#include "engine/ui/UiLayout.h"

#include <algorithm>

#include "engine/core/SceneObject.h"
#include "engine/ui/Widgets.h"

namespace engine {

// Works out screen rects by climbing the parents to the nearest Canvas, which covers the whole
// screen and sets the scale, then placing each UiRect inside its parent's rect on the way back
// down. try_screen_rect() runs that climb, and screen_rect() wraps it for callers that can do with
// an empty rect on failure. Nothing is cached, so a result holds only until the hierarchy, a rect
// or the screen size changes.
float UiLayout::canvas_scale(const Canvas& canvas, Vec2 screen_size) {
    const Vec2 ref = canvas.reference_resolution;
    if (ref.x <= 0 || ref.y <= 0) return 1;
    if (canvas.scales_by_shorter_side())
        return std::min(screen_size.x, screen_size.y) / std::min(ref.x, ref.y);
    // The tighter side wins: a 1280x720 reference on a 720x1280 screen gives min(0.5625, 1.78) =
    // 0.5625, where the shorter-side mode gives 720 / 720 = 1.
    return std::min(screen_size.x / ref.x, screen_size.y / ref.y);
}

Rect UiLayout::place(const Rect& parent, const UiRect* rect, float scale) {
    if (!rect) return parent;
    const float left = parent.x + parent.w * rect->anchor_min.x + rect->offset_min.x * scale;
    const float right = parent.x + parent.w * rect->anchor_max.x + rect->offset_max.x * scale;
    // y up in the rect, y down on the screen: the parent's bottom edge is at parent.y + parent.h.
    const float bottom = parent.y + parent.h * (1 - rect->anchor_min.y) - rect->offset_min.y * scale;
    const float top = parent.y + parent.h * (1 - rect->anchor_max.y) - rect->offset_max.y * scale;
    // Anchors of 0.5 with offsets -50 to 50, in a 1280x720 parent at the origin and at scale 1,
    // give left 590, right 690, bottom 410 and top 310, so {590, 310, 100, 100}.
    return {left, top, right - left, bottom - top};
}

const Canvas* UiLayout::canvas_of(const SceneObject& object) {
    for (const Transform* t = &object.transform(); t; t = t->parent())
        if (const Canvas* c = t->object().get_component<Canvas>()) return c;
    return nullptr;
}

namespace {

// The canvas check comes before the parent lookup, so a nested canvas starts again from the full
// screen with its own scale, and a UiRect on the canvas object itself has no effect.
bool resolve(const SceneObject& object, Vec2 screen_size, Rect& out, float& scale) {
    if (const Canvas* canvas = object.get_component<Canvas>()) {
        out = {0, 0, screen_size.x, screen_size.y};
        scale = UiLayout::canvas_scale(*canvas, screen_size);
        return true;
    }
    const Transform* parent = object.transform().parent();
    if (!parent) return false;
    Rect parent_rect;
    if (!resolve(parent->object(), screen_size, parent_rect, scale)) return false;
    out = UiLayout::place(parent_rect, object.get_component<UiRect>(), scale);
    return true;
}

}  // namespace

bool UiLayout::try_screen_rect(const SceneObject& object, Vec2 screen_size, Rect& out, float* scale) {
    float s = 1;
    Rect r;
    if (!resolve(object, screen_size, r, s)) return false;
    out = r;
    if (scale) *scale = s;
    return true;
}

Rect UiLayout::screen_rect(const SceneObject& object, Vec2 screen_size) {
    Rect r;
    // The result can be ignored: on failure r keeps its zero defaults, which is the empty rect
    // promised.
    try_screen_rect(object, screen_size, r);
    return r;
}

}  // namespace engine
