// Crowd steps on a 200 x 200 m level with 100 obstacles: 200 and 1,000 agents chasing a moving target (each
// with its own place around it; destinations set every step). One 0.02 s step through our layer
// (NavMeshAgent components on an Engine, NavWorld::frame_step) against a bare Detour crowd set up the same
// way (requestMoveTarget and dtCrowd::update). Counters: nanoseconds per agent per step, and heap
// allocations per steady-state step (operator new and Detour's allocator both counted). Also the time to
// build the level's mesh, on all hardware threads and on one.
#include <benchmark/benchmark.h>

#include "bench/HeapCounter.h"

#include <recastnavigation/DetourAlloc.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/nav/NavMesh.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/nav/NavTypes.h"
#include "engine/nav/NavWorld.h"
#include "engine/nav/detail/NavDetour.h"

namespace {

using bench::g_allocations;  // also counts Detour's allocator below

// The size hint goes unused: bench::counted_malloc adds Detour's requests to the same
// g_allocations as operator new. What this hands out has to go back through bench::counted_free,
// so the two are installed as a pair.
void* counted_dt_alloc(size_t size, dtAllocHint) {
    return bench::counted_malloc(size);
}

}  // namespace

namespace {

using engine::Vec3;
namespace nav = engine::nav;

constexpr float k_step = 0.02f;
// 50 steps of 0.02 s let one simulated second pass before anything is counted.
constexpr int k_warm_up_steps = 50;
constexpr int k_timed_steps = 200;

// Seeded with a constant, so each new Lcg repeats the same sequence: the level is the same on
// every run, and both crowd benchmarks get the same herd for the same count.
class Lcg {
  public:
    float next01() {
        state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
        // The top 24 bits fit a float exactly, so the largest result is 16777215 / 16777216 and 1
        // is never returned.
        return static_cast<float>(state_ >> 40) / static_cast<float>(1ull << 24);
    }
    float range(float lo, float hi) { return lo + (hi - lo) * next01(); }

  private:
    uint64_t state_ = 0x2545F4914F6CDD1Dull;
};

struct Level {
    std::vector<Vec3> vertices;
    std::vector<int> indices;

    // Adds triangles a b c and a c d over four vertices of their own; with 4 vertices already
    // present the indices are 4 5 6 and 4 6 7. The corner order decides which way the face points.
    void quad(Vec3 a, Vec3 b, Vec3 c, Vec3 d) {
        const int base = static_cast<int>(vertices.size());
        vertices.insert(vertices.end(), {a, b, c, d});
        indices.insert(indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    }
    // A top and four walls, wound so that their normals point outwards. There is no bottom face,
    // as the boxes stand on the ground at y = 0.
    void box(Vec3 lo, Vec3 hi) {
        quad({lo.x, hi.y, lo.z}, {lo.x, hi.y, hi.z}, {hi.x, hi.y, hi.z}, {hi.x, hi.y, lo.z});
        quad({lo.x, lo.y, lo.z}, {lo.x, hi.y, lo.z}, {hi.x, hi.y, lo.z}, {hi.x, lo.y, lo.z});
        quad({lo.x, lo.y, hi.z}, {hi.x, lo.y, hi.z}, {hi.x, hi.y, hi.z}, {lo.x, hi.y, hi.z});
        quad({lo.x, lo.y, lo.z}, {lo.x, lo.y, hi.z}, {lo.x, hi.y, hi.z}, {lo.x, hi.y, lo.z});
        quad({hi.x, lo.y, lo.z}, {hi.x, hi.y, lo.z}, {hi.x, hi.y, hi.z}, {hi.x, lo.y, hi.z});
    }
};

// 200 x 200 m of ground and 100 boxes of 2-6 m a side, 2.5 m tall.
const Level& level() {
    static const Level l = [] {
        Level out;
        out.quad({-100, 0, -100}, {-100, 0, 100}, {100, 0, 100}, {100, 0, -100});
        Lcg rng;
        for (int i = 0; i < 100; ++i) {
            const float x = rng.range(-90, 90), z = rng.range(-90, 90);
            const float w = rng.range(1, 3), d = rng.range(1, 3);
            // w and d are half sizes. A centre at 90 with a half size of 3 ends at 93, inside the
            // ground's edge at 100.
            out.box({x - w, 0, z - d}, {x + w, 2.5f, z + d});
        }
        return out;
    }();
    return l;
}

// The level's mesh, built once; each benchmark gets its own identical copy.
const std::vector<uint8_t>& level_blob() {
    static const std::vector<uint8_t> blob = [] {
        nav::NavMesh m;
        std::vector<uint8_t> b;
        // A failed build leaves the blob empty.
        if (m.build(level().vertices, level().indices)) m.serialize(b);
        return b;
    }();
    return blob;
}

nav::NavMesh level_mesh() {
    const auto& blob = level_blob();
    nav::NavMesh m;
    // The key is made from the same geometry and default settings as the blob. The result is not
    // looked at here: OurLayer learns of a missing mesh from use_mesh, BareCrowd from a null
    // detour_mesh.
    m.deserialize(blob.data(), blob.size(),
                  nav::NavMesh::key_of(level().vertices, level().indices, nav::NavBuildSettings{}));
    return m;
}

// Entry i of both lists belongs to agent i.
struct Herd {
    std::vector<Vec3> spawns;
    std::vector<Vec3> offsets;  // each agent's place around the target
};

// Draws random spots until enough of them lie near the mesh, so the mesh must have some walkable
// ground or the loop does not end.
Herd make_herd(const nav::NavMesh& mesh, int count) {
    Herd h;
    Lcg rng;
    while (static_cast<int>(h.spawns.size()) < count) {
        Vec3 p;
        if (!mesh.nearest_point({rng.range(-95, 95), 0, rng.range(-95, 95)}, 2.0f, p)) continue;
        // The square root spreads the agents evenly over a 20 m disc: a draw of 0.25 gives 10 m,
        // so a quarter of them fall in the inner quarter of the area.
        const float r = 20.0f * std::sqrt(rng.next01()), a = rng.range(0, 2 * engine::k_pi);
        h.spawns.push_back(p);
        h.offsets.push_back({r * std::cos(a), 0, r * std::sin(a)});
    }
    return h;
}

// The target circles the level's middle at about 2.5 m/s.
Vec3 target_at(int step) {
    // The angle grows by 0.02 * 0.05 = 0.001 radians a step, which is 6 cm along the 60 m circle.
    const float a = static_cast<float>(step) * k_step * 0.05f;
    return {60.0f * std::cos(a), 0, 60.0f * std::sin(a)};
}

void report(benchmark::State& state, int agents, uint64_t allocations) {
    const double steps = static_cast<double>(state.iterations());
    // The rate is agent steps per second; inverted, it is seconds per agent step, so 200 steps of
    // 1,000 agents in 0.2 s give one microsecond.
    state.counters["ns_per_agent_step"] =
        benchmark::Counter(steps * agents, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["allocs_per_step"] = static_cast<double>(allocations) / steps;
}

void OurLayer(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    nav::register_nav_types();
    engine::log::set_quiet(true);
    dtAllocSetCustom(counted_dt_alloc, bench::counted_free);
    engine::Engine world;
    nav::NavWorld navigation(world);
    if (!navigation.use_mesh(level_mesh())) {
        state.SkipWithError("no mesh");
        return;
    }
    world.add_service(&navigation);
    const Herd herd = make_herd(navigation.mesh(), count);
    std::vector<nav::NavMeshAgent*> agents;
    world.begin_batch();
    for (int i = 0; i < count; ++i) {
        engine::SceneObject* o = world.create_object("agent");
        o->transform().set_position(herd.spawns[static_cast<size_t>(i)]);
        agents.push_back(o->add_component<nav::NavMeshAgent>());
    }
    world.end_batch();

    int step = 0;
    auto one_step = [&] {
        // The step count runs on from the warm-up into the timed loop, so the target moves on
        // without a jump.
        const Vec3 target = target_at(step++);
        for (size_t i = 0; i < agents.size(); ++i)
            agents[i]->set_destination(target + herd.offsets[i]);
        navigation.frame_step(k_step);
    };
    for (int i = 0; i < k_warm_up_steps; ++i)
        one_step();
    const uint64_t before = g_allocations.load();
    for (auto _ : state)
        one_step();
    // The difference is taken before report runs, so the counters' own allocations stay out of it.
    report(state, count, g_allocations.load() - before);
    state.counters["in_crowd"] = navigation.crowd_agent_count();
    // navigation is declared after world and so destroyed first; the engine must let go of it
    // before that.
    world.remove_service(&navigation);
    dtAllocSetCustom(nullptr, nullptr);
}

void BareCrowd(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    engine::log::set_quiet(true);
    dtAllocSetCustom(counted_dt_alloc, bench::counted_free);
    {
        // The inner block destroys the mesh while the counting allocator is still installed.
        nav::NavMesh mesh = level_mesh();
        dtNavMesh* detour = nav::detail::detour_mesh(mesh);
        if (!detour) {
            state.SkipWithError("no mesh");
            return;
        }
        const Herd herd = make_herd(mesh, count);
        dtCrowd* crowd = dtAllocCrowd();
        // Capacity, radius limit, crowd settings and agent parameters come from the engine's own
        // constants and helpers, to keep the comparison like for like.
        crowd->init(nav::NavWorld::k_initial_capacity, nav::detail::k_crowd_max_agent_radius, detour);
        nav::detail::configure_crowd(*crowd);
        const dtCrowdAgentParams params = nav::detail::agent_params({});
        dtNavMeshQuery* query = dtAllocNavMeshQuery();
        query->init(detour, 2048);
        const dtQueryFilter filter;
        // Half sizes of the search box: 3 m to each side, 4 m up and down.
        const float extents[3] = {3, 4, 3};
        std::vector<int> ids;
        for (const Vec3& p : herd.spawns)
            ids.push_back(crowd->addAgent(&p.x, &params));
        std::vector<Vec3> positions(ids.size());

        int step = 0;
        auto one_step = [&] {
            const Vec3 target = target_at(step++);
            for (size_t i = 0; i < ids.size(); ++i) {
                const Vec3 want = target + herd.offsets[i];
                dtPolyRef ref = 0;
                float on_mesh[3];
                query->findNearestPoly(&want.x, extents, &filter, &ref, on_mesh);
                // A zero ref means no polygon was in reach and on_mesh was not filled in; the
                // agent then keeps its earlier target.
                if (ref) crowd->requestMoveTarget(ids[i], ref, on_mesh);
            }
            crowd->update(k_step, nullptr);
            for (size_t i = 0; i < ids.size(); ++i) {
                const float* p = crowd->getAgent(ids[i])->npos;
                positions[i] = {p[0], p[1], p[2]};
            }
        };
        for (int i = 0; i < k_warm_up_steps; ++i)
            one_step();
        const uint64_t before = g_allocations.load();
        for (auto _ : state)
            one_step();
        report(state, count, g_allocations.load() - before);
        benchmark::DoNotOptimize(positions.data());
        // The query and the crowd both point into the mesh, so they are freed before the block
        // ends.
        dtFreeNavMeshQuery(query);
        dtFreeCrowd(crowd);
    }
    dtAllocSetCustom(nullptr, nullptr);
}

void BuildLevel(benchmark::State& state) {
    engine::log::set_quiet(true);
    nav::NavBuildSettings settings;
    settings.build_threads = static_cast<int>(state.range(0));
    int polygons = 0, tiles = 0;
    for (auto _ : state) {
        // The mesh lives inside the loop, so freeing it is timed too.
        nav::NavMesh m;
        m.build(level().vertices, level().indices, settings);
        polygons = m.polygon_count();
        tiles = m.tile_count();
    }
    state.counters["polygons"] = polygons;
    state.counters["tiles"] = tiles;
}

void LoadLevelFromBlob(benchmark::State& state) {
    engine::log::set_quiet(true);
    const auto& blob = level_blob();
    // Blob and key are ready before the loop, which leaves only the loading, and the freeing of
    // the loaded mesh, to be timed.
    const uint64_t key = nav::NavMesh::key_of(level().vertices, level().indices, nav::NavBuildSettings{});
    for (auto _ : state) {
        nav::NavMesh m;
        benchmark::DoNotOptimize(m.deserialize(blob.data(), blob.size(), key));
    }
    state.counters["bytes"] = static_cast<double>(blob.size());
}

// With the iterations fixed, each run times the same stretch of the target's path, steps 50 to
// 249.
BENCHMARK(OurLayer)->Arg(200)->Arg(1000)->Iterations(k_timed_steps)->Unit(benchmark::kMicrosecond);
BENCHMARK(BareCrowd)->Arg(200)->Arg(1000)->Iterations(k_timed_steps)->Unit(benchmark::kMicrosecond);
BENCHMARK(BuildLevel)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(LoadLevelFromBlob)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
