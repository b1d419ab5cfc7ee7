// What the UI input tests share: a component with bindable methods that writes down its calls, and a
// fixture owning an Engine with a UiInput service and helpers that build canvases and widgets.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/runtime/EngineTypes.h"
#include "engine/ui/Button.h"
#include "engine/ui/HoldButton.h"
#include "engine/ui/Joystick.h"
#include "engine/ui/PointerEvents.h"
#include "engine/ui/TouchField.h"
#include "engine/ui/UiInput.h"
#include "engine/ui/UiInputTypes.h"
#include "engine/ui/Widgets.h"
#include "tests/engine/core/CoreTestSupport.h"

namespace engine::test {

// Records every bound call as "Method" or "Method:argument".
class UiProbe : public Component {
  public:
    std::vector<std::string> calls;
    void Hit() { calls.push_back("Hit"); }
    void Count(int n) { calls.push_back("Count:" + std::to_string(n)); }
    void Scale(float f) {
        char text[32];
        std::snprintf(text, sizeof text, "Scale:%g", f);
        calls.push_back(text);
    }
    void Say(std::string s) { calls.push_back("Say:" + s); }
    void Fail() { throw std::runtime_error("bound call failed"); }
    static void reflect(TypeBuilder<UiProbe>& t) {
        t.method("Hit", &UiProbe::Hit)
            .method("Count", &UiProbe::Count)
            .method("Scale", &UiProbe::Scale)
            .method("Say", &UiProbe::Say)
            .method("Fail", &UiProbe::Fail);
    }
};

inline void register_ui_test_types() {
    register_engine_types();
    register_ui_input_types();
    if (!registry().find("UiProbe")) registry().add<UiProbe>("UiProbe");
}

class UiTest : public CoreTest {
  protected:
    UiTest() {
        register_ui_test_types();
        engine.add_service(&ui);
    }
    ~UiTest() override { engine.remove_service(&ui); }

    // A canvas with the default 1280x720 reference.
    SceneObject* canvas(const std::string& name, int sort_order = 0) {
        SceneObject* o = engine.create_object(name);
        o->add_component<Canvas>()->sort_order = sort_order;
        return o;
    }
    // A widget whose rect is given directly in reference pixels from the parent's bottom-left corner
    // (anchors at the corner): x, y, width, height, y up.
    SceneObject* widget(const std::string& name, SceneObject* parent, float x, float y, float w, float h) {
        SceneObject* o = engine.create_object(name, parent);
        UiRect* r = o->add_component<UiRect>();
        r->anchor_min = r->anchor_max = {0, 0};
        r->offset_min = {x, y};
        r->offset_max = {x + w, y + h};
        return o;
    }
    // Builds inside a batch, so fields set after add_component are in place when the components wake.
    void build(const std::function<void()>& make) {
        engine.begin_batch();
        make();
        engine.end_batch();
    }
    // Screen pixel of a point given in reference pixels y up (the default screen is the reference size).
    static Vec2 px(float x, float y) { return {x, 720 - y}; }
    // Centre of an object's rect on the current screen.
    Vec2 centre_of(const SceneObject* o) { return UiLayout::screen_rect(*o, ui.screen_size()).centre(); }
    void frame() { engine.step_frame(1.0f / 60); }
    void tap_at(Vec2 p, int id = 1) {
        ui.pointer_down(id, p);
        ui.pointer_up(id, p);
        frame();
    }
    // Log lines of this test holding `text`.
    static int log_lines_with(const std::string& text) {
        int n = 0;
        for (const std::string& line : log::recent())
            n += line.find(text) != std::string::npos ? 1 : 0;
        return n;
    }

    UiInput ui;
};

}  // namespace engine::test
