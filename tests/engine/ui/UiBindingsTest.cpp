// Buttons and pointer events running the calls bound to them in scene data; bad bindings.
#include "tests/engine/ui/UiTestSupport.h"

namespace engine::test {
namespace {

// Sends pointer input to buttons and pads and checks which bound calls ran, on which object and
// with what argument. Probe components record each call as text, such as "Count:3", and the tests
// compare those records or count log lines. The shared fixture supplies a canvas, an image away
// from the button to press or release on, and a spare object with its own probe to serve as an
// explicit target. Most tests build their control first, then send input, and look at the records
// only after a frame or a tap.
class UiBindingTest : public UiTest {
  protected:
    UiBindingTest() {
        root = canvas("Canvas");
        elsewhere = widget("Elsewhere", root, 600, 100, 100, 100);
        elsewhere->add_component<Image>();
        other = engine.create_object("Other");
        other_probe = other->add_component<UiProbe>();
    }
    // A button at (100,100)-(300,180) with a probe of its own, bound to `calls` on `targets`.
    Button* make_button(std::vector<std::string> calls, std::vector<ObjectRef> targets = {}) {
        Button* b = nullptr;
        // The lambda captures locals by reference and fills in b, so build has to run it before
        // returning.
        build([&] {
            SceneObject* o = widget("Play", root, 100, 100, 200, 80);
            o->add_component<Image>();
            b = o->add_component<Button>();
            b->on_click = std::move(calls);
            b->on_click_targets = std::move(targets);
            // Calls with no target of their own end up on this probe, because it sits on the
            // button's object.
            probe = o->add_component<UiProbe>();
        });
        return b;
    }

    SceneObject* root;
    SceneObject* elsewhere;
    SceneObject* other;
    UiProbe* other_probe;
    // Null until make_button runs; a second button would make it point to the newer probe.
    UiProbe* probe = nullptr;
};

struct CallCase {
    const char* name;
    const char* call;
    const char* recorded;
};
// GoogleTest finds this by argument-dependent lookup and prints the case name instead of the raw
// bytes of the struct.
void PrintTo(const CallCase& c, std::ostream* os) {
    *os << c.name;
}

class UiClickCalls : public UiBindingTest, public ::testing::WithParamInterface<CallCase> {};

TEST_P(UiClickCalls, ReleaseOverTheButtonRunsTheCallWithItsArgument) {
    Button* b = make_button({GetParam().call});
    const Vec2 c = centre_of(&b->object());
    ui.pointer_down(1, c);
    // A frame passes between press and release, so a call fired by the press alone would show up
    // in the next check.
    frame();
    EXPECT_TRUE(probe->calls.empty()) << "a click happens on release, not on press";
    ui.pointer_up(1, c);
    frame();
    EXPECT_EQ(probe->calls, std::vector<std::string>{GetParam().recorded});
    EXPECT_EQ(log_lines_with("skipped"), 0);
}

// Spaces around the call and its argument are ignored, a whole number is accepted where a float is
// wanted, and an escaped quote or a parenthesis inside a string does not end it.
INSTANTIATE_TEST_SUITE_P(Bindings, UiClickCalls,
                         ::testing::Values(CallCase{"NoArgument", "UiProbe.Hit", "Hit"},
                                           CallCase{"EmptyParentheses", " UiProbe.Hit() ", "Hit"},
                                           CallCase{"Int", "UiProbe.Count(3)", "Count:3"},
                                           CallCase{"NegativeInt", "UiProbe.Count( -12 )", "Count:-12"},
                                           CallCase{"Float", "UiProbe.Scale(2.5)", "Scale:2.5"},
                                           CallCase{"WholeNumberForAFloat", "UiProbe.Scale(2)", "Scale:2"},
                                           CallCase{"String", "UiProbe.Say(\"hi\")", "Say:hi"},
                                           CallCase{"StringWithQuotesAndParentheses",
                                                    "UiProbe.Say(\"a \\\"b\\\" (c)\")", "Say:a \"b\" (c)"}),
                         [](const ::testing::TestParamInfo<CallCase>& p) {
                             return std::string(p.param.name);
                         });

TEST_F(UiBindingTest, ClickNeedsPressAndReleaseOverTheSameInteractableButton) {
    Button* b = make_button({"UiProbe.Hit"});
    const Vec2 on = centre_of(&b->object());
    const Vec2 off = centre_of(elsewhere);
    struct Step {
        const char* what;
        std::function<void()> act;
        // A running total, since the probe is not cleared between steps: a step that should not
        // click repeats the number before it.
        size_t clicks_after;
    };
    // The order matters because the steps share one button: one step leaves it not interactable,
    // the next turns it back on, and the last releases a finger that the step before it left down.
    const Step steps[] = {
        {"released elsewhere",
         [&] {
             ui.pointer_down(1, on);
             ui.pointer_up(1, off);
         },
         0},
        {"pressed elsewhere, released over it",
         [&] {
             ui.pointer_down(1, off);
             ui.pointer_move(1, on);
             ui.pointer_up(1, on);
         },
         0},
        {"moved off and back before release",
         [&] {
             ui.pointer_down(1, on);
             ui.pointer_move(1, off);
             // Leaving the button does not cancel the press; only where the pointer is on release
             // counts.
             ui.pointer_move(1, on);
             ui.pointer_up(1, on);
         },
         1},
        {"not interactable",
         [&] {
             b->set_interactable(false);
             ui.pointer_down(1, on);
             ui.pointer_up(1, on);
         },
         1},
        {"turned off and on during the press",
         [&] {
             b->set_interactable(true);
             ui.pointer_down(1, on);
             // Lets a frame pass with the button pressed, so that the switch off and on falls
             // within the press and cancels it, even though the button is interactable again by
             // the release.
             frame();
             b->set_interactable(false);
             b->set_interactable(true);
             ui.pointer_up(1, on);
         },
         1},
        {"a second finger released over it",
         [&] {
             ui.pointer_down(1, on);
             ui.pointer_down(2, on);
             // The first finger holds the press, so lifting the second adds no click and the total
             // stays at 1.
             ui.pointer_up(2, on);
         },
         1},
        {"the first finger released over it", [&] { ui.pointer_up(1, on); }, 2},
    };
    for (const Step& s : steps) {
        s.act();
        frame();
        EXPECT_EQ(probe->calls.size(), s.clicks_after) << s.what;
    }
}

TEST_F(UiBindingTest, CallsRunOnTheirTargetsOrTheButtonsOwnObject) {
    // Targets pair with calls by index: Count(1) goes to other, Count(2) has an empty reference
    // and Count(3) has no entry, so the last two run on the button's own object.
    Button* b =
        make_button({"UiProbe.Count(1)", "UiProbe.Count(2)", "UiProbe.Count(3)"}, {other, ObjectRef()});
    tap_at(centre_of(&b->object()));
    EXPECT_EQ(other_probe->calls, std::vector<std::string>{"Count:1"});
    EXPECT_EQ(probe->calls, (std::vector<std::string>{"Count:2", "Count:3"}));
}

// own leaves the reference empty, bare_object points to an object without a probe, and
// destroyed_object to one destroyed after the button is built.
enum class Target { own, bare_object, destroyed_object };

struct BadCase {
    const char* name;
    const char* call;
    Target target;
    // Only a part of the expected log line, matched by log_lines_with.
    const char* logged;
};
void PrintTo(const BadCase& c, std::ostream* os) {
    *os << c.name;
}

class UiBadBindings : public UiBindingTest, public ::testing::WithParamInterface<BadCase> {};

// The bad call is logged once however often the button is clicked, and the good call after it still runs.
TEST_P(UiBadBindings, AreLoggedOnceAndSkipped) {
    const BadCase& c = GetParam();
    ObjectRef target;
    if (c.target != Target::own) target = engine.create_object("Plain");
    // The single target belongs to the bad call; Hit has no entry and so runs on the button's own
    // object in every case.
    Button* b = make_button({c.call, "UiProbe.Hit"}, {target});
    if (c.target == Target::destroyed_object) {
        // The button already holds its reference here, so the clicks meet a target that has gone
        // rather than one that was never set.
        engine.destroy(target.get());
        frame();
    }
    tap_at(centre_of(&b->object()));
    tap_at(centre_of(&b->object()));
    EXPECT_EQ(probe->calls, (std::vector<std::string>{"Hit", "Hit"}));
    EXPECT_EQ(log_lines_with(c.logged), 1) << "log:\n" << ::testing::PrintToString(log::recent());
    // The log line names the button's object and the index of the failing call, which is 0 because
    // the bad call comes first.
    EXPECT_EQ(log_lines_with("Button on \"Play\": on_click[0]"), 1);
}

// Whole numbers are strict in one direction: Count refuses 2.5, though Scale accepts 2.
INSTANTIATE_TEST_SUITE_P(
    Bindings, UiBadBindings,
    ::testing::Values(
        BadCase{"UnknownType", "Nope.Hit", Target::own, "no component type \"Nope\""},
        BadCase{"UnknownMethod", "UiProbe.Nope", Target::own, "no bindable method \"Nope\" in UiProbe"},
        BadCase{"StringForAnInt", "UiProbe.Count(\"x\")", Target::own,
                "UiProbe.Count takes a whole number, got a string"},
        BadCase{"FloatForAnInt", "UiProbe.Count(2.5)", Target::own,
                "UiProbe.Count takes a whole number, got a number"},
        BadCase{"NumberForAString", "UiProbe.Say(4)", Target::own,
                "UiProbe.Say takes a \"string\", got a whole number"},
        BadCase{"ArgumentForNone", "UiProbe.Hit(1)", Target::own, "UiProbe.Hit takes no argument"},
        BadCase{"MissingArgument", "UiProbe.Count", Target::own,
                "UiProbe.Count takes a whole number, got no argument"},
        BadCase{"NoMethod", "UiProbe", Target::own, "expected Type.Method"},
        BadCase{"UnclosedParenthesis", "UiProbe.Count(3", Target::own, "expected Type.Method"},
        BadCase{"UnclosedString", "UiProbe.Say(\"x)", Target::own, "no closing quote"},
        BadCase{"Gibberish", "UiProbe.Count(three)", Target::own, "is neither a number nor a \"string\""},
        BadCase{"TargetWithoutTheComponent", "UiProbe.Hit", Target::bare_object,
                "\"Plain\" has no UiProbe component"},
        BadCase{"TargetGone", "UiProbe.Hit", Target::destroyed_object, "the target object is gone"}),
    [](const ::testing::TestParamInfo<BadCase>& p) { return std::string(p.param.name); });

TEST_F(UiBindingTest, AThrowingCallIsLoggedAndTheRestStillRun) {
    Button* b = make_button({"UiProbe.Fail", "UiProbe.Hit"}, {});
    tap_at(centre_of(&b->object()));
    // The exception from Fail must not leave the click handling, or Hit, the next in the list,
    // would not be recorded.
    EXPECT_EQ(probe->calls, std::vector<std::string>{"Hit"});
    EXPECT_EQ(log_lines_with("threw: bound call failed"), 1);
}

TEST_F(UiBindingTest, ExtraTargetsAreReported) {
    // No tap follows, so the mismatch has to be reported without a click.
    make_button({"UiProbe.Hit"}, {other, other});
    EXPECT_EQ(log_lines_with("on_click_targets has 2 entries for 1 calls"), 1);
}

TEST_F(UiBindingTest, PointerEventsFireOnPressAndOnReleaseAnywhere) {
    SceneObject* pad = nullptr;
    SceneObject* label = nullptr;
    UiProbe* pad_probe = nullptr;
    build([&] {
        pad = widget("Pad", root, 100, 300, 200, 200);
        pad->add_component<Image>();
        PointerEvents* pe = pad->add_component<PointerEvents>();
        pe->on_pointer_down = {"UiProbe.Count(1)"};
        pe->on_pointer_up = {"UiProbe.Count(2)", "UiProbe.Hit"};
        // The empty first entry keeps Count(2) on the pad, while the second sends Hit to other.
        pe->on_pointer_up_targets = {ObjectRef(), other};
        pad_probe = pad->add_component<UiProbe>();
        label = widget("Label", pad, 50, 50, 100, 100);
        label->add_component<Text>();
    });
    ui.pointer_down(3, centre_of(label));  // the label has no controls: the press goes to the pad
    frame();
    EXPECT_EQ(pad_probe->calls, std::vector<std::string>{"Count:1"});
    ui.pointer_move(3, centre_of(elsewhere));
    // Unlike a button click, the release counts although the pointer is outside the pad: the pad
    // that took the press of pointer 3 also gets its release.
    ui.pointer_up(3, centre_of(elsewhere));
    frame();
    EXPECT_EQ(pad_probe->calls, (std::vector<std::string>{"Count:1", "Count:2"}));
    EXPECT_EQ(other_probe->calls, std::vector<std::string>{"Hit"});
}

}  // namespace
}  // namespace engine::test
