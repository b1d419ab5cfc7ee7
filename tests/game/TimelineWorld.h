// A game test world that plays a scene along its time line: game time since the scene's start, running to a
// moment or until something holds, and tables of scripted steps each checked a frame before its moment
// (not yet) and a frame after (done).
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "engine/anim/AnimationPlayer.h"
#include "engine/core/Engine.h"
#include "tests/game/GameTestWorld.h"

namespace game_test {

// A scripted step: at `time` (from the moment its table counts) `happened` turns true; `then` checks what
// else the step did.
template <class Fixture>
struct Step {
    double time;
    const char* name;
    std::function<bool(Fixture&)> happened;
    std::function<void(Fixture&)> then;
};

// `Fixture`: the test fixture deriving from it, which the step tables' checks are given.
template <class Fixture>
class TimelineWorld : protected GameTestWorld {
  public:  // the step tables' checks call these
    engine::SceneObject* obj(const char* name) const {
        engine::SceneObject* o = engine.find_by_name_any(name);
        EXPECT_TRUE(o) << name;
        return o;
    }
    bool active(const char* name) const { return obj(name)->active_self(); }
    engine::AnimationPlayer* anim(const char* name) const {
        return obj(name)->template get_component<engine::AnimationPlayer>();
    }
    bool playing(const char* name, const char* clip) const { return anim(name)->is_playing(clip); }

    void frame() { engine.step_frame(dt_); }
    // Game seconds since mark_start().
    double now() const { return engine.time().time() - start_; }
    void run_to(double t) {
        while (now() < t - 1e-6)
            frame();
    }
    // Runs until `done` holds, or `limit` is reached; the time then.
    double run_until(const std::function<bool()>& done, double limit) {
        while (!done() && now() < limit)
            frame();
        return now();
    }
    // Plays the table of steps whose times count from `from`.
    void play_steps(double from, const std::vector<Step<Fixture>>& steps) {
        for (const Step<Fixture>& s : steps) {
            SCOPED_TRACE(s.name);
            run_to(from + s.time - 2 * dt_);
            EXPECT_FALSE(s.happened(fixture())) << "before " << s.time << " s";
            run_to(from + s.time + dt_);
            EXPECT_TRUE(s.happened(fixture())) << "by " << s.time << " s";
            if (s.then) s.then(fixture());
        }
    }

  protected:
    Fixture& fixture() { return static_cast<Fixture&>(*this); }
    void mark_start() { start_ = engine.time().time(); }

    float dt_ = 1.0f / 60;
    double start_ = 0;
};

}  // namespace game_test
