// Scripted input for scenarios: tap, press, release, drag and stick, and why they refuse.
#include "tests/engine/ui/UiTestSupport.h"

namespace engine::test {
namespace {

// A menu with a captioned button wired to a probe, and a hold button whose corner lies under an
// image. Tests ask `ui` for scripted input, which returns false and fills `why` when it refuses,
// then step a frame so that accepted input takes effect.
class UiScriptedTest : public UiTest {
  public:
    UiScriptedTest() {
        // The batch keeps the components asleep until the whole tree stands, so `on_click` can
        // name a method of UiProbe before the probe is added.
        build([&] {
            root = canvas("Menu");
            SceneObject* o = widget("New Game", root, 100, 100, 200, 80);
            o->add_component<Image>();
            button = o->add_component<Button>();
            button->on_click = {"UiProbe.Hit"};
            probe = o->add_component<UiProbe>();
            widget("Caption", o, 10, 10, 180, 60)->add_component<Text>();
            hold = widget("Run", root, 400, 100, 100, 100)->add_component<HoldButton>();
            // Cover spans x 380 to 430 and y 80 to 130. Run spans 400 to 500 and 100 to 200, so
            // its centre (450, 150) stays free and presses on it are accepted.
            cover = widget("Cover", root, 380, 80, 50, 50);
            cover->add_component<Image>();  // over Run's corner, not its centre
        });
    }
    // The setup lambdas of the refusal table are not members, so this helper and the fields below
    // have to be public.
    SceneObject* make(const std::string& name, SceneObject* parent = nullptr) {
        return engine.create_object(name, parent);
    }
    SceneObject* root;
    Button* button;
    UiProbe* probe;
    HoldButton* hold;
    SceneObject* cover;
};

TEST_F(UiScriptedTest, TapClicksOnTheNextFrame) {
    std::string why;
    ASSERT_TRUE(ui.tap(button->object(), why)) << why;
    // A tap is queued, not delivered at once. One frame then carries both the press and the
    // release, so the click is in and no pointer stays down.
    EXPECT_TRUE(probe->calls.empty());
    frame();
    EXPECT_EQ(probe->calls, std::vector<std::string>{"Hit"});
    EXPECT_EQ(ui.pointers_down(), 0u);
}

// One row of the table: `setup` spoils the fixture and picks the target, and `why` is the exact
// text expected. GoogleTest names the test after `name`, so names must be unique and hold just
// letters, digits and underscores.
struct RefusalCase {
    const char* name;
    std::function<SceneObject*(UiScriptedTest&)> setup;  // returns the object to tap
    const char* why;
};
void PrintTo(const RefusalCase& c, std::ostream* os) {
    *os << c.name;
}

class UiTapRefusals : public UiScriptedTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(UiTapRefusals, SayWhy) {
    SceneObject* target = GetParam().setup(*this);
    std::string why;
    EXPECT_FALSE(ui.tap(*target, why));
    EXPECT_EQ(why, GetParam().why);
    EXPECT_FALSE(ui.press(*target, why));
    EXPECT_EQ(why, GetParam().why);
    frame();
    EXPECT_TRUE(probe->calls.empty());
    EXPECT_EQ(ui.pointers_down(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Scripted, UiTapRefusals,
    ::testing::Values(RefusalCase{"Inactive",
                                  [](UiScriptedTest& s) {
                                      s.button->object().set_active(false);
                                      return &s.button->object();
                                  },
                                  "not active"},
                      RefusalCase{"InactiveCanvas",
                                  [](UiScriptedTest& s) {
                                      // The button's own flag stays on here; an inactive ancestor
                                      // is enough for the refusal.
                                      s.root->set_active(false);
                                      return &s.button->object();
                                  },
                                  "not active"},
                      RefusalCase{"CanvasOff",
                                  [](UiScriptedTest& s) {
                                      // The canvas object stays active and just its component is
                                      // off, which has its own message.
                                      s.root->get_component<Canvas>()->set_enabled(false);
                                      return &s.button->object();
                                  },
                                  "its canvas is disabled"},
                      RefusalCase{"NoCanvas", [](UiScriptedTest& s) { return s.make("Loose"); },
                                  "has no rect"},
                      RefusalCase{"EmptyRect",
                                  [](UiScriptedTest& s) {
                                      SceneObject* o = s.make("Flat", s.root);
                                      o->add_component<UiRect>()->offset_max = {50, -50};
                                      return o;
                                  },
                                  "has an empty rect"},
                      RefusalCase{"NotInteractable",
                                  [](UiScriptedTest& s) {
                                      s.button->set_interactable(false);
                                      return &s.button->object();
                                  },
                                  "not interactable"},
                      RefusalCase{"Covered",
                                  [](UiScriptedTest& s) {
                                      UiRect* r = s.cover->get_component<UiRect>();
                                      r->offset_min = {0, 0};
                                      // Cover now spans (0, 0) to (600, 300) and takes in the
                                      // button's centre at (200, 140), so the message names it.
                                      r->offset_max = {600, 300};
                                      return &s.button->object();
                                  },
                                  "covered by \"Cover\""},
                      RefusalCase{"NothingThere",
                                  [](UiScriptedTest& s) {
                                      SceneObject* o = s.make("Blank", s.root);
                                      o->add_component<UiRect>()->offset_min = {-10, -10};
                                      return o;
                                  },
                                  "nothing takes pointers at its centre"}),
    [](const ::testing::TestParamInfo<RefusalCase>& p) { return std::string(p.param.name); });

TEST_F(UiScriptedTest, TapOnAChildReachesItsButton) {
    std::string why;
    // Caption's centre is (100 + 10 + 90, 100 + 10 + 30) = (200, 140), the same as the button's.
    // Caption has no Button of its own, so the click has to pass up to its parent.
    ASSERT_TRUE(ui.tap(button->object().transform().find("Caption")->object(), why)) << why;
    frame();
    EXPECT_EQ(probe->calls, std::vector<std::string>{"Hit"});
}

TEST_F(UiScriptedTest, PressHoldsUntilRelease) {
    std::string why;
    ASSERT_TRUE(ui.press(hold->object(), why)) << why;
    // An object can hold one scripted press at a time. The refusal leaves the first press as it
    // was, which the two frames below confirm.
    EXPECT_FALSE(ui.press(hold->object(), why));
    EXPECT_EQ(why, "already pressed");
    frame();
    frame();
    EXPECT_TRUE(hold->held());
    ASSERT_TRUE(ui.release(hold->object(), why)) << why;
    frame();
    EXPECT_FALSE(hold->held());
    EXPECT_FALSE(ui.release(hold->object(), why));
    EXPECT_EQ(why, "not pressed");
    EXPECT_EQ(ui.pointers_down(), 0u);
}

TEST_F(UiScriptedTest, PressAndReleaseOfAButtonClicks) {
    std::string why;
    ASSERT_TRUE(ui.press(button->object(), why)) << why;
    ASSERT_TRUE(ui.press(hold->object(), why)) << why;  // two fingers at once
    frame();
    EXPECT_TRUE(probe->calls.empty());
    EXPECT_TRUE(hold->held());
    // Release names the object, so it lifts the button's pointer and leaves the one on Run down.
    ASSERT_TRUE(ui.release(button->object(), why)) << why;
    frame();
    EXPECT_EQ(probe->calls, std::vector<std::string>{"Hit"});
    EXPECT_TRUE(hold->held());
}

// A screen-wide drag field with a joystick lying over its lower left part. `drag` and `set_stick`
// take no target object: they find the control themselves, so one of each is enough here.
class UiScriptedPlayTest : public UiTest {
  protected:
    UiScriptedPlayTest() {
        SceneObject* hud = canvas("Hud");
        field = widget("Look", hud, 0, 0, 1280, 720)->add_component<TouchField>();
        stick = widget("Stick", hud, 50, 50, 200, 200)->add_component<Joystick>();
    }
    TouchField* field;
    Joystick* stick;
};

TEST_F(UiScriptedPlayTest, DragMovesOneFrameThenLetsGo) {
    std::string why;
    ASSERT_TRUE(ui.drag({120, -30}, why)) << why;
    frame();
    EXPECT_EQ(field->drag(), (Vec2{120, -30}));
    EXPECT_TRUE(field->touched());
    // The second frame has no new movement and the scripted finger lifts, so both the drag and the
    // touch are gone.
    frame();
    EXPECT_EQ(field->drag(), Vec2{});
    EXPECT_FALSE(field->touched());
    EXPECT_EQ(ui.pointers_down(), 0u);

    ASSERT_TRUE(ui.drag({10, 0}, why));
    ASSERT_TRUE(ui.drag({5, 0}, why));  // before the frame: both movements land in it
    frame();
    // The sum is (10 + 5, 0) = (15, 0); one more frame then ends the gesture for both calls.
    EXPECT_EQ(field->drag(), (Vec2{15, 0}));
    frame();
    EXPECT_EQ(ui.pointers_down(), 0u);
}

TEST_F(UiScriptedPlayTest, StickHoldsUntilChangedAndZeroLetsGo) {
    std::string why;
    ASSERT_TRUE(ui.set_stick({0, 1}, why)) << why;
    frame();
    // A second frame with no new call shows that the stick keeps its deflection, where a drag
    // would have ended.
    frame();
    EXPECT_EQ(stick->deflection(), (Vec2{0, 1}));
    ASSERT_TRUE(ui.set_stick({-0.5f, 0.25f}, why)) << why;
    frame();
    EXPECT_NEAR(stick->deflection().x, -0.5f, 1e-5f);
    EXPECT_NEAR(stick->deflection().y, 0.25f, 1e-5f);
    // An empty vector is zero deflection, which lifts the pointer instead of holding it at the
    // centre; pointers_down() below tells the two apart.
    ASSERT_TRUE(ui.set_stick({}, why)) << why;
    frame();
    EXPECT_EQ(stick->deflection(), Vec2{});
    EXPECT_EQ(ui.pointers_down(), 0u);

    // The drag field and the stick at once.
    ASSERT_TRUE(ui.set_stick({1, 0}, why)) << why;
    // Each gesture has its own pointer, so the drag must not move the stick or end its hold.
    ASSERT_TRUE(ui.drag({0, 40}, why)) << why;
    frame();
    EXPECT_EQ(stick->deflection(), (Vec2{1, 0}));
    EXPECT_EQ(field->drag(), (Vec2{0, 40}));
}

TEST_F(UiScriptedPlayTest, WithoutControlsDragAndStickSayWhy) {
    // Two ways of being out of use: the joystick's object is inactive, the touch field's component
    // is disabled. Both must count as no active control.
    stick->object().set_active(false);
    field->set_enabled(false);
    std::string why;
    EXPECT_FALSE(ui.set_stick({0, 1}, why));
    EXPECT_EQ(why, "no active joystick");
    EXPECT_FALSE(ui.drag({1, 1}, why));
    EXPECT_EQ(why, "no active touch field");
    EXPECT_TRUE(ui.set_stick({}, why)) << "letting go of nothing is fine";
}

}  // namespace
}  // namespace engine::test
