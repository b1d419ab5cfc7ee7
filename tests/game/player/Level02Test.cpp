// The real level 2: the walk scenario played by the game executable, and a navigation agent crossing the
// level around its houses and walls.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/data/SceneData.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/nav/NavWorld.h"
#include "engine/runtime/ServiceSet.h"
#include "engine/store/ProgressStore.h"
#include "game/GameTypes.h"

namespace {

using engine::Vec3;

std::string run_game(const std::string& args, int& code) {
    std::string out;
    FILE* pipe = popen((std::string(MORVANE_BIN) + " " + args + " 2>/dev/null").c_str(), "r");
    if (!pipe) return out;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        out.append(buffer, n);
    const int status = pclose(pipe);
    code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return out;
}

TEST(Level02, WalkingRunningAndAHouseInTheWay) {
    int code = -1;
    const std::string out = run_game(
        "--headless --script '" + std::string(MORVANE_TEST_DIR) + "/scenarios/level02_walk.scn'", code);
    ASSERT_EQ(code, 0) << out;
    std::vector<Vec3> at;
    size_t start = 0;
    for (size_t end; (end = out.find('\n', start)) != std::string::npos; start = end + 1) {
        const auto j = nlohmann::json::parse(out.substr(start, end - start));
        const auto& p = j["object"]["position"];
        at.push_back({p[0].get<float>(), p[1].get<float>(), p[2].get<float>()});
    }
    ASSERT_EQ(at.size(), 3u) << out;
    EXPECT_NEAR(at[0].x, 8, 0.25f) << "two seconds of walking";
    EXPECT_NEAR(at[1].x - at[0].x, 17, 0.25f) << "two seconds of running";
    // Six more seconds of walking would reach x 49, but the barn's front wall is at x 46.5.
    EXPECT_NEAR(at[2].x, 46.5f - 0.4f, 0.1f);
    for (const Vec3& p : at)
        EXPECT_NEAR(p.z, 0, 0.05f);
}

TEST(Level02, AnAgentCrossesTheLevelAroundTheHouses) {
    register_game_types();
    engine::log::set_quiet(true);
    engine::Engine engine;
    engine::data::SceneLibrary library;
    EXPECT_TRUE(library.load_templates(std::string(MORVANE_DATA_DIR) + "/scenes/templates").empty());
    engine.set_scene_builder(&library);
    engine::MemoryStore store;
    engine.set_store(&store);
    engine::ServiceSet services(engine);
    ASSERT_TRUE(
        engine.load_scene_now({2, "Level 2", std::string(MORVANE_DATA_DIR) + "/scenes/level02.json"}));

    // From in front of the house on the opening route to straight behind it.
    engine::SceneObject* walker = engine.create_object("Walker");
    walker->transform().set_position({0, 0, 34});
    auto* agent = walker->add_component<engine::nav::NavMeshAgent>();
    agent->speed = 3.5f;
    engine.step_frame(1.0f / 60.0f);
    const Vec3 goal{0, 0, 54};
    ASSERT_TRUE(agent->set_destination(goal));
    bool inside_house = false;
    for (int i = 0; i < 60 * 30 && engine::distance(walker->transform().position(), goal) > 0.5f; ++i) {
        engine.step_frame(1.0f / 60.0f);
        const Vec3 p = walker->transform().position();
        if (std::abs(p.x) < 4 && std::abs(p.z - 44) < 3.5f) inside_house = true;
    }
    EXPECT_LT(engine::distance(walker->transform().position(), goal), 0.6f);
    EXPECT_FALSE(inside_house) << "the path goes round the house";

    // Off the mesh, beyond the fence: the nearest walkable point, or no path; never a crash.
    const bool accepted = agent->set_destination({500, 0, 500});
    for (int i = 0; i < 120; ++i)
        engine.step_frame(1.0f / 60.0f);
    if (accepted) {
        EXPECT_LT(walker->transform().position().x, 80) << "it stays inside the fence";
    }
    engine::log::set_quiet(false);
}

}  // namespace
