// Layout of canvas rects: anchors and offsets at several screen sizes, nesting, and objects without rects.
#include "engine/ui/UiLayout.h"

#include "tests/engine/ui/UiTestSupport.h"

namespace engine::test {
namespace {

struct LayoutCase {
    const char* name;
    Vec2 anchor_min, anchor_max, offset_min, offset_max;
    Vec2 screen;
    Rect expected;  // worked out by hand from the conventions in UiLayout.h
    const char* scale_mode = "fit";
};
void PrintTo(const LayoutCase& c, std::ostream* os) {
    *os << c.name;
}

class UiLayoutCases : public UiTest, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(UiLayoutCases, PlacesTheRect) {
    const LayoutCase& c = GetParam();
    SceneObject* root = canvas("Canvas");
    root->get_component<Canvas>()->scale_mode = c.scale_mode;
    SceneObject* o = engine.create_object("Widget", root);
    UiRect* r = o->add_component<UiRect>();
    r->anchor_min = c.anchor_min;
    r->anchor_max = c.anchor_max;
    r->offset_min = c.offset_min;
    r->offset_max = c.offset_max;
    const Rect got = UiLayout::screen_rect(*o, c.screen);
    EXPECT_FLOAT_EQ(got.x, c.expected.x);
    EXPECT_FLOAT_EQ(got.y, c.expected.y);
    EXPECT_FLOAT_EQ(got.w, c.expected.w);
    EXPECT_FLOAT_EQ(got.h, c.expected.h);
}

// Reference 1280x720. Fitting: 1 at 1280x720, 1.5 at 1920x1080, 1 at 1920x720 (height-bound, wider
// canvas), 0.75 at 960x720 (width-bound), 0.5625 at a portrait 720x1280. By the shorter side: 1.5 at
// 2400x1080 and 1 at 720x1280, so a control pinned to a corner keeps its share of the shorter side.
INSTANTIATE_TEST_SUITE_P(
    Layout, UiLayoutCases,
    ::testing::Values(
        LayoutCase{"CentredAtReference",
                   {0.5f, 0.5f},
                   {0.5f, 0.5f},
                   {-50, -50},
                   {50, 50},
                   {1280, 720},
                   {590, 310, 100, 100}},
        LayoutCase{"CentredScaled",
                   {0.5f, 0.5f},
                   {0.5f, 0.5f},
                   {-50, -50},
                   {50, 50},
                   {1920, 1080},
                   {885, 465, 150, 150}},
        LayoutCase{"CentredNarrowFits",
                   {0.5f, 0.5f},
                   {0.5f, 0.5f},
                   {-50, -50},
                   {50, 50},
                   {960, 720},
                   {442.5f, 322.5f, 75, 75}},
        LayoutCase{
            "BottomLeftAtReference", {0, 0}, {0, 0}, {20, 20}, {120, 70}, {1280, 720}, {20, 650, 100, 50}},
        LayoutCase{"BottomLeftScaled", {0, 0}, {0, 0}, {20, 20}, {120, 70}, {1920, 1080}, {30, 975, 150, 75}},
        LayoutCase{
            "TopRightAtReference", {1, 1}, {1, 1}, {-110, -60}, {-10, -10}, {1280, 720}, {1170, 10, 100, 50}},
        LayoutCase{"TopRightOnWideScreen",
                   {1, 1},
                   {1, 1},
                   {-110, -60},
                   {-10, -10},
                   {1920, 720},
                   {1810, 10, 100, 50}},
        LayoutCase{
            "StretchedAtReference", {0, 0}, {1, 1}, {10, 10}, {-10, -10}, {1280, 720}, {10, 10, 1260, 700}},
        LayoutCase{
            "StretchedOnWideScreen", {0, 0}, {1, 1}, {10, 10}, {-10, -10}, {1920, 720}, {10, 10, 1900, 700}},
        LayoutCase{
            "StretchedScaled", {0, 0}, {1, 1}, {10, 10}, {-10, -10}, {1920, 1080}, {15, 15, 1890, 1050}},
        LayoutCase{
            "TopBarStretchedAcross", {0, 1}, {1, 1}, {0, -80}, {0, 0}, {1920, 1080}, {0, 0, 1920, 120}},
        LayoutCase{"CornerFitInPortraitShrinks",
                   {1, 0},
                   {1, 0},
                   {-120, 20},
                   {-20, 120},
                   {720, 1280},
                   {652.5f, 1212.5f, 56.25f, 56.25f}},
        LayoutCase{"CornerByShorterSideInPortrait",
                   {1, 0},
                   {1, 0},
                   {-120, 20},
                   {-20, 120},
                   {720, 1280},
                   {600, 1160, 100, 100},
                   "shorter_side"},
        LayoutCase{"CornerByShorterSideInWideLandscape",
                   {1, 0},
                   {1, 0},
                   {-120, 20},
                   {-20, 120},
                   {2400, 1080},
                   {2220, 900, 150, 150},
                   "shorter_side"}),
    [](const ::testing::TestParamInfo<LayoutCase>& p) { return std::string(p.param.name); });

using UiLayoutTest = UiTest;

// A panel stretched over the right half, a box pinned to its top-left corner, and a child of the box
// without a rect of its own; at the reference size and at twice it.
TEST_F(UiLayoutTest, NestedRectsFollowTheirParents) {
    SceneObject* root = canvas("Canvas");
    root->add_component<UiRect>();  // a canvas covers the screen whatever its own rect says
    SceneObject* panel = engine.create_object("Panel", root);
    UiRect* pr = panel->add_component<UiRect>();
    pr->anchor_min = {0.5f, 0};
    pr->anchor_max = {1, 1};
    pr->offset_min = pr->offset_max = {0, 0};
    SceneObject* box = engine.create_object("Box", panel);
    UiRect* br = box->add_component<UiRect>();
    br->anchor_min = br->anchor_max = {0, 1};
    br->offset_min = {10, -60};
    br->offset_max = {110, -10};
    SceneObject* label = engine.create_object("Label", box);

    struct Expect {
        Vec2 screen;
        Rect panel, box;
    };
    for (const Expect& e : {Expect{{1280, 720}, {640, 0, 640, 720}, {650, 10, 100, 50}},
                            Expect{{2560, 1440}, {1280, 0, 1280, 1440}, {1300, 20, 200, 100}}}) {
        SCOPED_TRACE(e.screen.x);
        EXPECT_EQ(UiLayout::screen_rect(*root, e.screen), (Rect{0, 0, e.screen.x, e.screen.y}));
        EXPECT_EQ(UiLayout::screen_rect(*panel, e.screen), e.panel);
        EXPECT_EQ(UiLayout::screen_rect(*box, e.screen), e.box);
        EXPECT_EQ(UiLayout::screen_rect(*label, e.screen), e.box);
    }
}

TEST_F(UiLayoutTest, ObjectsOutsideACanvasHaveNoRect) {
    SceneObject* loose = engine.create_object("Loose");
    SceneObject* child = widget("Child", loose, 0, 0, 10, 10);
    Rect out{1, 2, 3, 4};
    EXPECT_FALSE(UiLayout::try_screen_rect(*child, {1280, 720}, out));
    EXPECT_EQ(out, (Rect{1, 2, 3, 4}));
    EXPECT_EQ(UiLayout::screen_rect(*child, {1280, 720}), Rect{});
    EXPECT_EQ(UiLayout::canvas_of(*child), nullptr);
}

}  // namespace
}  // namespace engine::test
