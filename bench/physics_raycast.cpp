// Ray casts against a level-sized scene (a ground and about 300 static boxes): 1,000 rays a batch through
// the engine's PhysicsWorld::raycast, and the same rays straight through Bullet's rayTest on the same world.
// Also one fixed step of 1,000 bodies resting on the ground. Counters: nanoseconds per ray (or per step)
// and heap allocations per batch (or per step), counted by replacing the global operator new.
#include <benchmark/benchmark.h>

#include "bench/HeapCounter.h"

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/physics/Colliders.h"
#include "engine/physics/PhysicsTypes.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"
#include "engine/physics/detail/BulletWorld.h"

namespace {

using bench::g_allocations;

}  // namespace

namespace {

using engine::Vec3;

constexpr int k_rays = 1000;
constexpr float k_ray_length = 50;

// A small fixed generator: the same scene and rays on every run.
struct Lcg {
    uint32_t state = 12345;
    float next() {  // 0..1
        state = state * 1664525u + 1013904223u;
        return static_cast<float>(state >> 8) / static_cast<float>(1u << 24);
    }
    float range(float lo, float hi) { return lo + (hi - lo) * next(); }
};

struct Ray {
    Vec3 origin, direction;
};

// A 200 x 200 m ground with 300 boxes of assorted sizes standing on it.
void build_level(engine::Engine& world, Lcg& rng) {
    engine::SceneObject* ground = world.create_object("Ground");
    ground->transform().set_position({0, -0.5f, 0});
    ground->add_component<engine::BoxCollider>()->size = {200, 1, 200};
    for (int i = 0; i < 300; ++i) {
        engine::SceneObject* o = world.create_object("Box");
        const Vec3 size{rng.range(0.5f, 4), rng.range(0.5f, 6), rng.range(0.5f, 4)};
        o->transform().set_position({rng.range(-90, 90), size.y * 0.5f, rng.range(-90, 90)});
        o->transform().set_euler_angles({0, rng.range(0, 360), 0});
        o->add_component<engine::BoxCollider>()->size = size;
    }
}

// Rays from about head height, mostly level, some tilted down to the ground: what game code casts.
std::vector<Ray> make_rays(Lcg& rng) {
    std::vector<Ray> rays;
    rays.reserve(k_rays);
    for (int i = 0; i < k_rays; ++i)
        rays.push_back({{rng.range(-90, 90), rng.range(0.5f, 2), rng.range(-90, 90)},
                        Vec3{rng.range(-1, 1), rng.range(-0.3f, 0.05f), rng.range(-1, 1)}.normalized()});
    return rays;
}

struct Level {
    engine::Engine world;
    engine::PhysicsWorld physics{world};
    std::vector<Ray> rays;

    Level() {
        engine::register_physics_types();
        engine::log::set_quiet(true);
        world.add_service(&physics);
        Lcg rng;
        build_level(world, rng);
        rays = make_rays(rng);
        world.step_frame(engine::Time::k_fixed_delta);
    }
    ~Level() { world.remove_service(&physics); }
};

template <class Cast>
void run_batches(benchmark::State& state, Cast&& cast) {
    int hits = 0;
    for (int i = 0; i < 3; ++i)
        hits += cast();  // warm-up: Bullet's ray stacks reach their size
    const uint64_t before = g_allocations.load();
    for (auto _ : state) {
        hits = cast();
        benchmark::DoNotOptimize(hits);
    }
    const uint64_t allocations = g_allocations.load() - before;
    const double batches = static_cast<double>(state.iterations());
    state.counters["ns_per_ray"] =
        benchmark::Counter(batches * k_rays, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["allocs_per_batch"] = static_cast<double>(allocations) / batches;
    state.counters["hits_per_batch"] = hits;
}

void EngineRaycast(benchmark::State& state) {
    Level level;
    run_batches(state, [&] {
        int hits = 0;
        engine::RaycastHit hit;
        for (const Ray& r : level.rays)
            hits += level.physics.raycast(r.origin, r.direction, k_ray_length, hit);
        return hits;
    });
}

void BulletRayTest(benchmark::State& state) {
    Level level;
    btDiscreteDynamicsWorld& bullet = level.physics.impl().world;
    run_batches(state, [&] {
        int hits = 0;
        for (const Ray& r : level.rays) {
            const btVector3 from = engine::physics::to_bt(r.origin);
            // Normalised as PhysicsWorld::raycast does, so both cast exactly the same segments.
            const Vec3 dir = r.direction / r.direction.length();
            const btVector3 to = engine::physics::to_bt(r.origin + dir * k_ray_length);
            btCollisionWorld::ClosestRayResultCallback cb(from, to);
            bullet.rayTest(from, to, cb);
            hits += cb.hasHit();
        }
        return hits;
    });
}

// 1,000 boxes dropped in a grid onto the ground, stepped until they rest, then timed step by step.
void Step1000Bodies(benchmark::State& state) {
    engine::register_physics_types();
    engine::log::set_quiet(true);
    engine::Engine world;
    engine::PhysicsWorld physics{world};
    world.add_service(&physics);
    engine::SceneObject* ground = world.create_object("Ground");
    ground->transform().set_position({0, -0.5f, 0});
    ground->add_component<engine::BoxCollider>()->size = {200, 1, 200};
    for (int i = 0; i < 1000; ++i) {
        engine::SceneObject* o = world.create_object("Crate");
        o->transform().set_position(
            {static_cast<float>(i % 32) * 2 - 32, 0.6f, static_cast<float>(i / 32) * 2 - 32});
        o->add_component<engine::BoxCollider>();
        o->add_component<engine::RigidBody>();
    }
    for (int i = 0; i < 100; ++i)
        world.step_frame(engine::Time::k_fixed_delta);
    const uint64_t before = g_allocations.load();
    for (auto _ : state)
        world.step_frame(engine::Time::k_fixed_delta);
    const uint64_t allocations = g_allocations.load() - before;
    const double steps = static_cast<double>(state.iterations());
    state.counters["allocs_per_step"] = static_cast<double>(allocations) / steps;
    world.remove_service(&physics);
}

BENCHMARK(EngineRaycast)->Unit(benchmark::kMicrosecond);
BENCHMARK(BulletRayTest)->Unit(benchmark::kMicrosecond);
BENCHMARK(Step1000Bodies)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
