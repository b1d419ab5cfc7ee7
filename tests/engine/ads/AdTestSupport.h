// What the ad tests share: an engine with the UI input and the ad simulation joined to its frame loop,
// a scene to change to, and a record of the callbacks the game side would get, with their frames.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/ads/AdSimulation.h"
#include "engine/ads/SimulatedConsent.h"
#include "engine/ads/SimulatedPrimaryAds.h"
#include "engine/ads/SimulatedSecondaryAds.h"
#include "tests/engine/ui/UiTestSupport.h"

namespace engine::test {

using namespace engine::ads;

class AdTest : public UiTest {
  protected:
    static constexpr float k_dt = 1.0f / 60;

    AdTest() {
        engine.add_service(&sim);
        engine.set_scene_builder(&scenes);
        scenes.scenes["Level"] = [](Engine& e) { e.create_object("Level Ground"); };
    }
    ~AdTest() override { engine.remove_service(&sim); }

    void set(const std::vector<const char*>& settings) {
        for (const char* s : settings) {
            std::string error;
            ASSERT_TRUE(sim.apply_setting(s, error)) << s << ": " << error;
        }
    }
    void seconds(float s) {
        const int n = static_cast<int>(std::lround(s / k_dt));
        for (int i = 0; i < n; ++i)
            frame();
    }
    // Steps frames until `done`; false after `limit` seconds.
    template <class F>
    bool run_until(F&& done, float limit = 20) {
        for (float t = 0; t < limit; t += k_dt) {
            if (done()) return true;
            frame();
        }
        return done();
    }
    void change_scene() {
        engine.scenes().load_entry(SceneEntry{1, "Level", ""});
        frame();
    }
    uint64_t frame_now() const { return engine.time().frame_count(); }
    // Active in the hierarchy, so on the screen (or, headless, where it would be).
    bool shown(const char* name) const { return engine.find_by_name(name) != nullptr; }
    Rect rect_of(const char* name) const {
        const SceneObject* o = engine.find_by_name_any(name);
        return o ? UiLayout::screen_rect(*o, ui.screen_size()) : Rect{};
    }
    static void expect_near(const Rect& got, const Rect& want) {
        EXPECT_NEAR(got.x, want.x, 0.01f);
        EXPECT_NEAR(got.y, want.y, 0.01f);
        EXPECT_NEAR(got.w, want.w, 0.01f);
        EXPECT_NEAR(got.h, want.h, 0.01f);
    }
    bool tap(const char* name) {
        SceneObject* o = engine.find_by_name_any(name);
        std::string why;
        if (!o || !ui.tap(*o, why)) {
            last_refusal = o ? why : "no such object";
            return false;
        }
        frame();
        return true;
    }

    // "what" for each callback, in arrival order, and the frame it arrived in.
    void note(std::string what) {
        events.push_back(std::move(what));
        event_frames.push_back(frame_now());
    }
    size_t count(const std::string& what) const {
        size_t n = 0;
        for (const auto& e : events)
            n += e == what ? 1 : 0;
        return n;
    }
    uint64_t frame_of(const std::string& what) const {
        for (size_t i = 0; i < events.size(); ++i)
            if (events[i] == what) return event_frames[i];
        return 0;
    }

    // The secondary network, initialised and past its latency.
    void initialise_secondary() {
        if (sim.secondary().initialised()) return;
        sim.secondary().initialise("test-game", true, {});
        ASSERT_TRUE(run_until([&] { return sim.secondary().initialised(); }));
    }

    AdSimulation sim{engine};
    FunctionScenes scenes;
    std::vector<std::string> events;
    std::vector<uint64_t> event_frames;
    std::string last_refusal;
};

}  // namespace engine::test
