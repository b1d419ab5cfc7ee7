// The input recorder without a window: pointers and keys fed as the event pump feeds them become the
// scenario commands that were played, with the frames between them.
#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/runtime/EngineTypes.h"
#include "engine/runtime/InputRecorder.h"
#include "engine/ui/Button.h"
#include "engine/ui/Joystick.h"
#include "engine/ui/TouchField.h"
#include "engine/ui/UiInput.h"
#include "engine/ui/Widgets.h"
#include "tests/engine/core/CoreTestSupport.h"

namespace engine::test {
namespace {

namespace fs = std::filesystem;
using runtime::InputRecorder;

// A 1280x720 canvas: a stick at the bottom left (centre 150,570; range 100 px), a button at the top left
// (centre 120,70), the look area over the right half, and nothing in between.
class Recorder : public CoreTest {
  protected:
    Recorder() {
        register_engine_types();
        engine.add_service(&ui);
        SceneObject* canvas = engine.create_object("Canvas");
        canvas->add_component<Canvas>();
        target = make_probe("Target");

        stick = widget("Stick", {0, 0}, {0, 0}, {50, 50}, {250, 250})->add_component<Joystick>();
        widget("Look", {0.5f, 0}, {1, 1}, {0, 0}, {0, 0})->add_component<TouchField>();
        SceneObject* b = widget("Ping \"Button\"", {0, 1}, {0, 1}, {20, -120}, {220, -20});
        b->add_component<Image>();
        Button* button = b->add_component<Button>();
        button->on_click = {"CoreProbe.Ping"};
        button->on_click_targets = {ObjectRef(&target->object())};
        button->refresh_bindings();

        path = fs::temp_directory_path() / ("morvane-recorder-" + std::to_string(::getpid()) + ".scn");
    }
    ~Recorder() override {
        engine.remove_service(&ui);
        fs::remove(path);
    }

    SceneObject* widget(const char* name, Vec2 amin, Vec2 amax, Vec2 omin, Vec2 omax) {
        SceneObject* o = engine.create_object(name, engine.find_by_name("Canvas"));
        UiRect* r = o->add_component<UiRect>();
        r->anchor_min = amin;
        r->anchor_max = amax;
        r->offset_min = omin;
        r->offset_max = omax;
        return o;
    }

    std::string written() const {
        std::ifstream in(path);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    UiInput ui;
    Probe* target = nullptr;
    Joystick* stick = nullptr;
    fs::path path;
};

TEST_F(Recorder, InputBecomesTheCommandsThatWerePlayed) {
    InputRecorder rec(engine, ui);
    std::string error;
    ASSERT_TRUE(rec.open(path.string(), SceneEntry{-1, "fixture", "fixture.json"}, 7, error)) << error;
    const Vec2 button_at{120, 70}, stick_at{150, 570};

    rec.end_frame();          // 1: nothing
    rec.axis("Vertical", 1);  // 2: a key
    rec.end_frame();
    rec.pointer_down(0, button_at);  // 3: pressed and released in one frame: a tap
    rec.pointer_up(0, button_at);
    rec.end_frame();
    EXPECT_EQ(target->pings, 1);
    rec.pointer_down(1, stick_at + Vec2{50, 0});  // 4: the stick, half right
    rec.end_frame();
    EXPECT_NEAR(stick->deflection().x, 0.5f, 1e-4);
    rec.pointer_move(1, stick_at + Vec2{0, -300});  // 5: far up: full deflection up
    rec.end_frame();
    EXPECT_NEAR(stick->deflection().y, 1.0f, 1e-4);
    rec.pointer_up(1, stick_at);  // 6: let go
    rec.end_frame();
    EXPECT_EQ(stick->deflection(), Vec2{});
    rec.pointer_down(2, {900, 300});  // 7: the look area, dragged right and down
    rec.pointer_move(2, {906, 302});
    rec.pointer_move(2, {910.5f, 304});
    rec.end_frame();
    rec.pointer_up(2, {910.5f, 304});  // 8
    rec.end_frame();
    rec.pointer_down(0, button_at);  // 9: held over frames: down, then up
    rec.end_frame();
    rec.end_frame();               // 10
    rec.pointer_up(0, button_at);  // 11
    rec.end_frame();
    EXPECT_EQ(target->pings, 2);
    rec.pointer_down(0, {400, 400});  // 12: on nothing: left out
    rec.pointer_up(0, {400, 400});
    rec.end_frame();
    ASSERT_TRUE(rec.finish(error)) << error;

    EXPECT_FLOAT_EQ(ui.axis("Vertical"), 1);
    EXPECT_EQ(rec.frames_stepped(), 12u);
    EXPECT_EQ(written(),
              "# Windowed play recorded by morvane: 1280x720 pixels, 1/60 s a frame.\n"
              "# The same run again: morvane --headless --scene-file fixture.json --seed 7 --script " +
                  path.string() +
                  "\n"
                  "frames 1\n"
                  "axis \"Vertical\" 1\n"
                  "frames 1\n"
                  "tap \"Ping \\\"Button\\\"\"\n"
                  "stick 0.5 0\n"
                  "frames 1\n"
                  "stick 0 1\n"
                  "frames 1\n"
                  "stick 0 0\n"
                  "frames 1\n"
                  "drag 10.5 -4\n"
                  "frames 2\n"
                  "down \"Ping \\\"Button\\\"\"\n"
                  "frames 1\n"
                  "up \"Ping \\\"Button\\\"\"\n"
                  "frames 1\n");
}

// A command the game refuses (a button switched off) is neither played nor written, so the file replays.
TEST_F(Recorder, RefusedCommandsAreLeftOut) {
    engine.find_by_name("Ping \"Button\"")->get_component<Button>()->set_interactable(false);
    InputRecorder rec(engine, ui);
    std::string error;
    ASSERT_TRUE(rec.open(path.string(), SceneEntry{-1, "fixture", "fixture.json"}, 1, error)) << error;
    rec.pointer_down(0, {120, 70});
    rec.pointer_up(0, {120, 70});
    rec.end_frame();
    ASSERT_TRUE(rec.finish(error)) << error;
    EXPECT_EQ(target->pings, 0);
    EXPECT_EQ(written().substr(written().find("\nframes")), "\nframes 1\n");
    EXPECT_TRUE(log::contains("recording: left out `tap \"Ping \\\"Button\\\"\"`"));
}

TEST_F(Recorder, AFileThatCannotBeWrittenIsAnError) {
    InputRecorder rec(engine, ui);
    std::string error;
    EXPECT_FALSE(
        rec.open("/nonexistent-folder/run.scn", SceneEntry{-1, "fixture", "fixture.json"}, 1, error));
    EXPECT_EQ(error, "cannot write the recording \"/nonexistent-folder/run.scn\"");
}

}  // namespace
}  // namespace engine::test
