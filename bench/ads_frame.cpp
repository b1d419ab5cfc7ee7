// A frame's cost of the simulated ad networks in steady state: a banner on the screen, and a banner with a
// rewarded video playing (countdown, progress bar, simulated viewer); then the game's ad controller with its
// adapters and both banners, idle after a whole rewarded flow. Time is per frame; the counter is heap
// allocations per frame (counted by replacing the global operator new).
#include <benchmark/benchmark.h>

#include "bench/HeapCounter.h"

#include <memory>
#include <string>

#include "engine/ads/AdSimulation.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/data/SceneData.h"
#include "engine/runtime/EngineTypes.h"
#include "engine/store/ProgressStore.h"
#include "engine/ui/UiInput.h"
#include "game/GameTypes.h"
#include "game/ads/GoogleAdMobControllerUpdate.h"

namespace {

using bench::g_allocations;
namespace ads = engine::ads;

// The timed frames, and their heap allocations per frame.
void time_frames(benchmark::State& state, engine::Engine& world) {
    const uint64_t before = g_allocations.load();
    for (auto _ : state)
        world.step_frame(1.0f / 60);
    const uint64_t allocations = g_allocations.load() - before;
    state.counters["allocs_per_frame"] =
        static_cast<double>(allocations) / static_cast<double>(state.iterations());
}

void run(benchmark::State& state, bool with_video) {
    engine::register_engine_types();
    engine::log::set_quiet(true);
    engine::Engine world;
    engine::UiInput input;
    world.add_service(&input);
    ads::AdSimulation sim(world);
    world.add_service(&sim);
    std::string error;
    // A video long enough to play through every timed frame; nobody closes it.
    sim.apply_setting("video 10000000", error);
    sim.apply_setting("autoclose 0", error);

    auto banner = sim.primary().create_banner("banner", ads::BannerSize::standard, ads::BannerAnchor::top);
    banner->load({});
    std::shared_ptr<ads::PrimaryFullScreenAd> video;
    sim.primary().load(
        ads::FullScreenFormat::rewarded, "rewarded", {},
        [&](std::shared_ptr<ads::PrimaryFullScreenAd> ad, const ads::AdFailure*) { video = ad; });
    for (int i = 0; i < 60; ++i)
        world.step_frame(1.0f / 60);
    if (with_video && video) video->show([](const ads::EarnedReward&) {});
    for (int i = 0; i < 3; ++i)
        world.step_frame(1.0f / 60);
    if (with_video != sim.presenter().busy()) {
        state.SkipWithError("the rewarded video is not on the screen as asked");
        return;
    }

    time_frames(state, world);
    world.remove_service(&sim);
    world.remove_service(&input);
}

// The controller from its template (as every scene holds it), after start-up and one rewarded video
// watched to its end, its overlays gone: what an idle ad set-up costs each frame.
void ControllerIdle(benchmark::State& state) {
    register_game_types();
    engine::log::set_quiet(true);
    engine::Engine world;
    engine::MemoryStore store;
    world.set_store(&store);
    engine::data::SceneLibrary library;
    library.load_templates(std::string(MORVANE_DATA_DIR) + "/scenes/templates");
    world.set_scene_builder(&library);
    engine::UiInput input;
    world.add_service(&input);
    ads::AdSimulation sim(world);
    world.add_service(&sim);
    std::string error;
    sim.apply_setting("video 1", error);
    GoogleAdMobControllerUpdate::_instance = {};
    world.instantiate(library.find_template("AdController"), {0, 0, 0});
    const auto frames = [&](int n) {
        for (int i = 0; i < n; ++i)
            world.step_frame(1.0f / 60);
    };
    frames(120);
    GoogleAdMobControllerUpdate* controller = GoogleAdMobControllerUpdate::Instance();
    if (!controller || !controller->bannerView) {
        state.SkipWithError("the controller did not start");
        return;
    }
    controller->ShowRewardedAd_VexaAdPriority();
    frames(60 * 10);
    if (sim.presenter().busy() || store.read("Reward") != 1 || controller->obrewardgiven) {
        state.SkipWithError("the rewarded flow did not end with its reward and its overlay gone");
        return;
    }

    time_frames(state, world);
    world.destroy_all_objects();
    world.remove_service(&sim);
    world.remove_service(&input);
}

void BannerOnScreen(benchmark::State& state) {
    run(state, false);
}
void RewardedVideoPlaying(benchmark::State& state) {
    run(state, true);
}

}  // namespace

BENCHMARK(BannerOnScreen);
BENCHMARK(RewardedVideoPlaying);
BENCHMARK(ControllerIdle);
BENCHMARK_MAIN();
