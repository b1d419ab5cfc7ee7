// Walking the canvases into quads: images with their sprite shape and fill, and text laid out in lines
// (broken at '\n' and wrapped at word gaps to the rect's width), aligned left, centre or right and centred
// vertically in the rect; a text's layout is kept while nothing it depends on changes.
#include "engine/render/UiBatch.h"

#include <cmath>
#include <string_view>

#include "engine/core/SceneObject.h"
#include "engine/render/FontAtlas.h"
#include "engine/ui/Button.h"
#include "engine/ui/HoldButton.h"
#include "engine/ui/Widgets.h"

namespace engine::render {
namespace {

// Turns canvas trees into a flat vertex list plus runs that split it between shapes and glyphs.
// build() resets the lists and walks each canvas; walk() places an object, adds its images and
// texts, then descends to its children, so the order of visits is the drawing order. Texts pass
// through a cache of laid-out glyphs matched by position in that walk, and lay_out() runs only
// when an entry no longer fits. Both kinds of widget end in quad(), which alone appends vertices
// and runs.
int fill_method_of(const std::string& fill) {
    if (fill == "horizontal") return static_cast<int>(FillMethod::horizontal);
    if (fill == "vertical") return static_cast<int>(FillMethod::vertical);
    if (fill == "radial") return static_cast<int>(FillMethod::radial);
    return static_cast<int>(FillMethod::none);
}

// An empty or unknown name gives a rectangle; add_image() may still round an empty one.
UiShape shape_of(const std::string& sprite) {
    if (sprite == "circle") return UiShape::circle;
    if (sprite == "rounded") return UiShape::rounded;
    return UiShape::rect;
}

}  // namespace

Color UiBatch::tinted(const Image& image) {
    Color c = image.color();
    const SceneObject& o = image.object();
    const Button* button = o.get_component<Button>();
    const HoldButton* hold = o.get_component<HoldButton>();
    // Tested first, so a button that is not interactable stays grey even while pressed. Opaque red
    // (1, 0, 0) has a grey of 0.3 and becomes 0.18 in each channel at alpha 0.5.
    if (button && !button->interactable()) {
        const float grey = 0.3f * c.r + 0.59f * c.g + 0.11f * c.b;
        c = {grey * 0.6f, grey * 0.6f, grey * 0.6f, c.a * 0.5f};
    } else if ((button && button->is_active_and_enabled() && button->pressed()) ||
               (hold && hold->is_active_and_enabled() && hold->held())) {
        // Alpha goes up while the colour goes down, so a translucent face also gets denser when
        // pressed: 0.5 becomes 0.8, and the cap holds it at 1.
        c = {c.r * 0.55f, c.g * 0.55f, c.b * 0.55f, std::min(1.0f, c.a * 1.6f)};
    }
    return c;
}

void UiBatch::build(const std::vector<const SceneObject*>& canvases, Vec2 screen_size,
                    const FontAtlas* font) {
    vertices_.clear();
    runs_.clear();
    // Only the position is rewound; the entries in layouts_ stay, as they are the cache from the
    // last build.
    next_layout_ = 0;
    texts_laid_out_ = 0;
    const FontAtlas* usable = font && font->loaded() ? font : nullptr;
    // Cached glyphs hold coordinates in the old font's atlas, so another font makes all of them
    // useless. A font that is not loaded counts as none, and texts are then skipped.
    if (usable != font_) layouts_.clear();
    font_ = usable;
    screen_ = screen_size;
    const Rect screen{0, 0, screen_size.x, screen_size.y};
    for (const SceneObject* c : canvases)
        walk(*c, screen, 1);
}

void UiBatch::walk(const SceneObject& object, const Rect& parent, float scale) {
    Rect rect;
    if (const Canvas* canvas = object.get_component<Canvas>()) {
        // Leaves out the whole subtree, not just the canvas object.
        if (!canvas->is_active_and_enabled()) return;
        // A canvas fills the screen and sets its own scale, whatever the parent passed down.
        rect = {0, 0, screen_.x, screen_.y};
        scale = UiLayout::canvas_scale(*canvas, screen_);
    } else {
        rect = UiLayout::place(parent, object.get_component<UiRect>(), scale);
    }
    // An object's own widgets go in before its children's, which puts the children on top.
    for (const auto& c : object.components()) {
        if (!c->is_active_and_enabled()) continue;
        if (const auto* image = dynamic_cast<const Image*>(c.get()))
            add_image(*image, rect);
        else if (const auto* text = dynamic_cast<const Text*>(c.get()))
            add_text(*text, rect, scale);
    }
    for (const Transform* child : object.transform().children()) {
        const SceneObject& o = child->object();
        // A canvas below this one is drawn in its own place in the stack, not here.
        if (o.active_in_hierarchy() && !o.destroyed() && !o.get_component<Canvas>()) walk(o, rect, scale);
    }
}

void UiBatch::quad(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1, Color c,
                   UiShape shape, int fill_method, float fill_amount, float halo, float softness) {
    const float w = x1 - x0, h = y1 - y0;
    const float s = static_cast<float>(shape), m = static_cast<float>(fill_method);
    const float k = softness;
    // Corners go clockwise on screen from the top left. quad_count() divides by 4, so a quad must
    // always add exactly four vertices.
    vertices_.push_back({x0, y0, u0, v0, 0, 0, w, h, c.r, c.g, c.b, c.a, s, m, fill_amount, halo, k});
    vertices_.push_back({x1, y0, u1, v0, 1, 0, w, h, c.r, c.g, c.b, c.a, s, m, fill_amount, halo, k});
    vertices_.push_back({x1, y1, u1, v1, 1, 1, w, h, c.r, c.g, c.b, c.a, s, m, fill_amount, halo, k});
    vertices_.push_back({x0, y1, u0, v1, 0, 1, w, h, c.r, c.g, c.b, c.a, s, m, fill_amount, halo, k});
    const bool glyph = shape == UiShape::glyph;
    // The vertices are already in, so quad_count() - 1 is this quad's index. Two images followed
    // by three glyphs give the runs {0, 2, shapes} and {2, 3, glyphs}; a later image opens a third
    // run instead of joining the first, which keeps the drawing order.
    if (runs_.empty() || runs_.back().glyphs != glyph) runs_.push_back({quad_count() - 1, 0, glyph});
    ++runs_.back().quads;
}

void UiBatch::add_image(const Image& image, const Rect& r) {
    const Color c = tinted(image);
    if (c.a <= 0.002f || r.w <= 0 || r.h <= 0) return;
    const int method = fill_method_of(image.fill);
    // Without a fill method the image's fill amount is ignored and the image is drawn whole.
    const float amount = method == static_cast<int>(FillMethod::none) ? 1 : image.fill_amount();
    if (amount <= 0) return;
    UiShape shape = shape_of(image.sprite);
    // A plain button face gets softened corners: it reads as something to press.
    const SceneObject& o = image.object();
    if (image.sprite.empty() && (o.get_component<Button>() || o.get_component<HoldButton>()))
        shape = UiShape::rounded;
    quad(r.x, r.y, r.x + r.w, r.y + r.h, 0, 0, 0, 0, c, shape, method, amount, 0);
}

void UiBatch::layout_lines(const Text& text, float px, float max_width) {
    lines_.clear();
    const std::string_view s = text.text;
    const float em = px / FontAtlas::k_bake_em;
    size_t line_begin = 0;
    // The <= lets a trailing newline count: "a\n" gives two lines, the second one empty.
    while (line_begin <= s.size()) {
        size_t line_end = s.find('\n', line_begin);
        if (line_end == std::string_view::npos) line_end = s.size();
        // Greedy wrapping: take words while they fit; a single word too long for the rect stays whole.
        size_t begin = line_begin;
        while (true) {
            size_t end = begin, last_fit = begin;
            float last_width = 0;
            bool wrapped = false;
            while (end < line_end) {
                // Searching from end + 1 steps over the space that ended the last word. With room
                // for five characters, "ab cd ef" tries "ab", "ab cd" and "ab cd ef"; the last is
                // too wide, so the line is [0, 5) and the next starts at 6, past the space.
                size_t word_end = s.find(' ', end + 1);
                if (word_end == std::string_view::npos || word_end > line_end) word_end = line_end;
                const float w = font_->measure(s.substr(begin, word_end - begin)) * em;
                // Wrapping needs at least one word already taken, so every pass moves on and the
                // loop ends even when the rect is narrower than a word.
                if (w > max_width && last_fit > begin) {
                    wrapped = true;
                    break;
                }
                last_fit = end = word_end;
                last_width = w;
            }
            lines_.push_back({begin, last_fit, last_width});
            if (!wrapped) break;
            begin = last_fit;
            while (begin < line_end && s[begin] == ' ')
                ++begin;
        }
        line_begin = line_end + 1;
    }
}

void UiBatch::add_text(const Text& text, const Rect& r, float scale) {
    const Color c = text.color();
    if (!font_ || text.text.empty() || c.a <= 0.002f || text.font_size <= 0) return;
    const float px = text.font_size * scale;
    if (next_layout_ == layouts_.size()) layouts_.emplace_back();
    // Taken after the possible emplace_back(), which may move the entries and leave an earlier
    // reference dangling.
    TextLayout& layout = layouts_[next_layout_++];
    // Colour is not compared, so a fading text keeps its glyphs; a change of canvas scale shows up
    // in px. A text appearing early in the walk shifts the later ones to other entries, and those
    // that differ are laid out again.
    if (layout.px != px || !(layout.rect == r) || layout.content != text.text ||
        layout.alignment != text.alignment) {
        lay_out(text, r, px, layout);
        ++texts_laid_out_;
    }
    // Small text gets less outline and a softer edge: halo is 0 up to 8 px, 0.325 at 12 px and
    // 0.65 from 16 px, while softness grows as em shrinks, up to 0.5.
    const float em = px / FontAtlas::k_bake_em;
    // The outline shows at sizes where it stays a thin edge; on tiny text it would swallow the glyphs.
    const float halo = std::clamp((px - 8) / 8, 0.0f, 1.0f) * 0.65f;
    // The field falls by 128 / padding / 255 per atlas texel; a screen pixel spans 1 / em texels.
    const float softness = std::min(0.5f, 0.6f * 128.0f / FontAtlas::k_sdf_padding / 255.0f / em);
    for (const GlyphQuad& g : layout.glyphs)
        quad(g.x0, g.y0, g.x1, g.y1, g.u0, g.v0, g.u1, g.v1, c, UiShape::glyph, 0, 1, halo, softness);
}

void UiBatch::lay_out(const Text& text, const Rect& r, float px, TextLayout& out) {
    // These four fields are what add_text() compares; anything new that affects the layout has to
    // be stored here and compared there.
    out.content = text.text;
    out.px = px;
    out.rect = r;
    out.alignment = text.alignment;
    out.glyphs.clear();
    const float em = px / FontAtlas::k_bake_em;
    // Fills lines_, a scratch list shared by all texts and valid only until the next layout.
    layout_lines(text, px, r.w);
    const float line_h = font_->line_height() * em;
    // Two lines of 20 in a rect at y 100 with height 50 make a block of 40 starting at 105. A
    // block taller than the rect sticks out equally above and below.
    const float block_h = line_h * static_cast<float>(lines_.size());
    // The first baseline: the block centred on the rect, each line's ascent above its baseline.
    float baseline = r.y + (r.h - block_h) * 0.5f + font_->ascent() * em;
    const std::string_view s = text.text;
    for (const Line& line : lines_) {
        // Any alignment other than "center" or "right" stays at the left edge.
        float x = r.x;
        if (text.alignment == "center")
            x += (r.w - line.width) * 0.5f;
        else if (text.alignment == "right")
            x += r.w - line.width;
        // Only the line's start is snapped to a whole pixel; advances and kerning keep their
        // fractions. The baseline is rounded into y while the sum itself stays unrounded, so
        // errors do not add up over many lines.
        x = std::round(x);
        const float y = std::round(baseline);
        // Reset for each line, so its first glyph is not kerned against the end of the line above.
        uint32_t prev = 0;
        for (size_t i = line.begin; i < line.end;) {
            // The loop header has no increment: this call moves i past the bytes it decodes.
            const uint32_t cp = FontAtlas::next_codepoint(s, i);
            x += font_->kerning(prev, cp) * em;
            const Glyph& g = font_->glyph(cp);
            // A glyph without width, such as a space, adds no quad but still advances x.
            if (g.x1 > g.x0)
                out.glyphs.push_back(
                    {x + g.x0 * em, y + g.y0 * em, x + g.x1 * em, y + g.y1 * em, g.u0, g.v0, g.u1, g.v1});
            x += g.advance * em;
            prev = cp;
        }
        baseline += line_h;
    }
}

}  // namespace engine::render
