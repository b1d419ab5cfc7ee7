// The canvases as one list of screen-space quads, in drawing order: every Image and Text of every active
// canvas, canvases by sort order (a canvas inside another one too: it is drawn in its own place in the
// stack, not with its parent), each widget over its parent and over earlier siblings. The GlRenderer
// draws it in a few calls (one per run of shapes or of text); building it needs no GL, so it is also what
// tests look at.
//
// Images: sprite "" is a rectangle (with softened corners on a button), "rounded" a rounded rectangle,
// "circle" a circle. Fills cut an image by its fill amount: "horizontal" from the left, "vertical" from the
// bottom, "radial" clockwise from the top.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/ui/UiLayout.h"

namespace engine {
class Canvas;
class SceneObject;
class Image;
class Text;
}  // namespace engine

namespace engine::render {

class FontAtlas;

enum class UiShape : uint8_t { rect, circle, rounded, glyph };

// One corner of a quad. Positions are screen pixels (y down); `local` runs 0..1 across the quad (y down).
struct UiVertex {
    float x, y;
    float u, v;         // atlas coordinates (glyphs)
    float lx, ly;       // position inside the quad, 0..1
    float w, h;         // the quad's size in pixels (round shapes)
    float r, g, b, a;   // sRGB colour
    float shape;        // UiShape
    float fill_method;  // FillMethod
    float fill_amount;
    float halo;      // glyphs: strength of the dark outline that keeps text readable over the scene
    float softness;  // glyphs: how much the distance field changes across half a screen pixel
};

// Consecutive quads drawn by the same program: shapes, or glyphs.
struct UiRun {
    int first_quad = 0;
    int quads = 0;
    bool glyphs = false;
};

class UiBatch {
  public:
    // Rebuilds the list for the given canvases (already in drawing order, a canvas inside another among
    // them) on a screen of that size.
    // A text whose content, size, alignment and rect are as in the last build keeps its laid-out glyphs.
    void build(const std::vector<const SceneObject*>& canvases, Vec2 screen_size, const FontAtlas* font);
    const std::vector<UiVertex>& vertices() const { return vertices_; }
    const std::vector<UiRun>& runs() const { return runs_; }
    int quad_count() const { return static_cast<int>(vertices_.size() / 4); }
    // How many texts the last build laid out afresh (the rest kept their layout).
    int texts_laid_out() const { return texts_laid_out_; }

    // The colour a widget's image is drawn in: a pressed button darker, a button that is not interactable
    // greyed out.
    static Color tinted(const Image& image);

  private:
    struct Line {
        size_t begin, end;
        float width;
    };
    struct GlyphQuad {
        float x0, y0, x1, y1, u0, v0, u1, v1;
    };
    // One text's glyphs in screen pixels, and all they were laid out from. Texts are met in the same order
    // frame after frame, so the n-th text of a build looks at the n-th entry.
    struct TextLayout {
        std::string content;
        float px = 0;
        Rect rect;
        std::string alignment;
        std::vector<GlyphQuad> glyphs;
    };

    void walk(const SceneObject& object, const Rect& parent, float scale);
    void add_image(const Image& image, const Rect& rect);
    void add_text(const Text& text, const Rect& rect, float scale);
    void quad(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1, Color c,
              UiShape shape, int fill_method, float fill_amount, float halo, float softness = 0);
    void layout_lines(const Text& text, float px, float max_width);
    void lay_out(const Text& text, const Rect& rect, float px, TextLayout& out);

    std::vector<UiVertex> vertices_;
    std::vector<UiRun> runs_;
    std::vector<Line> lines_;
    std::vector<TextLayout> layouts_;
    size_t next_layout_ = 0;
    int texts_laid_out_ = 0;
    const FontAtlas* font_ = nullptr;
    Vec2 screen_;
};

}  // namespace engine::render
