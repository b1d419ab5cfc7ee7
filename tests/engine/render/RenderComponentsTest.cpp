// The rendering components without any renderer, as headless runs have them: scene-data fields, the camera's
// matrices, primitives, the font, UI layout of text, and particles that simulate on the ParticleService.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/data/SceneData.h"
#include "engine/render/Camera.h"
#include "engine/render/FontAtlas.h"
#include "engine/render/HeightFog.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleService.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Primitives.h"
#include "engine/render/RenderTypes.h"
#include "engine/render/UiBatch.h"
#include "engine/runtime/EngineTypes.h"
#include "engine/runtime/ServiceSet.h"
#include "engine/store/ProgressStore.h"
#include "engine/ui/Button.h"
#include "engine/ui/Widgets.h"
#include "game/GameTypes.h"

namespace engine::test {
namespace {

using render::Primitive;

// Holds the product before the divide by w, so a test can look at w by itself as well as at x / w,
// y / w and z / w.
struct Clip {
    float x, y, z, w;
};
// Multiplies a point, taken with w = 1, by a matrix stored column by column: m.m[12] to m.m[14]
// are the translation, and the fourth row (3, 7, 11, 15) gives the w that perspective divides by.
Clip apply(const Mat4& m, Vec3 p) {
    return {m.m[0] * p.x + m.m[4] * p.y + m.m[8] * p.z + m.m[12],
            m.m[1] * p.x + m.m[5] * p.y + m.m[9] * p.z + m.m[13],
            m.m[2] * p.x + m.m[6] * p.y + m.m[10] * p.z + m.m[14],
            m.m[3] * p.x + m.m[7] * p.y + m.m[11] * p.z + m.m[15]};
}

TEST(RenderCamera, ProjectsWhatItLooksAt) {
    // A camera at (1, 2, 3) turned 90 degrees right looks along +x.
    const Mat4 view = view_matrix_from({1, 2, 3}, Quat::euler(0, 90, 0));
    // The view is applied first, so it stands on the right. The frustum has a 60 degree vertical
    // angle, an aspect of 2, and runs from 0.5 to 100 units ahead.
    const Mat4 vp = perspective_matrix(60, 2, 0.5f, 100) * view;
    // Ten units ahead of the camera along +x (1 + 10 = 11), with its y and z unchanged, so it must
    // land in the middle of the screen.
    const Clip ahead = apply(vp, {11, 2, 3});
    EXPECT_NEAR(ahead.x / ahead.w, 0, 1e-5);
    EXPECT_NEAR(ahead.y / ahead.w, 0, 1e-5);
    EXPECT_NEAR(ahead.w, 10, 1e-4) << "w is the distance along the view";
    // Points exactly on the clip planes, 1 + 0.5 = 1.5 and 1 + 100 = 101. Depth after the divide
    // runs from -1 at the near plane to 1 at the far plane.
    const Clip near_point = apply(vp, {1.5f, 2, 3}), far_point = apply(vp, {101, 2, 3});
    EXPECT_NEAR(near_point.z / near_point.w, -1, 1e-4);
    EXPECT_NEAR(far_point.z / far_point.w, 1, 1e-4);
    // Up is up, and right (toward -z when facing +x) is right on the screen.
    const Clip up = apply(vp, {11, 3, 3}), right = apply(vp, {11, 2, 2});
    // One unit up at distance 10 lands at 1 / (10 x tan 30), about 0.17. The aspect of 2 halves
    // that sideways to about 0.087, so the two limits differ and a flipped axis would fail by its
    // sign.
    EXPECT_GT(up.y / up.w, 0.1f);
    EXPECT_GT(right.x / right.w, 0.05f);
    // The top edge of a 60 degree view: tan 30 up per unit ahead.
    const Clip top = apply(vp, {11, 2 + 10 * std::tan(30 * k_deg_to_rad), 3});
    // At 10 units ahead the top edge is 10 x tan 30 = 5.77 units up, which must map to y = 1. This
    // pins the angle as the vertical one, since the aspect would alter a horizontal one.
    EXPECT_NEAR(top.y / top.w, 1, 1e-4);
}

TEST(RenderCamera, MainIsTheCameraTaggedMainCamera) {
    register_render_types();
    Engine engine;
    EXPECT_EQ(Camera::main(), nullptr);
    // An untagged camera is made first, so a lookup that simply took the first camera it found
    // would return the wrong one.
    SceneObject* other = engine.create_object("Other");
    other->add_component<Camera>();
    SceneObject* main = engine.create_object("Main");
    main->set_tag("MainCamera");
    auto* cam = main->add_component<Camera>();
    EXPECT_EQ(Camera::main(), cam);
    // The untagged camera is still active here, so the null shows that main() skips a camera on an
    // inactive object and does not fall back to an untagged one.
    main->set_active(false);
    EXPECT_EQ(Camera::main(), nullptr);
}

// Walks the shapes of a table, and for each checks the name round trip, the extents, the normals,
// the bounding radius and the winding.
TEST(RenderPrimitives, EveryMeshIsClosedOverItsDocumentedSize) {
    struct Case {
        Primitive p;
        Vec3 half;  // half extents of the documented size
    };
    // Capsule and cylinder are 2 tall and 1 across. The plane is a 10 by 10 sheet in xz and the
    // quad a 1 by 1 sheet in xy, so each has one half extent of zero.
    const Case cases[] = {{Primitive::box, {0.5f, 0.5f, 0.5f}},  {Primitive::sphere, {0.5f, 0.5f, 0.5f}},
                          {Primitive::capsule, {0.5f, 1, 0.5f}}, {Primitive::cylinder, {0.5f, 1, 0.5f}},
                          {Primitive::cone, {0.5f, 0.5f, 0.5f}}, {Primitive::plane, {5, 0, 5}},
                          {Primitive::quad, {0.5f, 0.5f, 0}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(render::primitive_name(c.p));
        // Turning the value into its name and back must give the same value, so a shape whose name
        // is unknown to the parser or shared with another fails here.
        Primitive parsed;
        ASSERT_TRUE(render::primitive_from_name(render::primitive_name(c.p), parsed));
        EXPECT_EQ(parsed, c.p);
        const render::MeshData m = render::make_primitive(c.p);
        ASSERT_GT(m.indices.size(), 0u);
        ASSERT_EQ(m.indices.size() % 3, 0u);
        // The bounds start inside out, so the first vertex replaces both ends whatever its
        // coordinates are.
        Vec3 lo{1e9f, 1e9f, 1e9f}, hi{-1e9f, -1e9f, -1e9f};
        float radius = 0;
        // A vertex is six floats in a row, the position and then the normal. Vertex 2, for
        // example, has its position at 12 to 14 and its normal at 15 to 17. A change of that
        // layout must be followed in both lambdas.
        auto pos = [&](size_t i) {
            return Vec3{m.vertices[i * 6], m.vertices[i * 6 + 1], m.vertices[i * 6 + 2]};
        };
        auto nrm = [&](size_t i) {
            return Vec3{m.vertices[i * 6 + 3], m.vertices[i * 6 + 4], m.vertices[i * 6 + 5]};
        };
        for (size_t i = 0; i < static_cast<size_t>(m.vertex_count()); ++i) {
            const Vec3 p = pos(i);
            lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
            hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
            // The radius is measured from the mesh's own origin, as bounding_radius must be. A
            // unit box gives its corner distance, sqrt(0.75) or about 0.866, rather than its half
            // width of 0.5.
            radius = std::max(radius, p.length());
            EXPECT_NEAR(nrm(i).length(), 1, 1e-4);
        }
        EXPECT_NEAR(hi.x, c.half.x, 1e-4);
        EXPECT_NEAR(-lo.x, c.half.x, 1e-4);
        EXPECT_NEAR(hi.y, c.half.y, 1e-4);
        EXPECT_NEAR(-lo.y, c.half.y, 1e-4);
        // Along z only the full depth is compared, with a tolerance of 0.02 in place of 0.0001,
        // since a round mesh is built of flat segments and need not have a vertex exactly at the
        // extreme.
        EXPECT_NEAR(hi.z - lo.z, 2 * c.half.z, 2e-2)
            << "round meshes reach their extent along z at a vertex or near it";
        EXPECT_NEAR(m.bounding_radius, radius, 1e-5);
        // Every triangle faces outward: its winding agrees with its vertices' normals, and (for the
        // closed, convex meshes) it faces away from the centre.
        for (size_t t = 0; t < m.indices.size(); t += 3) {
            const Vec3 a = pos(m.indices[t]), b = pos(m.indices[t + 1]), d = pos(m.indices[t + 2]);
            // With counter-clockwise winding seen from outside, the cross product of two edges
            // points outward. Its length is twice the triangle's area.
            const Vec3 face = (b - a).cross(d - a);
            // A triangle without area has no direction to test, so it is passed over.
            if (face.length() < 1e-9f) continue;
            // The three normals are summed because on a curved surface each leans a different way,
            // while their sum stays close to the face's own direction.
            EXPECT_GT(face.dot(nrm(m.indices[t]) + nrm(m.indices[t + 1]) + nrm(m.indices[t + 2])), 0);
            // Plane and quad pass through the origin, so the line from the origin to a triangle's
            // centre lies in the sheet and its dot product with the face is zero. The test below
            // would fail for them.
            if (c.p != Primitive::plane && c.p != Primitive::quad) {
                // The origin lies inside these convex shapes, so the triangle's centre, taken as a
                // vector from the origin, serves as the outward direction.
                EXPECT_GT(face.dot((a + b + d) * (1.0f / 3)), 0);
            }
        }
    }
    Primitive p;
    EXPECT_FALSE(render::primitive_from_name("teapot", p));
}

TEST(RenderFont, BakesTheHudFont) {
    render::FontAtlas font;
    std::string error;
    // The test depends on this font being installed at this path. A failed load ends the test at
    // once, since the checks below would have no glyphs to look at.
    ASSERT_TRUE(font.load("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", error)) << error;
    const render::Glyph& a = font.glyph('A');
    EXPECT_GT(a.advance, 10);
    EXPECT_GT(a.x1 - a.x0, 10);
    EXPECT_LT(a.y0, 0) << "above the baseline";
    EXPECT_GT(a.u1, a.u0);
    EXPECT_GT(font.glyph(0xE9).advance, 0) << "Latin-1 letters are in";
    // Glyphs are told apart by their place in the atlas: an equal u0 means that the missing
    // character uses the question mark's own cell.
    EXPECT_EQ(font.glyph(0x4E2D).u0, font.glyph('?').u0) << "a missing glyph shows as '?'";
    EXPECT_EQ(font.glyph(' ').x1, font.glyph(' ').x0) << "a space has no quad";
    // A line's width is the sum of the advances plus the kerning of neighbouring pairs, so callers
    // that place text by measure() must apply kerning too or drift from it.
    EXPECT_NEAR(font.measure("AB"),
                font.glyph('A').advance + font.glyph('B').advance + font.kerning('A', 'B'), 1e-3);
    EXPECT_LT(font.kerning('A', 'V'), 0) << "the pair is kerned closer";
    EXPECT_GT(font.ascent(), 0);
    EXPECT_LT(font.descent(), 0);
    // Inside a glyph the field is above the outline's value, far outside it is zero.
    const auto& px = font.pixels();
    // The first texel is a corner of the atlas, outside the glyphs, so it must be zero. The
    // largest texel must pass 128, or no glyph would have an inside.
    EXPECT_EQ(px[0], 0);
    EXPECT_GT(*std::max_element(px.begin(), px.end()), 128);

    render::FontAtlas missing;
    EXPECT_FALSE(missing.load("/nonexistent/font.ttf", error));
    EXPECT_NE(error.find("cannot read"), std::string::npos);
    // On a usual Linux system this file can be read but holds no font, so load() must also fail on
    // what a file contains. The message is left open here.
    EXPECT_FALSE(missing.load("/etc/hostname", error));
}

TEST(RenderFont, DecodesUtf8) {
    // C3 A9 carries the bits 0x03 and 0x29, giving 0xC0 + 0x29 = 0xE9. E2 80 A6 gives 0x2000 + 0 +
    // 0x26 = 0x2026. FF cannot begin a UTF-8 sequence.
    const std::string s = "a\xC3\xA9\xE2\x80\xA6\xFF";  // a, e-acute, ellipsis, a stray byte
    // next_codepoint() moves this index past what it read, so the calls below must stay in order:
    // the index goes to 1, 3, 6 and then 7, the string's length.
    size_t i = 0;
    EXPECT_EQ(render::FontAtlas::next_codepoint(s, i), 'a');
    EXPECT_EQ(render::FontAtlas::next_codepoint(s, i), 0xE9u);
    EXPECT_EQ(render::FontAtlas::next_codepoint(s, i), 0x2026u);
    EXPECT_EQ(render::FontAtlas::next_codepoint(s, i), static_cast<uint32_t>('?'));
    EXPECT_EQ(i, s.size());
    // E2 announces three bytes but only two are there, so the decoder must stop at the end of the
    // string and not read past it.
    const std::string cut = "\xE2\x80";  // a sequence cut short
    i = 0;
    EXPECT_EQ(render::FontAtlas::next_codepoint(cut, i), static_cast<uint32_t>('?'));
    // The index must move even on bad input, or a loop that decodes to the end of a string would
    // never finish. How many bytes are taken is left open.
    EXPECT_GT(i, 0u);
}

// The cached atlas is the baked one; it is taken only for the same font file as it was (a touched font, or
// a cut-off cache file, is baked again), and a font that is not there still fails.
TEST(RenderFont, KeepsTheBakedAtlasInItsCacheFolder) {
    namespace fs = std::filesystem;
    // The process id in the name keeps test processes that run at the same time out of each
    // other's folders.
    const fs::path dir = fs::temp_directory_path() / ("morvane-font-" + std::to_string(::getpid()));
    // A failed ASSERT returns before the clean-up at the end, so a folder left by an earlier
    // process with the same id is cleared first.
    fs::remove_all(dir);
    fs::create_directories(dir);
    // The font is copied so that its modification time can be changed without touching the
    // system's file. The cache folder is only named here; the first load has to create it.
    const std::string font = (dir / "Hud.ttf").string(), cache = (dir / "cache").string();
    fs::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", font);
    std::string error;
    render::FontAtlas baked;
    ASSERT_TRUE(baked.load(font, cache, error)) << error;
    // One font must leave exactly one cache file, since the steps below edit, shorten and measure
    // that file by its path.
    ASSERT_EQ(std::distance(fs::directory_iterator(cache), fs::directory_iterator()), 1);
    const fs::path file = fs::directory_iterator(cache)->path();

    // A second atlas object starts with nothing in memory. Both its texels and its metrics are
    // compared, because text placed with wrong advances or kerning would go wrong even over the
    // right picture.
    render::FontAtlas cached;
    ASSERT_TRUE(cached.load(font, cache, error)) << error;
    EXPECT_EQ(cached.pixels(), baked.pixels());
    EXPECT_EQ(cached.height(), baked.height());
    EXPECT_FLOAT_EQ(cached.measure("Nobody gets out"), baked.measure("Nobody gets out"));
    EXPECT_FLOAT_EQ(cached.kerning('A', 'V'), baked.kerning('A', 'V'));
    EXPECT_FLOAT_EQ(cached.ascent(), baked.ascent());

    // A mark in the cache file's last texel shows that the next load reads the file.
    const auto size = fs::file_size(file);
    {
        // Opening for both reading and writing keeps the file's content; opening for writing alone
        // would empty it. The inner block closes the stream, so the byte is on disk before the
        // next load.
        std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(static_cast<std::streamoff>(size - 1));
        f.put(static_cast<char>(77));
    }
    render::FontAtlas marked;
    ASSERT_TRUE(marked.load(font, cache, error));
    // The file's last byte comes back as the last texel, so the texels are stored at the end of
    // the file, one byte each.
    EXPECT_EQ(marked.pixels().back(), 77);

    // Only the time changes, not the font's bytes, and an hour is far beyond the resolution of a
    // file system's clock. The cached file must no longer match, so the marked texels are dropped.
    fs::last_write_time(font, fs::last_write_time(font) + std::chrono::hours(1));
    render::FontAtlas touched;
    ASSERT_TRUE(touched.load(font, cache, error));
    EXPECT_EQ(touched.pixels(), baked.pixels()) << "a touched font is baked again";

    // Half a file may still start with a valid header, so a load must notice that the data ends
    // too early, bake again and replace the file at the same path.
    fs::resize_file(file, size / 2);
    render::FontAtlas cut;
    ASSERT_TRUE(cut.load(font, cache, error));
    EXPECT_EQ(cut.pixels(), baked.pixels());
    EXPECT_EQ(fs::file_size(file), size) << "and the cache file written whole again";

    // The folder holds a good atlas by now, yet it must not stand in for a font file that does not
    // exist.
    render::FontAtlas missing;
    EXPECT_FALSE(missing.load((dir / "none.ttf").string(), cache, error));
    EXPECT_NE(error.find("cannot read"), std::string::npos);
    fs::remove_all(dir);
}

// Sets up one canvas, the real font and one UiBatch that is kept between builds, so a test can add
// widgets, build, change something and build again. canvas_ is made by engine_ and is not deleted
// here.
class RenderUi : public ::testing::Test {
  protected:
    RenderUi() {
        register_engine_types();
        std::string error;
        // An EXPECT, because a fatal ASSERT returns from its function and cannot be used in a
        // constructor.
        EXPECT_TRUE(font_.load("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", error)) << error;
        canvas_ = engine_.create_object("Canvas");
        // At a screen of 1280 by 720 one reference pixel is one screen pixel, so tests that use
        // build() without a size can compare vertices with the widget's own numbers.
        canvas_->add_component<Canvas>()->reference_resolution = {1280, 720};
    }
    // A widget covering [x0, x1) x [y0, y1) in reference pixels, y down from the top-left corner.
    SceneObject* widget(const char* name, float x0, float y0, float x1, float y1) {
        // Widgets become siblings under the canvas in the order they are made, and that is also
        // the order of their quads in the batch.
        SceneObject* o = engine_.create_object(name, canvas_);
        auto* r = o->add_component<UiRect>();
        // Both anchors sit on the parent's top-left corner, so the rect keeps its size whatever
        // the parent's size is and the offsets alone place it.
        r->anchor_min = r->anchor_max = {0, 1};
        // Offsets count y upward, so the sign flips and the two edges swap: y0 = 50 and y1 = 150
        // become offset_min.y = -150 and offset_max.y = -50.
        r->offset_min = {x0, -y1};
        r->offset_max = {x1, -y0};
        return o;
    }
    // Returns a reference into batch_, so the next build changes what an earlier result shows. A
    // test that compares two builds has to copy the first.
    const std::vector<render::UiVertex>& build(Vec2 screen = {1280, 720}) {
        const std::vector<const SceneObject*> canvases{canvas_};
        batch_.build(canvases, screen, &font_);
        return batch_.vertices();
    }

    Engine engine_;
    render::FontAtlas font_;
    render::UiBatch batch_;
    SceneObject* canvas_ = nullptr;
};

TEST_F(RenderUi, ImagesSitInTheirRectsInDrawingOrder) {
    widget("Back", 100, 50, 300, 150)->add_component<Image>()->set_color({1, 0, 0, 1});
    SceneObject* front = widget("Front", 0, 0, 10, 10);
    front->add_component<Image>();
    widget("Hidden", 0, 0, 10, 10)->add_component<Image>()->set_color({1, 1, 1, 0});
    widget("Off", 0, 0, 10, 10)->add_component<Image>()->set_enabled(false);
    const auto& v = build({640, 360});  // half the reference: everything at half size
    ASSERT_EQ(batch_.quad_count(), 2) << "invisible and disabled images make no quads";
    // A quad is four vertices, with v[0] the top-left corner and v[2] the one opposite. At half
    // scale the rect from (100, 50) to (300, 150) becomes (50, 25) to (150, 75).
    EXPECT_FLOAT_EQ(v[0].x, 50);
    EXPECT_FLOAT_EQ(v[0].y, 25);
    EXPECT_FLOAT_EQ(v[2].x, 150);
    EXPECT_FLOAT_EQ(v[2].y, 75);
    EXPECT_FLOAT_EQ(v[0].r, 1);
    EXPECT_FLOAT_EQ(v[0].g, 0);
    EXPECT_FLOAT_EQ(v[4].x, 0) << "the later sibling comes after";
    // An inactive object drops out of the next build without being removed from the canvas, which
    // leaves the red image's quad alone.
    front->set_active(false);
    build();
    EXPECT_EQ(batch_.quad_count(), 1);
}

TEST_F(RenderUi, TextAlignsAndWraps) {
    SceneObject* o = widget("Label", 100, 100, 500, 200);
    auto* text = o->add_component<Text>();
    text->text = "Hi";
    text->font_size = 40;
    struct Case {
        const char* alignment;
        float first_x;  // where the line starts
    };
    const float width = font_.measure("Hi");  // at the bake size, which is 40 here
    // The label spans x from 100 to 500. Centred text starts half its width left of the middle,
    // 300, and right-aligned text one full width left of 500.
    const Case cases[] = {{"left", 100}, {"center", 300 - width / 2}, {"right", 500 - width}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.alignment);
        text->alignment = c.alignment;
        const auto& v = build();
        ASSERT_EQ(batch_.quad_count(), 2);
        // A glyph's quad begins at the pen position plus the glyph's x0, so x0 is taken off to get
        // back to where the line starts. One pixel is allowed for rounding.
        EXPECT_NEAR(v[0].x - font_.glyph('H').x0, c.first_x, 1.0f);
        for (const auto& vert : v) {
            EXPECT_GT(vert.y, 100);
            EXPECT_LT(vert.y, 200);
        }
    }
    // Too long for one line: it breaks at word gaps, lines one under the other.
    text->alignment = "left";
    text->text = "one two three four five six seven eight nine ten";
    const auto& v = build();
    // The span from the highest to the lowest vertex stands in for a line count, which the batch
    // does not report here.
    float min_y = 1e9f, max_y = -1e9f;
    for (const auto& vert : v) {
        min_y = std::min(min_y, vert.y);
        max_y = std::max(max_y, vert.y);
        EXPECT_LE(vert.x, 500 + 8) << "nothing runs past the rect (but the outline padding)";
    }
    EXPECT_GT(max_y - min_y, 2 * font_.line_height()) << "three lines or more";
    // A newline must break the line even though both words would fit side by side in 400 pixels.
    text->text = "one\ntwo";
    const auto& lines = build();
    // The first vertex belongs to the first letter and the last vertex to the last, so their
    // height difference is about one line. The factor 0.9 leaves room for the different shapes of
    // the letters.
    EXPECT_GT(lines.back().y - lines.front().y, font_.line_height() * 0.9f);
}

// A text keeps its layout while its content, size, alignment and place stay; a change lays out that text
// again (and only that one), and the quads are what a fresh layout gives.
TEST_F(RenderUi, TextsAreLaidOutAgainOnlyWhenTheyChange) {
    auto* coins = widget("Coins", 100, 100, 300, 140)->add_component<Text>();
    coins->text = "150";
    auto* title = widget("Title", 100, 200, 700, 300)->add_component<Text>();
    title->text = "Nobody gets out before dawn.";
    build();
    // Nothing is kept before the first build, so both texts are laid out. The counter covers the
    // latest build only and does not add up over several.
    EXPECT_EQ(batch_.texts_laid_out(), 2);
    // A copy on purpose: the builds below overwrite the batch's own vertices.
    const auto first = batch_.vertices();
    coins->set_color({1, 0.85f, 0.35f, 1});
    build();
    EXPECT_EQ(batch_.texts_laid_out(), 0);
    // The coins text was made first, so vertex 0 is its first corner. The position must stay while
    // the new colour still reaches the vertex, so colours have to be written on builds that reuse
    // a layout.
    EXPECT_FLOAT_EQ(batch_.vertices()[0].x, first[0].x);
    EXPECT_FLOAT_EQ(batch_.vertices()[0].b, 0.35f) << "the colour is not part of the layout";

    coins->text = "99";
    build();
    EXPECT_EQ(batch_.texts_laid_out(), 1);
    // From three digits to two is one quad less. The title's quads thus move up by four vertices
    // although the title is not laid out again, so a kept layout must not depend on its place in
    // the batch.
    EXPECT_EQ(batch_.quad_count(), static_cast<int>(first.size() / 4) - 1);
    const auto changed = batch_.vertices();
    // A batch with nothing kept lays out everything anew, so comparing the two catches a reused
    // layout that has gone stale.
    render::UiBatch fresh;
    const std::vector<const SceneObject*> canvases{canvas_};
    fresh.build(canvases, {1280, 720}, &font_);
    ASSERT_EQ(fresh.vertices().size(), changed.size());
    for (size_t i = 0; i < changed.size(); ++i) {
        EXPECT_FLOAT_EQ(fresh.vertices()[i].x, changed[i].x) << i;
        EXPECT_FLOAT_EQ(fresh.vertices()[i].y, changed[i].y) << i;
    }
    // Size and then alignment are changed one at a time, with a build after each, so each is shown
    // to cause a new layout by itself and only for this text.
    coins->font_size = 30;
    build();
    EXPECT_EQ(batch_.texts_laid_out(), 1);
    coins->alignment = "right";
    build();
    EXPECT_EQ(batch_.texts_laid_out(), 1);
    build({2400, 1080});
    EXPECT_EQ(batch_.texts_laid_out(), 2) << "a new screen size moves and scales both";
}

TEST_F(RenderUi, ButtonsShowTheirState) {
    SceneObject* o = widget("Button", 0, 0, 100, 100);
    auto* image = o->add_component<Image>();
    // The three channels differ, so the equal channels checked below can only come from the
    // disabled state and not from the image's own colour.
    image->set_color({0.8f, 0.6f, 0.4f, 0.5f});
    auto* button = o->add_component<Button>();
    // tinted() is given only the image, so it has to find the button on the same object. While the
    // button can be used, the colour must come back exactly as it was set.
    const Color normal = render::UiBatch::tinted(*image);
    EXPECT_EQ(normal, image->color());
    button->set_interactable(false);
    const Color grey = render::UiBatch::tinted(*image);
    EXPECT_FLOAT_EQ(grey.r, grey.g);
    EXPECT_FLOAT_EQ(grey.g, grey.b);
    EXPECT_LT(grey.a, normal.a);
}

TEST_F(RenderUi, FillAndSpriteReachTheQuads) {
    auto* bar = widget("Bar", 0, 0, 100, 10)->add_component<Image>();
    bar->fill = "horizontal";
    bar->set_fill_amount(0.25f);
    auto* dot = widget("Dot", 0, 0, 10, 10)->add_component<Image>();
    dot->sprite = "circle";
    dot->fill = "radial";
    // The zero amount is what removes this quad: the image is enabled and has its default colour,
    // as the second build shows once the amount is 0.5.
    dot->set_fill_amount(0);
    const auto& v = build();
    ASSERT_EQ(batch_.quad_count(), 1) << "an empty fill draws nothing";
    EXPECT_FLOAT_EQ(v[0].fill_method, static_cast<float>(FillMethod::horizontal));
    EXPECT_FLOAT_EQ(v[0].fill_amount, 0.25f);
    dot->set_fill_amount(0.5f);
    const auto& w = build();
    ASSERT_EQ(batch_.quad_count(), 2);
    // The bar takes vertices 0 to 3, so index 4 is the dot's first. Shape and fill method travel
    // as floats in each vertex, hence the casts.
    EXPECT_FLOAT_EQ(w[4].shape, static_cast<float>(render::UiShape::circle));
    EXPECT_FLOAT_EQ(w[4].fill_method, static_cast<float>(FillMethod::radial));
}

// Runs particle systems on a real engine and a ParticleService that the fixture itself owns, with
// logging silenced for the length of each test.
class RenderParticles : public ::testing::Test {
  protected:
    RenderParticles() {
        register_render_types();
        // Quiet is a setting of the whole process, so the old value is kept and put back for the
        // tests that follow.
        was_quiet_ = log::set_quiet(true);
        engine_.add_service(&service_);
    }
    ~RenderParticles() override {
        // The order matters: the systems go while their service is still attached, then the
        // service is detached. Members are destroyed in reverse order, so service_ dies before
        // engine_, which must not hold it by then.
        engine_.destroy_all_objects();
        engine_.remove_service(&service_);
        log::set_quiet(was_quiet_);
    }
    // The kind is set after the component is added, so play() has to follow it. Pass false for
    // play when the transform or the fields must be set before the first particles appear.
    ParticleSystem* make(const char* kind, bool play = true) {
        SceneObject* o = engine_.create_object(kind);
        auto* s = o->add_component<ParticleSystem>();
        s->kind = kind;
        if (play) s->play();
        return s;
    }
    void run(float seconds, float dt = 1.0f / 60) {
        // Steps whole frames, so a time between two frames is rounded up: 0.034 s gives three
        // frames, as 0.05 s does. The small margin keeps rounding in t from adding a frame when
        // the time is an exact multiple.
        for (float t = 0; t < seconds - 1e-4f; t += dt)
            engine_.step_frame(dt);
    }

    Engine engine_;
    ParticleService service_;
    bool was_quiet_ = false;
};

TEST_F(RenderParticles, FireBurnsUntilStoppedThenDiesOut) {
    ParticleSystem* fire = make("fire");
    ASSERT_TRUE(fire->is_playing());
    run(2);
    const auto& s = fire->settings();
    // After a lifetime, births and deaths balance near rate x mean lifetime.
    const float expected = s.rate * s.lifetime;
    EXPECT_NEAR(static_cast<float>(fire->particles().size()), expected, expected * 0.35f);
    for (const Particle& p : fire->particles())
        EXPECT_GT(p.velocity.y, 0) << "flames rise";
    // Stopping ends the births only. The particles already out live on, so is_playing() turns
    // false at once while is_alive() stays true until the last one has gone.
    fire->stop();
    EXPECT_FALSE(fire->is_playing());
    EXPECT_TRUE(fire->is_alive());
    // A quarter more than one lifetime, which leaves time for particles that live longer than the
    // mean.
    run(s.lifetime * 1.25f);
    EXPECT_TRUE(fire->particles().empty());
    EXPECT_FALSE(fire->is_alive());
}

TEST_F(RenderParticles, AMuzzleFlashIsOneShortBurstAlongTheMuzzle) {
    ParticleSystem* flash = make("muzzle_flash", false);
    // The turn comes before play(), so the burst leaves along +x. Below, an x velocity larger than
    // the sideways one means a direction within 45 degrees of the muzzle.
    flash->transform().set_euler_angles({0, 90, 0});  // pointing along +x
    flash->play_on_enable = false;
    flash->play();
    run(0.034f);
    const size_t out = flash->particles().size();
    EXPECT_GT(out, 5u);
    for (const Particle& p : flash->particles())
        EXPECT_GT(p.velocity.x, std::abs(p.velocity.z));
    run(0.05f);
    // Six frames or 0.1 s have run by now, and nobody called stop().
    EXPECT_FALSE(flash->is_playing()) << "a burst ends by itself";
    run(0.2f);
    EXPECT_TRUE(flash->particles().empty());
    // The finished burst must reset itself on play(), so one system can serve for shot after shot.
    flash->play();
    EXPECT_TRUE(flash->is_playing()) << "and fires again";
}

TEST_F(RenderParticles, RainFallsThroughItsBoxFromTheStart) {
    ParticleSystem* rain = make("rain", false);
    // The emitter is moved before play(), because play() itself fills the box with drops and they
    // would otherwise start around the old place.
    rain->transform().set_position({0, 10, 0});
    rain->play();
    const auto& s = rain->settings();
    // No frame has run yet, so these drops come from play() alone. At least half of the steady
    // count, rate x lifetime, must be there.
    EXPECT_GT(rain->particles().size(), static_cast<size_t>(s.rate * s.lifetime * 0.5f)) << "already falling";
    run(0.5f);
    for (const Particle& p : rain->particles()) {
        EXPECT_LT(p.velocity.y, -s.speed * 0.8f);
        // The emitter stands at x = 0, so the absolute x is the distance from the box's middle.
        // Two units are allowed for sideways drift.
        EXPECT_LE(std::abs(p.position.x), s.area.x + 2);
    }
}

TEST_F(RenderParticles, TheFieldsOverTheKind) {
    struct Case {
        float rate, lifetime, size;
        Color color;
    };
    // In the first case the fields are all zero, which means the kind's own values are kept. In
    // the second each field replaces the preset, and the pool must hold at least 10 x 2 = 20
    // particles.
    const Case cases[] = {{0, 0, 0, {0, 0, 0, 0}}, {10, 2, 1, {0, 1, 0, 1}}};
    for (const Case& c : cases) {
        ParticleSystem* s = make("fire", false);
        s->rate = c.rate;
        s->lifetime = c.lifetime;
        s->size = c.size;
        s->color = c.color;
        // play() is what merges the fields with the preset, so settings() is read only after it.
        s->play();
        ParticleSystem::Settings preset;
        ASSERT_TRUE(ParticleSystem::preset("fire", preset));
        EXPECT_EQ(s->settings().rate, c.rate > 0 ? c.rate : preset.rate);
        EXPECT_EQ(s->settings().lifetime, c.lifetime > 0 ? c.lifetime : preset.lifetime);
        EXPECT_EQ(s->settings().size, c.size > 0 ? c.size : preset.size);
        // The colour counts as unset only when all four channels are zero. The second case has two
        // channels at zero and must still win over the preset.
        const bool preset_colour = c.color == Color{0, 0, 0, 0};
        EXPECT_EQ(s->settings().color, preset_colour ? preset.color : c.color);
        EXPECT_GE(s->capacity(), static_cast<int>(s->settings().rate * s->settings().lifetime));
    }
}

TEST_F(RenderParticles, ARunningSystemNeverGrowsItsPool) {
    ParticleSystem* fire = make("fire");
    fire->rate = 400;  // takes effect at the next play()
    run(1);
    // The address of the particle storage is kept, because a vector that grew beyond its capacity
    // would move its elements to a new one.
    const Particle* data = fire->particles().data();
    EXPECT_LE(static_cast<int>(fire->particles().size()), fire->capacity());
    run(1);
    EXPECT_EQ(fire->particles().data(), data) << "the pool did not move";
    EXPECT_LE(static_cast<int>(fire->particles().size()), fire->capacity());
}

TEST_F(RenderParticles, SwitchedOffOrFrozenSystemsDoNotMove) {
    ParticleSystem* fire = make("fire");
    run(0.5f);
    // The position is copied, since the particle itself goes on changing in the pool.
    const Vec3 first = fire->particles().front().position;
    set_time_scale(0);
    run(0.5f);
    EXPECT_EQ(fire->particles().front().position, first) << "a time scale of 0 freezes them";
    // Time has to run again, or the last run below would show an empty pool even if the system
    // still emitted.
    set_time_scale(1);
    // Disabling clears the particles at once, unlike stop(), which lets them live out their time.
    fire->set_enabled(false);
    EXPECT_TRUE(fire->particles().empty());
    EXPECT_FALSE(fire->is_playing());
    // Without this, enabling the system would start it again and the checks below would see new
    // particles.
    fire->play_on_enable = false;
    fire->set_enabled(true);
    EXPECT_FALSE(fire->is_playing());
    run(0.2f);
    EXPECT_TRUE(fire->particles().empty());
    fire->object().set_active(false);
    fire->object().set_active(true);
    // Each switch off and on leaves and joins the service again. A count of 2 would mean a double
    // entry and two steps per frame; 0 would mean that the system no longer moves.
    EXPECT_EQ(service_.system_count(), 1u);
}

TEST_F(RenderParticles, AnUnknownKindEmitsNothing) {
    ParticleSystem* s = make("confetti");
    // Play was already called by make(), so this shows that an unknown kind stays silent over time
    // and not just on its first frame.
    run(0.5f);
    EXPECT_TRUE(s->particles().empty());
    EXPECT_FALSE(s->is_playing());
    // The message is found although logging is quiet, so quiet mode still records what is logged.
    EXPECT_TRUE(log::contains("unknown kind \"confetti\""));
}

// Headless runs make no renderer: level 2's camera, lights and fog are plain components holding their
// scene data, and its particle systems simulate on the ParticleService all the same.
TEST(RenderHeadless, Level02KeepsItsViewWithoutARenderer) {
    register_game_types();
    register_render_types();
    const bool was_quiet = log::set_quiet(true);
    {
        // The inner block ends the engine's life before the quiet setting is put back, so whatever
        // is logged while it is torn down stays silent too.
        Engine engine;
        MemoryStore store;
        engine.set_store(&store);
        data::SceneLibrary library;
        ASSERT_TRUE(library.load_templates(std::string(MORVANE_DATA_DIR) + "/scenes/templates").empty());
        engine.set_scene_builder(&library);
        ServiceSet services(engine);
        ParticleService particles;
        // Added only when the service set brought none, so the systems are not stepped by two
        // services.
        if (!engine.find_service<ParticleService>()) engine.add_service(&particles);
        ASSERT_TRUE(
            engine.load_scene_now({2, "Level 2", std::string(MORVANE_DATA_DIR) + "/scenes/level02.json"}));
        // Half a second of frames, so that components have started and running emitters have had
        // time to produce particles.
        for (int i = 0; i < 30; ++i)
            engine.step_frame(1.0f / 60);

        Camera* cam = Camera::main();
        ASSERT_NE(cam, nullptr);
        EXPECT_EQ(cam->clear, "sky");
        EXPECT_NE(cam->object().get_component<HeightFog>(), nullptr);
        // The path is followed from the camera's own transform, child by child, so finding the
        // torch proves that it hangs below the camera.
        Transform* torch = cam->transform().find("Hand/Torch/Torch Light");
        ASSERT_NE(torch, nullptr) << "the torch in hand moves with the view";
        EXPECT_EQ(torch->object().get_component<Light>()->kind, "spot");
        SceneObject* moon = engine.find_by_name("Moon Light");
        ASSERT_NE(moon, nullptr);
        EXPECT_EQ(moon->get_component<Light>()->kind, "directional");
        std::vector<MeshRenderer*> meshes;
        engine.find_objects_of_type(meshes);
        EXPECT_GT(meshes.size(), 500u) << "trees, houses, walls and the fence all have their looks";
        for (MeshRenderer* m : meshes) {
            // A true result means that the mesh name in the scene data is one of the known shapes.
            // A misspelt name fails here with the object's name.
            render::Primitive p;
            EXPECT_TRUE(m->primitive(p)) << m->object().name() << ": " << m->mesh;
        }
        std::vector<ParticleSystem*> systems;
        engine.find_objects_of_type(systems);
        for (ParticleSystem* s : systems) {
            // Systems that are switched off or stopped may well be empty, so only the running ones
            // must hold particles.
            if (s->is_active_and_enabled() && s->is_playing()) {
                EXPECT_FALSE(s->particles().empty()) << s->object().name();
            }
        }
        // particles is declared after engine and is therefore destroyed first, so it is detached
        // while it still exists.
        engine.remove_service(&particles);
    }
    log::set_quiet(was_quiet);
}

// Scene files and clips reach fields by these strings, so renaming one in the registration breaks
// existing data without a compile error.
TEST(RenderTypes, FieldsAreSceneData) {
    register_render_types();
    struct Case {
        const char* type;
        std::vector<const char*> fields;
    };
    const Case cases[] = {
        {"Camera", {"field_of_view", "near", "far", "depth", "clear_color", "clear"}},
        {"Light", {"kind", "color", "intensity", "range", "spot_angle"}},
        {"MeshRenderer", {"mesh", "color", "emission", "center", "size"}},
        {"ParticleSystem", {"kind", "rate", "lifetime", "size", "color", "play_on_enable"}},
        {"HeightFog", {"color", "density", "height_falloff", "base_height", "intensity"}},
        {"DepthOfField", {"focus_distance", "aperture", "max_blur"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        const TypeInfo* t = registry().find(c.type);
        ASSERT_NE(t, nullptr);
        for (const char* f : c.fields)
            EXPECT_NE(t->field(f), nullptr) << f;
    }
    // The registered method is "Play" with a capital, unlike the C++ play(), and has to be looked
    // up in that spelling.
    EXPECT_NE(registry().find("ParticleSystem")->method("Play"), nullptr);
    // A light's intensity and a camera's field of view are what animation clips drive.
    EXPECT_EQ(registry().find("Light")->field("intensity")->kind, FieldKind::Float);
    EXPECT_EQ(registry().find("Camera")->field("field_of_view")->kind, FieldKind::Float);
}

}  // namespace
}  // namespace engine::test
