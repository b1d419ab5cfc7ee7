// The canvas as drawn: images cover their rects in their colours (their fills cut them), text puts ink
// inside its rect, and buttons look different pressed and switched off. Drawn with no camera, so the
// background is black.
#include <gtest/gtest.h>

#include "engine/ui/Button.h"
#include "engine/ui/PointerTarget.h"
#include "engine/ui/UiInput.h"
#include "engine/ui/Widgets.h"
#include "tests/engine/render/RenderTestSupport.h"

namespace engine::test {
namespace {

class UiRender : public RenderTest {
  protected:
    void SetUp() override {
        RenderTest::SetUp();
        if (IsSkipped()) return;
        canvas_ = engine_->create_object("Canvas");
        // The reference matches the window: reference pixels are screen pixels.
        canvas_->add_component<Canvas>()->reference_resolution = {static_cast<float>(width_),
                                                                  static_cast<float>(height_)};
    }
    // An object covering [x0, x1) x [y0, y1) in screen pixels, y down from the top-left corner.
    SceneObject* widget(const char* name, float x0, float y0, float x1, float y1,
                        SceneObject* parent = nullptr) {
        SceneObject* o = engine_->create_object(name, parent ? parent : canvas_);
        auto* r = o->add_component<UiRect>();
        r->anchor_min = r->anchor_max = {0, 1};
        r->offset_min = {x0, -y1};
        r->offset_max = {x1, -y0};
        return o;
    }
    Image* image(const char* name, float x0, float y0, float x1, float y1, Color c) {
        auto* i = widget(name, x0, y0, x1, y1)->add_component<Image>();
        i->set_color(c);
        return i;
    }
    SceneObject* canvas_ = nullptr;
};

TEST_F(UiRender, AnImageFillsItsRectInItsColour) {
    image("Red", 40, 20, 120, 60, {1, 0, 0, 1});
    image("Half Green", 200, 100, 260, 160, {0, 1, 0, 0.5f});
    const Frame f = draw();
    EXPECT_TRUE(near_colour(f.at(41, 21), 255, 0, 0));
    EXPECT_TRUE(near_colour(f.at(118, 58), 255, 0, 0));
    EXPECT_TRUE(near_colour(f.at(80, 40), 255, 0, 0));
    EXPECT_TRUE(near_colour(f.at(38, 40), 0, 0, 0)) << "left of the rect";
    EXPECT_TRUE(near_colour(f.at(80, 62), 0, 0, 0)) << "below the rect";
    EXPECT_TRUE(near_colour(f.at(230, 130), 0, 128, 0, 8)) << "half-transparent over black";
}

TEST_F(UiRender, FillsCutTheImage) {
    struct Case {
        const char* fill;
        float amount;
        int in_x, in_y;    // a pixel that stays (the image covers 100..200 x 40..140)
        int out_x, out_y;  // a pixel that is cut away
    };
    const Case cases[] = {
        {"horizontal", 0.3f, 110, 90, 170, 90},  // from the left
        {"vertical", 0.3f, 150, 130, 150, 60},   // from the bottom
        {"radial", 0.25f, 170, 60, 130, 120},    // clockwise from the top: the top-right quarter
        {"radial", 0.75f, 130, 120, 130, 60},    // all but the top-left quarter
        {"none", 0.1f, 190, 50, 90, 90},         // no fill method: whole, whatever the amount
    };
    Image* img = image("Bar", 100, 40, 200, 140, {1, 1, 1, 1});
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fill) + " " + std::to_string(c.amount));
        img->fill = c.fill;
        img->set_fill_amount(c.amount);
        const Frame f = draw();
        EXPECT_TRUE(near_colour(f.at(c.in_x, c.in_y), 255, 255, 255));
        EXPECT_TRUE(near_colour(f.at(c.out_x, c.out_y), 0, 0, 0));
    }
}

TEST_F(UiRender, ACircleSpriteLeavesItsCornersEmpty) {
    Image* dot = image("Dot", 100, 40, 200, 140, {1, 1, 1, 1});
    dot->sprite = "circle";
    const Frame f = draw();
    EXPECT_TRUE(near_colour(f.at(150, 90), 255, 255, 255));
    EXPECT_TRUE(near_colour(f.at(103, 43), 0, 0, 0));
    EXPECT_TRUE(near_colour(f.at(197, 137), 0, 0, 0));
}

TEST_F(UiRender, TextInksInsideItsRect) {
    SceneObject* o = widget("Label", 60, 60, 260, 120);
    auto* text = o->add_component<Text>();
    text->text = "JUMP";
    text->font_size = 32;
    const Frame f = draw();
    const int ink = f.count_unlike(60, 60, 260, 120, {0, 0, 0}, 40);
    EXPECT_GT(ink, 200) << "the letters show";
    EXPECT_EQ(f.count_unlike(0, 0, 320, 55, {0, 0, 0}, 40), 0) << "nothing above the rect";
    EXPECT_EQ(f.count_unlike(0, 125, 320, 180, {0, 0, 0}, 40), 0) << "nothing below it";
    // Centred: about as much ink left of the middle as right of it.
    const int left = f.count_unlike(60, 60, 160, 120, {0, 0, 0}, 40);
    EXPECT_NEAR(left, ink - left, ink * 0.2);
    text->text.clear();
    EXPECT_EQ(draw().count_unlike(60, 60, 260, 120, {0, 0, 0}, 40), 0);
}

TEST_F(UiRender, AButtonShowsPressedAndSwitchedOff) {
    Image* face = image("Button", 100, 50, 220, 130, {0.2f, 0.5f, 0.9f, 1});
    auto* button = face->object().add_component<Button>();
    const Pixel normal = draw().at(160, 90);

    PointerEvent e;
    e.pointer_id = 1;
    e.position = {160, 90};
    e.screen_size = {static_cast<float>(width_), static_cast<float>(height_)};
    button->pointer_pressed(e);
    ASSERT_TRUE(button->pressed());
    const Pixel pressed = draw().at(160, 90);
    EXPECT_LT(pressed.luma(), normal.luma() - 20) << "darker while pressed";

    e.over = true;
    button->pointer_released(e);
    EXPECT_TRUE(near_colour(draw().at(160, 90), normal.r, normal.g, normal.b, 2)) << "back once let go";

    button->set_interactable(false);
    const Pixel off = draw().at(160, 90);
    EXPECT_LE(std::abs(off.r - off.b), 3) << "grey";
    EXPECT_LT(off.luma(), normal.luma());
}

TEST_F(UiRender, CanvasesStackBySortOrder) {
    image("Bottom", 0, 0, 100, 100, {1, 0, 0, 1});
    SceneObject* top = engine_->create_object("Top Canvas");
    auto* c = top->add_component<Canvas>();
    c->reference_resolution = {static_cast<float>(width_), static_cast<float>(height_)};
    c->sort_order = -1;
    auto* blue = widget("Blue", 0, 0, 100, 100, top)->add_component<Image>();
    blue->set_color({0, 0, 1, 1});
    EXPECT_TRUE(near_colour(draw().at(50, 50), 255, 0, 0)) << "the lower sort order is under";
    c->sort_order = 1;
    EXPECT_TRUE(near_colour(draw().at(50, 50), 0, 0, 255));
    c->set_enabled(false);
    EXPECT_TRUE(near_colour(draw().at(50, 50), 255, 0, 0)) << "a disabled canvas draws nothing";
}

// A canvas inside another (a screen that must show above the fade, say) is drawn at its own place in the
// stack, and the press at a point goes to what is drawn there.
TEST_F(UiRender, ACanvasInsideAnotherStacksByItsOwnOrderForDrawingAndPresses) {
    SceneObject* inner = engine_->create_object("Inner Canvas", canvas_);
    auto* inner_canvas = inner->add_component<Canvas>();
    inner_canvas->reference_resolution = {static_cast<float>(width_), static_cast<float>(height_)};
    inner_canvas->sort_order = 20;
    auto* red = widget("Red", 0, 0, 100, 100, inner)->add_component<Image>();
    red->set_color({1, 0, 0, 1});
    SceneObject* middle = engine_->create_object("Middle Canvas");
    auto* middle_canvas = middle->add_component<Canvas>();
    middle_canvas->reference_resolution = inner_canvas->reference_resolution;
    middle_canvas->sort_order = 10;
    auto* blue = widget("Blue", 0, 0, 100, 100, middle)->add_component<Image>();
    blue->set_color({0, 0, 1, 1});

    UiInput input;
    input.set_screen_size({static_cast<float>(width_), static_cast<float>(height_)});
    EXPECT_TRUE(near_colour(draw().at(50, 50), 255, 0, 0)) << "above the later canvas of lower order";
    EXPECT_EQ(input.hit_test({50, 50}), &red->object());

    inner_canvas->sort_order = 5;
    EXPECT_TRUE(near_colour(draw().at(50, 50), 0, 0, 255)) << "not drawn with its parent's order";
    EXPECT_EQ(input.hit_test({50, 50}), &blue->object());
}

}  // namespace
}  // namespace engine::test
