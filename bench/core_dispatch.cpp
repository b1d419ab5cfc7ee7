// Cost of one frame's update dispatch over many behaviours: with an empty update(), and with an update()
// that reads its transform and writes a class-wide float. Counters: nanoseconds per behaviour per frame and
// heap allocations per steady-state frame (counted by replacing the global operator new).
#include <benchmark/benchmark.h>

#include "bench/HeapCounter.h"

#include <atomic>
#include <cstdlib>
#include <new>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"

namespace {

using bench::g_allocations;

}  // namespace

namespace {

class EmptyBehaviour : public engine::Component {
  public:
    void update() override {}
    static void reflect(engine::TypeBuilder<EmptyBehaviour>&) {}
};

class WorkingBehaviour : public engine::Component {
  public:
    inline static float highest = 0;
    void update() override {
        const float y = transform().position().y;
        if (y > highest) highest = y;
        highest += 1e-9f;
    }
    static void reflect(engine::TypeBuilder<WorkingBehaviour>& t) { t.static_field("highest", &highest); }
};

void register_types() {
    static const bool done = [] {
        engine::registry().add<EmptyBehaviour>("BenchEmptyBehaviour");
        engine::registry().add<WorkingBehaviour>("BenchWorkingBehaviour");
        return true;
    }();
    (void)done;
}

template <class B>
void frame_dispatch(benchmark::State& state) {
    register_types();
    engine::log::set_quiet(true);
    const int count = static_cast<int>(state.range(0));
    engine::Engine world;
    world.begin_batch();
    for (int i = 0; i < count; ++i) {
        engine::SceneObject* o = world.create_object("b");
        o->transform().set_position({static_cast<float>(i % 100), static_cast<float>(i % 7), 0});
        o->add_component<B>();
    }
    world.end_batch();
    for (int i = 0; i < 3; ++i)
        world.step_frame(1.0f / 60.0f);  // starts, then steady state

    const uint64_t allocations_before = g_allocations.load();
    for (auto _ : state)
        world.step_frame(1.0f / 60.0f);
    const uint64_t allocations = g_allocations.load() - allocations_before;

    const double frames = static_cast<double>(state.iterations());
    state.counters["ns_per_behaviour"] =
        benchmark::Counter(frames * count, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["allocs_per_frame"] = static_cast<double>(allocations) / frames;
    benchmark::DoNotOptimize(WorkingBehaviour::highest);
}

void EmptyUpdate(benchmark::State& state) {
    frame_dispatch<EmptyBehaviour>(state);
}
void TransformReadStaticWrite(benchmark::State& state) {
    frame_dispatch<WorkingBehaviour>(state);
}

BENCHMARK(EmptyUpdate)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(TransformReadStaticWrite)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
