// The world a game test plays in: the engine with every service, an in-memory progress store and the scene
// library, with the game's types registered. Test fixtures derive from it and load their own scene.
#pragma once

#include "engine/core/Engine.h"
#include "engine/data/SceneData.h"
#include "engine/runtime/ServiceSet.h"
#include "engine/store/ProgressStore.h"
#include "game/GameTypes.h"

namespace game_test {

struct Registered {
    Registered() { register_game_types(); }
};

class GameTestWorld {
  protected:
    GameTestWorld() {
        engine.set_store(&store);
        engine.set_scene_builder(&library);
    }

    // `n` frames of `dt` game-independent seconds each.
    void frames(int n, float dt = 1.0f / 60.0f) {
        for (int i = 0; i < n; ++i)
            engine.step_frame(dt);
    }

    Registered registered_;  // before the engine: scene data names the game's types
    engine::Engine engine;
    engine::MemoryStore store;
    engine::data::SceneLibrary library;
    engine::ServiceSet services{engine};
};

}  // namespace game_test
