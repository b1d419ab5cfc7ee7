// The touch kit: drag field, stick and hold button, alone and with several fingers at once.
#include "tests/engine/ui/UiTestSupport.h"

namespace engine::test {
namespace {

// The usual play layout: a drag field over the whole screen, a stick bottom-left (200x200 centred at
// (150,150)), a jump button bottom-right.
class UiTouchKitTest : public UiTest {
  protected:
    UiTouchKitTest() {
        SceneObject* root = canvas("Hud");
        field = widget("Look", root, 0, 0, 1280, 720)->add_component<TouchField>();
        stick = widget("Stick", root, 50, 50, 200, 200)->add_component<Joystick>();
        stick->object().add_component<Image>();
        jump = widget("Jump", root, 1100, 50, 120, 120)->add_component<HoldButton>();
    }
    TouchField* field;
    Joystick* stick;
    HoldButton* jump;
};

TEST_F(UiTouchKitTest, TouchFieldReportsThisFramesMovementYUp) {
    ui.pointer_down(1, {640, 360});
    frame();
    EXPECT_TRUE(field->touched());
    EXPECT_EQ(field->drag(), Vec2{});

    ui.pointer_move(1, {670, 380});  // right 30, down 20 on the screen
    ui.pointer_move(1, {680, 340});  // right 10, up 40
    frame();
    EXPECT_EQ(field->drag(), (Vec2{40, 20}));
    frame();
    EXPECT_EQ(field->drag(), Vec2{}) << "movement of an earlier frame";

    ui.pointer_down(2, {300, 500});  // a second finger on the field does not take it over
    ui.pointer_move(2, {400, 500});
    ui.pointer_move(1, {680, 330});
    frame();
    EXPECT_EQ(field->drag(), (Vec2{0, 10}));

    ui.pointer_up(1, {680, 330});
    ui.pointer_move(2, {500, 500});
    frame();
    EXPECT_FALSE(field->touched());
    EXPECT_EQ(field->drag(), Vec2{});
}

struct StickCase {
    const char* name;
    Vec2 offset;  // from the stick's centre, screen pixels (y down)
    float dead_zone;
    Vec2 expected;
};
void PrintTo(const StickCase& c, std::ostream* os) {
    *os << c.name;
}

class UiStickCases : public UiTouchKitTest, public ::testing::WithParamInterface<StickCase> {};

TEST_P(UiStickCases, DeflectionFollowsTheOwningPointer) {
    const StickCase& c = GetParam();
    stick->dead_zone = c.dead_zone;
    const Vec2 centre = centre_of(&stick->object());
    ui.pointer_down(1, centre + Vec2{1, 1});
    ui.pointer_move(1, centre + c.offset);
    frame();
    EXPECT_NEAR(stick->deflection().x, c.expected.x, 1e-5f);
    EXPECT_NEAR(stick->deflection().y, c.expected.y, 1e-5f);
    EXPECT_LE(stick->deflection().length(), 1.0f + 1e-6f);
    ui.pointer_up(1, centre + c.offset);
    frame();
    EXPECT_EQ(stick->deflection(), Vec2{});
    EXPECT_FALSE(stick->held());
}

// The range is half the stick's width: 100 pixels.
INSTANTIATE_TEST_SUITE_P(Stick, UiStickCases,
                         ::testing::Values(StickCase{"HalfRight", {50, 0}, 0, {0.5f, 0}},
                                           StickCase{"FullUpIsPositiveY", {0, -100}, 0, {0, 1}},
                                           StickCase{"DownLeft", {-30, 40}, 0, {-0.3f, -0.4f}},
                                           StickCase{"BeyondTheRimIsClamped", {300, -400}, 0, {0.6f, 0.8f}},
                                           StickCase{"FarOutsideTheRect", {-1000, 0}, 0, {-1, 0}},
                                           StickCase{"InsideTheDeadZone", {5, 5}, 0.1f, {0, 0}},
                                           StickCase{"PastTheDeadZone", {20, 0}, 0.1f, {0.2f, 0}}),
                         [](const ::testing::TestParamInfo<StickCase>& p) {
                             return std::string(p.param.name);
                         });

TEST_F(UiTouchKitTest, StickRangeIsInReferencePixels) {
    stick->handle_range = 40;
    ui.set_screen_size({2560, 1440});  // scale 2: the range is 80 screen pixels
    const Vec2 centre = centre_of(&stick->object());
    ui.pointer_down(1, centre);
    ui.pointer_move(1, centre + Vec2{40, 0});
    frame();
    EXPECT_NEAR(stick->deflection().x, 0.5f, 1e-5f);
    Vec2 point;
    ASSERT_TRUE(stick->screen_point_for({0, 1}, ui.screen_size(), point));
    EXPECT_EQ(point, (centre - Vec2{0, 80}));
}

// The knob, centred on the stick, goes where the finger holds it, up to the rim, and back when let go; at
// scale 2 the 40-pixel range is 80 screen pixels.
TEST_F(UiTouchKitTest, TheKnobSitsUnderTheFingerUpToTheRim) {
    SceneObject* knob = widget("Knob", &stick->object(), 70, 70, 60, 60);
    stick->knob = knob;
    stick->handle_range = 40;
    ui.set_screen_size({2560, 1440});
    const Vec2 centre = centre_of(&stick->object());
    ASSERT_EQ(centre_of(knob), centre);
    const struct {
        Vec2 finger, knob;  // offsets from the stick's centre, screen pixels
    } cases[] = {{{40, -20}, {40, -20}}, {{200, 0}, {80, 0}}, {{0, 60}, {0, 60}}};
    ui.pointer_down(1, centre);
    for (const auto& c : cases) {
        ui.pointer_move(1, centre + c.finger);
        frame();
        EXPECT_EQ(centre_of(knob), centre + c.knob) << c.finger.x << "," << c.finger.y;
    }
    ui.pointer_up(1, centre);
    frame();
    EXPECT_EQ(centre_of(knob), centre) << "back in the middle";
}

TEST_F(UiTouchKitTest, StickAndViewAndJumpAtOnce) {
    const Vec2 centre = centre_of(&stick->object());
    ui.pointer_down(1, centre);
    ui.pointer_move(1, centre + Vec2{0, -100});
    ui.pointer_down(2, {700, 300});
    frame();
    ui.pointer_move(2, {760, 300});
    ui.pointer_down(3, centre_of(&jump->object()));
    frame();
    EXPECT_EQ(stick->deflection(), (Vec2{0, 1}));
    EXPECT_EQ(field->drag(), (Vec2{60, 0}));
    EXPECT_TRUE(jump->held());

    ui.pointer_up(2, {760, 300});
    ui.pointer_move(3, {900, 300});  // a held button stays held wherever its finger goes
    frame();
    EXPECT_EQ(stick->deflection(), (Vec2{0, 1}));
    EXPECT_FALSE(field->touched());
    EXPECT_TRUE(jump->held());
    EXPECT_EQ(ui.pointers_down(), 2u);
}

TEST_F(UiTouchKitTest, HoldButtonHeldWhileAnyPressingPointerIsDown) {
    const Vec2 c = centre_of(&jump->object());
    ui.pointer_down(1, c);
    EXPECT_FALSE(jump->held()) << "events wait for the next frame";
    frame();
    EXPECT_TRUE(jump->held());
    ui.pointer_down(2, c);
    ui.pointer_up(1, c);
    frame();
    EXPECT_TRUE(jump->held());
    ui.pointer_up(2, {0, 0});
    frame();
    EXPECT_FALSE(jump->held());
}

TEST_F(UiTouchKitTest, DeactivatingAControlLetsGoOfItsPointers) {
    const Vec2 c = centre_of(&jump->object());
    const Vec2 s = centre_of(&stick->object());
    ui.pointer_down(1, c);
    ui.pointer_down(2, s);
    ui.pointer_move(2, s + Vec2{50, 0});
    frame();
    jump->object().set_active(false);
    stick->set_enabled(false);
    EXPECT_FALSE(jump->held());
    EXPECT_EQ(stick->deflection(), Vec2{});

    // Back on, the old pointers no longer steer them.
    jump->object().set_active(true);
    stick->set_enabled(true);
    ui.pointer_move(2, s + Vec2{80, 0});
    frame();
    EXPECT_FALSE(jump->held());
    EXPECT_EQ(stick->deflection(), Vec2{});
}

}  // namespace
}  // namespace engine::test
