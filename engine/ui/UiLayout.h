// Where widgets sit on the screen: the screen-pixel rectangle of any object under a canvas.
//
// Conventions, used by every part of the UI:
//  - Screen pixels: origin at the top-left corner of the window, x right, y down. A Rect is {x, y, w, h}
//    with (x, y) its top-left corner.
//  - UiRect anchors and offsets are y up, as UI layouts are usually written: anchor (0,0) is the parent's
//    bottom-left corner, (1,1) its top-right; a positive offset y moves up. Offsets are reference pixels.
//  - A Canvas covers the whole screen. Its scale turns reference pixels into screen pixels. "fit" (the
//    default): min(screen_w / ref_w, screen_h / ref_h); on screens at least as wide as the reference this
//    is "match height", on narrower ones it shrinks so a layout made for the reference still fits across.
//    "shorter_side": min(screen_w, screen_h) / min(ref_w, ref_h), "match height" in landscape and "match
//    width" in portrait, so what is anchored to the edges keeps its size against the shorter side (a
//    layout for it must then fit a square of the reference's shorter side).
//  - An object without a UiRect has its parent's rect; an object with no Canvas above it has no rect.
//    Transforms play no part in layout.
#pragma once

#include "engine/core/Math.h"

namespace engine {

class SceneObject;
class Canvas;
class UiRect;

struct Rect {
    float x = 0, y = 0, w = 0, h = 0;
    constexpr bool operator==(const Rect&) const = default;
    constexpr Vec2 centre() const { return {x + w * 0.5f, y + h * 0.5f}; }
    // Half-open, so two rects sharing an edge never both hold a point on it.
    constexpr bool contains(Vec2 p) const { return p.x >= x && p.x < x + w && p.y >= y && p.y < y + h; }
};

class UiLayout {
  public:
    // The object's rect in screen pixels; an empty rect at the origin when no canvas is above it.
    static Rect screen_rect(const SceneObject& object, Vec2 screen_size);
    // The same, false (and `out` untouched) when no canvas is above the object. `scale` (optional) gets
    // the canvas scale, so callers can turn reference pixels of that object into screen pixels.
    static bool try_screen_rect(const SceneObject& object, Vec2 screen_size, Rect& out,
                                float* scale = nullptr);
    // The canvas that lays the object out: the nearest Canvas on the object or above it. Null when none.
    static const Canvas* canvas_of(const SceneObject& object);
    // Reference pixels to screen pixels for this canvas (1 for a degenerate reference resolution).
    static float canvas_scale(const Canvas& canvas, Vec2 screen_size);
    // A rect placed by `rect` inside `parent` (screen pixels) with the canvas scale `scale`; null `rect`
    // gives the parent's rect.
    static Rect place(const Rect& parent, const UiRect* rect, float scale);
};

}  // namespace engine
