// The engine's pause: what a paused frame runs and what it leaves standing, and the game carrying on from
// where it stopped.
#include <functional>
#include <vector>

#include "tests/engine/core/CoreTestSupport.h"

namespace engine::test {
namespace {

// Counts what the frame loop asks of a service.
class CountingService : public EngineService {
  public:
    explicit CountingService(bool while_paused) : while_paused_(while_paused) {}
    int begins = 0, fixed_steps = 0, frame_steps = 0, renders = 0;
    std::vector<bool> changes;
    std::function<void()> on_begin;  // what a pause menu's click would do
    void begin_frame() override {
        ++begins;
        if (on_begin) on_begin();
    }
    void fixed_step(float) override { ++fixed_steps; }
    void frame_step(float) override { ++frame_steps; }
    void render() override { ++renders; }
    bool runs_while_paused() const override { return while_paused_; }
    void paused_changed(bool paused) override { changes.push_back(paused); }

  private:
    bool while_paused_;
};

class Pause : public CoreTest {
  protected:
    Pause() {
        engine.add_service(&input);
        engine.add_service(&physics);
        engine.set_rendering(true);
    }
    ~Pause() override {
        engine.remove_service(&physics);
        engine.remove_service(&input);
    }
    CountingService input{true}, physics{false};
};

TEST_F(Pause, APausedFrameRunsNothingOfTheGameAndTimeStandsStill) {
    Probe* p = make_probe("Player");
    p->invoke(&Probe::Ping, 0.5f);
    p->start_routine(p->Ticker(0.3f, 3));
    run_frames(2);  // 0.2 s in: the routine waits for its first tick, the call for 0.3 s more
    const Time before = engine.time();
    const int updates = p->updates, fixed = p->fixed_updates, physics_steps = physics.fixed_steps;
    take_events();

    engine.set_paused(true);
    Probe* late = make_probe("Made While Paused");
    run_frames(30);
    EXPECT_EQ(engine.time().time(), before.time());
    EXPECT_EQ(engine.time().unscaled_time(), before.unscaled_time());
    EXPECT_EQ(engine.time().frame_count(), before.frame_count());
    EXPECT_EQ(engine.time().delta(), 0.0f);
    EXPECT_EQ(p->updates, updates);
    EXPECT_EQ(p->fixed_updates, fixed);
    EXPECT_EQ(p->pings, 0);
    EXPECT_EQ(late->starts, 0);
    EXPECT_EQ(physics.fixed_steps, physics_steps);
    EXPECT_EQ(take_events(), (Events{"Made While Paused:awake", "Made While Paused:on_enable"}));
    EXPECT_EQ(input.begins, 32) << "input runs in every frame, paused or not";
    EXPECT_EQ(physics.begins, 2);
    EXPECT_EQ(physics.frame_steps, 2);
    EXPECT_EQ(physics.renders, 32) << "the paused picture is still drawn";
    EXPECT_EQ(engine.time().scale(), 1.0f) << "the game's own time scale is left alone";

    engine.set_paused(false);
    EXPECT_EQ(frames_until([&] { return p->pings == 1; }), 3) << "the call still had 0.3 s to go";
    EXPECT_EQ(late->starts, 1);
    EXPECT_EQ(take_events(), (Events{"Made While Paused:start", "Player:update", "Made While Paused:update",
                                     "Player:tick", "Player:update", "Made While Paused:update",
                                     "Player:update", "Made While Paused:update", "Player:Ping"}));
    EXPECT_EQ(input.changes, (std::vector<bool>{true, false}));
    EXPECT_EQ(physics.changes, (std::vector<bool>{true, false})) << "every service hears of it";
    engine.set_paused(false);
    EXPECT_EQ(input.changes.size(), 2u) << "no change, no news";
}

// A pause menu's "quit to menu" asks for a scene and resumes from inside a paused frame: the scene loads at
// the end of that frame, and starts with the next.
TEST_F(Pause, ASceneAskedForInAPausedFrameLoadsAtItsEnd) {
    FunctionScenes scenes;
    scenes.scenes["Level"] = [](Engine& e) { e.create_object("Level Thing")->add_component<Probe>(); };
    scenes.scenes["Menu"] = [](Engine& e) { e.create_object("Menu Thing")->add_component<Probe>(); };
    engine.set_scene_builder(&scenes);
    engine.scenes().set_build_list({{0, "Menu", "menu"}, {2, "Level", "level"}});
    ASSERT_TRUE(engine.load_scene_now(*engine.scenes().entry("Level")));
    run_frames(1);
    engine.set_paused(true);
    run_frames(1);
    take_events();

    input.on_begin = [&] {
        engine.scenes().load("Menu");
        engine.set_paused(false);
        input.on_begin = nullptr;
    };
    run_frames(1);
    EXPECT_EQ(engine.scenes().active_name(), "Menu");
    EXPECT_FALSE(engine.paused());
    EXPECT_EQ(take_events(), (Events{"Level Thing:on_disable", "Level Thing:on_destroy", "Menu Thing:awake",
                                     "Menu Thing:on_enable"}))
        << "nothing of the level ran in the frame that left it";
    run_frames(1);
    EXPECT_EQ(take_events(), (Events{"Menu Thing:start", "Menu Thing:update"}));
}

}  // namespace
}  // namespace engine::test
