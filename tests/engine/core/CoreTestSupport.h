// What the engine core tests share: a probe component that writes down every lifecycle call it gets, a
// tiny scene builder whose scenes and templates are C++ functions, and a fixture owning the Engine.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"

namespace engine::test {

// Every probe appends "object:event" here, so a test can read the order calls arrived in across objects.
inline std::vector<std::string> g_events;

class Probe : public Component {
  public:
    int awakes = 0, enables = 0, starts = 0, updates = 0, fixed_updates = 0, disables = 0, destroys = 0;
    int pings = 0, pongs = 0;
    float last_fixed_delta = -1;
    // Hooks a test sets to make a probe do something at a point of its lifecycle.
    std::function<void(Probe&)> on_awake_do, on_start_do, on_update_do, on_fixed_do, on_destroy_do;

    void awake() override {
        ++awakes;
        note("awake");
        if (on_awake_do) on_awake_do(*this);
    }
    void on_enable() override {
        ++enables;
        note("on_enable");
    }
    void start() override {
        ++starts;
        note("start");
        if (on_start_do) on_start_do(*this);
    }
    void update() override {
        ++updates;
        note("update");
        if (on_update_do) on_update_do(*this);
    }
    void fixed_update() override {
        ++fixed_updates;
        last_fixed_delta = Engine::current()->time().delta();
        if (on_fixed_do) on_fixed_do(*this);
    }
    void on_disable() override {
        ++disables;
        note("on_disable");
    }
    void on_destroy() override {
        ++destroys;
        note("on_destroy");
        if (on_destroy_do) on_destroy_do(*this);
    }

    void Ping() {
        ++pings;
        note("Ping");
    }
    void Pong() {
        ++pongs;
        note("Pong");
    }
    void Take(int) {}

    // Notes "tick" every `step` game seconds, `count` times, then "done".
    Routine Ticker(float step, int count) {
        note("begin");
        for (int i = 0; i < count; ++i) {
            co_await wait(step);
            note("tick");
        }
        note("done");
    }

    void note(const char* what) { g_events.push_back(object().name() + ":" + what); }

    static void reflect(TypeBuilder<Probe>& t) {
        t.method("Ping", &Probe::Ping).method("Pong", &Probe::Pong).method("Take", &Probe::Take);
    }
};

// A behaviour with no update(): it must never be put on the update list.
class Quiet : public Component {
  public:
    static void reflect(TypeBuilder<Quiet>&) {}
};

inline void register_core_test_types() {
    static const bool done = [] {
        registry().add<Probe>("CoreProbe");
        registry().add<Quiet>("CoreQuiet");
        return true;
    }();
    (void)done;
}

// Scenes and templates are functions that make objects; build_scene goes through Engine::replace_scene
// like the real loader does.
class FunctionScenes : public SceneBuilder {
  public:
    std::map<std::string, std::function<void(Engine&)>> scenes;
    std::map<std::string, std::function<SceneObject*(Engine&)>> templates;
    int builds = 0;

    bool build_scene(Engine& engine, const SceneEntry& entry) override {
        auto it = scenes.find(entry.name);
        if (it == scenes.end()) {
            log::error("test scene \"%s\" does not exist", entry.name.c_str());
            return false;
        }
        ++builds;
        engine.replace_scene(entry, [&] { it->second(engine); });
        return true;
    }
    SceneObject* instantiate(Engine& engine, const TemplateRef& tmpl, Vec3 position, Quat rotation) override {
        engine.begin_batch();
        SceneObject* root = templates.at(tmpl.name)(engine);
        root->transform().set_position(position);
        root->transform().set_rotation(rotation);
        engine.end_batch();
        return root;
    }
    TemplateRef find_template(std::string_view name) const override {
        auto it = templates.find(std::string(name));
        // The engine only tests the data pointer for null; these templates have no data of their own.
        static const int marker = 0;
        return TemplateRef{std::string(name),
                           it == templates.end() ? nullptr : reinterpret_cast<const TemplateData*>(&marker)};
    }
};

class CoreTest : public ::testing::Test {
  protected:
    CoreTest() {
        register_core_test_types();
        g_events.clear();
        log::clear_history();
        was_quiet_ = log::set_quiet(true);
    }
    ~CoreTest() override {
        log::set_quiet(was_quiet_);
        g_events.clear();
    }

    // An object with a probe; outside a batch the probe wakes at once (when the object is active).
    Probe* make_probe(const std::string& name, SceneObject* parent = nullptr) {
        return engine.create_object(name, parent)->add_component<Probe>();
    }
    void run_frames(int n, float dt = 0.1f) {
        for (int i = 0; i < n; ++i)
            engine.step_frame(dt);
    }
    // Steps frames until `done` holds; the number of frames it took, or -1 after `limit` frames.
    int frames_until(const std::function<bool()>& done, float dt = 0.1f, int limit = 1000) {
        for (int i = 1; i <= limit; ++i) {
            engine.step_frame(dt);
            if (done()) return i;
        }
        return -1;
    }
    // The events recorded since the last call.
    std::vector<std::string> take_events() {
        std::vector<std::string> out;
        out.swap(g_events);
        return out;
    }

    Engine engine;

  private:
    bool was_quiet_ = false;
};

using Events = std::vector<std::string>;

}  // namespace engine::test
