// One fixed step of level 2 with a herd of chasers, through the whole engine and against bare Detour and
// Bullet doing the same work; and ray casts against the level.
//
// Ours: scenes/level02.json loaded with every service, plus N chasers spread over the level (capsule
// collider, kinematic body, navigation agent, and a behaviour that sets the agent's destination every frame
// to its own target circling the level's centre: the herd wheels round the level and stays as spread out
// as it started, so every step costs about the same), one Engine::step_frame(0.02) a step: routines, the
// physics step, the crowd and everything else the frame does.
// Raw: the level's navigation mesh under a bare dtCrowd with the same agent parameters, and a bare
// btDiscreteDynamicsWorld holding the level's static shapes and N kinematic capsules moved to the crowd's
// positions; one dtCrowd::update(0.02) and stepSimulation(0.02, 0) a step.
// Rays: 1,000 casts through engine::physics::raycast from eye height, within 10 degrees of level.
// Level 2 as played: the shipped level started the way the game starts it and the player walking, one
// Engine::step_frame(1/60) a frame; then with 200 more zombies from its "Zombie" template all chasing the
// player, against a bare crowd and world doing the same chase (see "level 2 as it is played" below).
// Levels 3 to 6 played the same way, with their own monster hunting and, on level 5, the companion
// following or fighting; level 5 with 200 more chasers against the bare crowd and world; and loading each
// level, its navigation mesh from the cache or baked cold.
//
// Counters: nanoseconds per agent per step (or per ray, or per frame), ours over raw, heap allocations per
// steady-state step or frame (operator new and Detour's allocator) and Bullet's own aligned allocations,
// apart.
#include <benchmark/benchmark.h>

#include "bench/HeapCounter.h"

#include <btBulletDynamicsCommon.h>
#include <recastnavigation/DetourAlloc.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/AnimationPlayer.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/data/BuildList.h"
#include "engine/data/SceneData.h"
#include "engine/nav/NavMesh.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/nav/NavWorld.h"
#include "engine/nav/detail/NavDetour.h"
#include "engine/physics/Colliders.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"
#include "engine/physics/StaticGeometry.h"
#include "engine/runtime/ServiceSet.h"
#include "engine/store/ProgressStore.h"
#include "engine/ui/UiInput.h"
#include "engine/ui/UiLayout.h"
#include "game/GameTypes.h"
#include "game/creatures/AnimalsTurn.h"
#include "game/creatures/MorvaneHunts.h"
#include "game/creatures/childFollowScript2.h"
#include "game/level/CommonScript.h"
#include "game/level/MyGamePlay.h"
#include "game/player/Controller.h"
#include "game/state/ProgressKeys.h"

namespace {

using bench::g_allocations;                     // also counts Detour's allocator below
std::atomic<uint64_t> g_bullet_allocations{0};  // Bullet's aligned allocator

void* counted_dt_alloc(size_t size, dtAllocHint) {
    return bench::counted_malloc(size);
}
void* counted_bt_alloc(size_t size) {
    return bench::counted_malloc(size, g_bullet_allocations);
}
using bench::counted_free;

}  // namespace

namespace {

using engine::Vec3;
namespace nav = engine::nav;
using Clock = std::chrono::steady_clock;

constexpr float k_step = engine::Time::k_fixed_delta;
constexpr int k_first_warm_up_steps = 50;  // after the herd is made: starts, first paths, Bullet's pairs
constexpr int k_warm_up_steps = 3;         // before every timed run after that
constexpr int k_rays = 1000;

// What a chaser is: the agent's defaults and a capsule of the same size standing on its feet.
constexpr float k_agent_radius = 0.5f;
constexpr float k_agent_height = 2.0f;
constexpr float k_agent_speed = 3.5f;
constexpr float k_agent_acceleration = 8.0f;
const Vec3 k_destination_extents{3, 4, 3};  // NavWorld's destination search box

class Lcg {
  public:
    explicit Lcg(uint64_t seed = 0x2545F4914F6CDD1Dull) : state_(seed) {}
    float next01() {
        state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<float>(state_ >> 40) / static_cast<float>(1ull << 24);
    }
    float range(float lo, float hi) { return lo + (hi - lo) * next01(); }

  private:
    uint64_t state_;
};

// The torch the menu has chosen when a level starts (the plain torch, item 4).
constexpr int k_menu_torch = 4;

// Chasers stand within this distance of the level's centre, inside the fence.
constexpr float k_herd_radius = 72.0f;
// Each chaser's target circles the centre from where the chaser started, at this many radians a second:
// the outermost ones move at 2.9 m/s, a little slower than a chaser runs.
constexpr float k_wheel_speed = 0.04f;

// Turns points about the level's centre (the vertical axis) as far as the targets have turned by `step`.
struct Wheel {
    float c = 1, s = 0;
    explicit Wheel(int step) {
        const float a = static_cast<float>(step) * k_step * k_wheel_speed;
        c = std::cos(a);
        s = std::sin(a);
    }
    Vec3 operator()(Vec3 p) const { return {c * p.x - s * p.z, p.y, s * p.x + c * p.z}; }
};

std::string nav_cache_dir() {
    std::error_code ec;
    const std::filesystem::path dir = std::filesystem::temp_directory_path(ec) / "morvane-bench-nav";
    return ec ? std::string() : dir.string();
}

// ---- one heavy set-up kept between the library's runs of the same benchmark -------------------------
// Only one Engine may live at a time: making a new kept set-up lets the previous one go first.

std::function<void()> g_release_kept;

template <class T, class... Args>
T& kept(int key, Args&&... args) {
    static std::unique_ptr<T> slot;
    static int slot_key = 0;
    if (!slot || slot_key != key) {
        if (g_release_kept) g_release_kept();
        g_release_kept = [] { slot.reset(); };
        slot = std::make_unique<T>(std::forward<Args>(args)...);
        slot_key = key;
    }
    return *slot;
}

// ---- a level as the game loads it ---------------------------------------------------------------------

class LoadedLevel {
  public:
    // `from_menu`: the store holds what the menu writes before the level starts (the chosen torch).
    explicit LoadedLevel(bool from_menu = false, std::string scene = "Level 2") : scene_(std::move(scene)) {
        if (from_menu) store_.write(keys::Torches, k_menu_torch);
        register_game_types();
        engine::log::set_quiet(true);
        engine::random::seed(7);
        const std::string scenes = std::string(MORVANE_DATA_DIR) + "/scenes";
        for (const std::string& e : library_.load_templates(scenes + "/templates"))
            if (error_.empty()) error_ = e;
        for (const std::string& e : engine::data::load_build_list(engine_.scenes(), scenes + "/build.json"))
            if (error_.empty()) error_ = e;
        engine_.set_scene_builder(&library_);
        engine_.set_store(&store_);
        services_.emplace(engine_, nav_cache_dir());
        const engine::SceneEntry* entry = engine_.scenes().entry(scene_);
        if (!entry || !engine_.load_scene_now(*entry)) {
            if (!library_.last_errors().empty()) error_ = library_.last_errors().front();
            if (error_.empty()) error_ = scene_ + " did not load";
        } else if (!services_->navigation().has_mesh()) {
            error_ = scene_ + " has no navigation mesh";
        }
    }

    bool loaded() const { return error_.empty(); }
    // Why the level is not there, for the benchmark's error line.
    const std::string& error() const { return error_; }
    engine::Engine& engine() { return engine_; }
    engine::ServiceSet& services() { return *services_; }
    engine::TemplateRef find_template(std::string_view name) const { return library_.find_template(name); }
    engine::MemoryStore& store() { return store_; }
    const std::string& scene() const { return scene_; }

    // Walkable points on the ground (not on roofs) spread evenly over the level within k_herd_radius,
    // none nearer than `clear_radius` to `clear_of`.
    std::vector<Vec3> ground_points(int count, Lcg& rng, Vec3 clear_of = {}, float clear_radius = 0) {
        std::vector<Vec3> out;
        out.reserve(static_cast<size_t>(count));
        for (int tries = 0; static_cast<int>(out.size()) < count && tries < 100 * count; ++tries) {
            const Vec3 want{rng.range(-k_herd_radius, k_herd_radius), 0,
                            rng.range(-k_herd_radius, k_herd_radius)};
            Vec3 p;
            if (want.length() <= k_herd_radius && engine::distance(want, clear_of) >= clear_radius &&
                services_->navigation().nearest_point(want, 1.0f, p))
                out.push_back(p);
        }
        return out;
    }

    float eye_height() const {
        engine::SceneObject* player = engine_.find_by_name("Player");
        const Controller* c = player ? player->get_component<Controller>() : nullptr;
        return c ? c->cameraPivot.y : 2.0f;
    }

  private:
    std::string scene_;
    engine::MemoryStore store_;
    engine::Engine engine_;
    engine::data::SceneLibrary library_;
    std::optional<engine::ServiceSet> services_;
    std::string error_;
};

// Where the chasers start, and so where their targets start.
std::vector<Vec3> make_herd(LoadedLevel& level, int count) {
    Lcg rng;
    return level.ground_points(count, rng);
}

// Heads for its target, every frame.
class BenchChaser : public engine::Component {
  public:
    inline static Wheel wheel{0};
    Vec3 home;  // where its target started
    nav::NavMeshAgent* agent = nullptr;

    void update() override { agent->set_destination(wheel(home)); }
    static void reflect(engine::TypeBuilder<BenchChaser>&) {}
};

void register_bench_types() {
    static const bool done = [] {
        engine::registry().add<BenchChaser>("BenchChaser");
        return true;
    }();
    (void)done;
}

struct Timing {
    double ns_per_agent_step = 0;
    uint64_t allocations = 0, bullet_allocations = 0;
};

// The timed loop of `step`, after a few warm-up steps: nanoseconds per step and the allocations made.
struct Measured {
    double ns_per_step = 0, steps = 0;
    uint64_t allocations = 0, bullet_allocations = 0;
};
template <class Step>
Measured measure(benchmark::State& state, Step&& step) {
    for (int i = 0; i < k_warm_up_steps; ++i)
        step();
    const uint64_t allocations = g_allocations.load(), bullet = g_bullet_allocations.load();
    const Clock::time_point start = Clock::now();
    for (auto _ : state)
        step();
    const double ns = std::chrono::duration<double, std::nano>(Clock::now() - start).count();
    Measured m;
    m.steps = static_cast<double>(state.iterations());
    m.ns_per_step = ns / m.steps;
    m.allocations = g_allocations.load() - allocations;
    m.bullet_allocations = g_bullet_allocations.load() - bullet;
    return m;
}

// Runs the timed loop of `step` (after a few warm-up steps) and sets the counters every step benchmark has.
template <class Step>
Timing time_steps(benchmark::State& state, int agents, Step&& step) {
    const Measured m = measure(state, step);
    Timing t;
    t.ns_per_agent_step = m.ns_per_step / agents;
    t.allocations = m.allocations;
    t.bullet_allocations = m.bullet_allocations;
    state.counters["ns_per_agent_step"] = t.ns_per_agent_step;
    state.counters["allocs_per_step"] = static_cast<double>(t.allocations) / m.steps;
    state.counters["bullet_allocs_per_step"] = static_cast<double>(t.bullet_allocations) / m.steps;
    return t;
}

// The same for the benchmarks that step whole frames.
template <class Frame>
Measured time_frames(benchmark::State& state, Frame&& frame) {
    const Measured m = measure(state, frame);
    state.counters["ns_per_frame"] = m.ns_per_step;
    state.counters["allocs_per_frame"] = static_cast<double>(m.allocations) / m.steps;
    state.counters["bullet_allocs_per_frame"] = static_cast<double>(m.bullet_allocations) / m.steps;
    return m;
}

// Our figures so far for each herd size (all runs together), for the ratio the raw benchmark reports.
struct Sum {
    double ns = 0, agent_steps = 0;
};
std::map<int, Sum> g_ours;

// ---- ours: the whole frame --------------------------------------------------------------------------

struct OurLevel {
    LoadedLevel level;
    int step = 0;
    int in_crowd = 0;

    explicit OurLevel(int count) {
        register_bench_types();
        if (!level.loaded()) return;
        const std::vector<Vec3> herd = make_herd(level, count);
        engine::Engine& e = level.engine();
        e.begin_batch();
        for (const Vec3& spawn : herd) {
            engine::SceneObject* o = e.create_object("Chaser");
            o->transform().set_position(spawn);
            auto* capsule = o->add_component<engine::CapsuleCollider>();
            capsule->center = {0, k_agent_height * 0.5f, 0};
            capsule->radius = k_agent_radius;
            capsule->height = k_agent_height;
            o->add_component<engine::RigidBody>()->set_kinematic(true);
            auto* agent = o->add_component<nav::NavMeshAgent>();
            agent->radius = k_agent_radius;
            agent->height = k_agent_height;
            agent->speed = k_agent_speed;
            agent->acceleration = k_agent_acceleration;
            auto* chaser = o->add_component<BenchChaser>();
            chaser->home = spawn;
            chaser->agent = agent;
        }
        e.end_batch();
        for (int i = 0; i < k_first_warm_up_steps; ++i)
            one_step();
        in_crowd = level.services().navigation().crowd_agent_count();
    }

    void one_step() {
        BenchChaser::wheel = Wheel(step++);
        level.engine().step_frame(k_step);
    }
};

void OurLevelStep(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    OurLevel& ours = kept<OurLevel>(count, count);
    if (!ours.level.loaded()) {
        state.SkipWithError(ours.level.error().c_str());
        return;
    }
    const Timing t = time_steps(state, count, [&] { ours.one_step(); });
    Sum& s = g_ours[count];
    s.ns += t.ns_per_agent_step * static_cast<double>(state.iterations()) * count;
    s.agent_steps += static_cast<double>(state.iterations()) * count;
    state.counters["in_crowd"] = ours.in_crowd;
}

// ---- level 2 as it is played -------------------------------------------------------------------------
//
// The level as it ships, started the way the game starts it: the menu's torch choice in the store, the
// Play button tapped on the objective screen (CommonScript.CommonPlay and LevelScript.EnableEnemies), then
// the stick held forward while a finger keeps swiping the look area to the right. The player walks a
// circle of k_walk_radius through its start, clear of every tree, post and wall and farther than 14 m (the
// sight of the level's own eight zombies) from each of them, so those zombies stand idle and no bite duel
// starts. One Engine::step_frame(1/60) a frame, with physics at its 50 Hz.
//
// With extra zombies: copies of the "Zombie" template spread over the ground at least k_spawn_clearance
// from the circle's centre, each seeing the player from anywhere (AnimalsTurn.ActivationDistance 1000), so
// every one of them runs at the player all the time. None may reach it: one that comes within
// k_keep_away of the player is sent back where it started (NavMeshAgent::warp) and chases again from
// there. That keeps the herd spread over the level as it started, every frame costing about the same, and
// the bite (AnimalsTurn.attackDist, left as the template has it) out of reach.

constexpr float k_frame = 1.0f / 60.0f;
// After the Play button: the level's fade-outs (invoked 3 s on), the torch drawn, every clip and sound
// the walk plays resolved.
constexpr int k_play_warm_up_frames = 240;
// After the extra zombies come: their first paths.
constexpr int k_chase_warm_up_frames = 60;
constexpr int k_extra_zombies = 200;
constexpr int k_sight_everywhere = 1000;

constexpr float k_walk_speed = 4;  // MyPlayer's walking pace
constexpr float k_walk_radius = 5;
constexpr float k_keep_away = 12;
constexpr float k_spawn_clearance = k_walk_radius + k_keep_away + 3;

// Where a level is played: the player is put at `start` facing +z, and the swipe turns it right, so it
// walks the circle round start + (k_walk_radius, 0, 0). Each start is clear of trees, walls and cars by
// more than the player's width all the way round, and out of sight of the level's own zombies.
struct Walk {
    const char* scene;
    Vec3 start;
    Vec3 centre() const { return start + Vec3{k_walk_radius, 0, 0}; }
};
constexpr Walk k_level2_walk{"Level 2", {0, 0, 0}};  // its start
constexpr Walk k_level_walks[] = {
    {"Level 3", {0, 0, -44}},   // its start, on the farm road
    {"Level 4", {-5, 0, 0}},    // on the forest road, halfway up
    {"Level 5", {0, 0, -24}},   // inside the camp's south gate
    {"Level 6", {-10, 0, -52}}  // in the field south-west of the village
};
const Walk& walk_of(int level) {
    return level >= 3 && level <= 6 ? k_level_walks[level - 3] : k_level2_walk;
}

float flat_distance(Vec3 a, Vec3 b) {
    return std::hypot(a.x - b.x, a.z - b.z);
}

// Where the extra zombies start: the same points for ours and the raw crowd.
std::vector<Vec3> chase_herd(LoadedLevel& level, const Walk& walk) {
    Lcg rng(0x9E3779B97F4A7C15ull);
    return level.ground_points(k_extra_zombies, rng, walk.centre(), k_spawn_clearance);
}

// A finger on the look area: presses at the left of it, moves right by the same amount every frame, lifts
// near its right edge and presses again at the left, as a thumb turning round and round does.
class LookSwipe {
  public:
    // False, with the reason, when the look area cannot be swiped.
    bool begin(engine::UiInput& input, const engine::SceneObject& area, float pixels_per_frame,
               std::string& why) {
        const engine::Rect r = engine::UiLayout::screen_rect(area, input.screen_size());
        input_ = &input;
        from_ = r.x + 0.2f * r.w;
        to_ = r.x + 0.8f * r.w;
        y_ = r.y + 0.5f * r.h;
        step_ = pixels_per_frame;
        for (const float x : {from_, to_})
            if (input.press_target_at({x, y_}) != &area) {
                why = "the look area is covered or has no rect";
                return false;
            }
        at_ = from_;
        input.pointer_down(k_finger, {at_, y_});
        return true;
    }

    // Before each frame.
    void next_frame() {
        if (at_ + step_ > to_) {
            input_->pointer_up(k_finger, {at_, y_});
            at_ = from_;
            input_->pointer_down(k_finger, {at_, y_});
            return;
        }
        at_ += step_;
        input_->pointer_move(k_finger, {at_, y_});
    }

  private:
    static constexpr int k_finger = 1;  // a platform pointer
    engine::UiInput* input_ = nullptr;
    float from_ = 0, to_ = 0, y_ = 0, at_ = 0, step_ = 0;
};

struct PlayedLevel {
    struct Extra {
        nav::NavMeshAgent* agent;
        const engine::AnimationPlayer* anim;
        AnimalsTurn* chaser;
        Vec3 spawn;
        bool up = true;  // in play at the start of the frame
    };

    Walk walk;
    LoadedLevel level;
    std::string error;  // why the level cannot be played; empty when it is
    engine::SceneObject* player = nullptr;
    LookSwipe look;
    std::vector<Extra> extras;
    float extras_keep_away = k_keep_away;
    uint64_t returns = 0;      // extra zombies sent back to where they started
    uint64_t knock_downs = 0;  // extra zombies put down by a hit (the companion's)

    explicit PlayedLevel(int extra_zombies, const Walk& where = k_level2_walk)
        : walk(where), level(true, where.scene) {
        if (!level.loaded()) {
            error = level.error();
            return;
        }
        engine::Engine& e = level.engine();
        engine::UiInput& input = level.services().input();
        e.step_frame(k_frame);  // level start: the objective screen and its Play button
        std::string why;
        engine::SceneObject* play = e.find_by_name("Play Button");
        if (!play || !input.tap(*play, why)) {
            error = "cannot tap the Play button: " + (play ? why : std::string("not found"));
            return;
        }
        e.step_frame(k_frame);
        if (MyGamePlay::screenConter != 1) {
            error = "the Play button did not bring up the play screen";
            return;
        }
        player = e.find_by_name("Player");
        Controller* controller = player ? player->get_component<Controller>() : nullptr;
        const engine::SceneObject* area = e.find_by_name("Look Area");
        if (!controller || !area) {
            error = level.scene() + " has no player with a Controller or no look area";
            return;
        }
        if (flat_distance(player->transform().position(), walk.start) > 0.01f) {
            player->transform().set_position(walk.start);
            level.services().physics().sync_transforms();
        }
        controller->inputRotationX = 0;
        // Controller: yaw += drag × rotatioSpeed × dt, so the drag per frame sets degrees per second.
        const float degrees_per_second = k_walk_speed / k_walk_radius * engine::k_rad_to_deg;
        if (!input.set_stick({0, 1}, why) ||
            !look.begin(input, *area, degrees_per_second / controller->rotatioSpeed, why)) {
            error = "cannot walk the player: " + why;
            return;
        }
        for (int i = 0; i < k_play_warm_up_frames; ++i)
            one_frame();
        if (extra_zombies > 0) add_zombies();
        if (in_duel()) error = "a zombie reached the player during the warm-up: a bite duel started";
    }

    // Extra zombies from the "Zombie" template at `spawns` (the chase herd when none are given), each seeing
    // the player from anywhere and sent back to its spawn when it comes within `keep_away` of the player.
    void add_zombies(std::vector<Vec3> spawns = {}, float keep_away = k_keep_away) {
        if (spawns.empty()) spawns = chase_herd(level, walk);
        extras_keep_away = keep_away;
        const engine::TemplateRef zombie = level.find_template("Zombie");
        extras.reserve(spawns.size());
        for (const Vec3& spawn : spawns) {
            engine::SceneObject* z = engine::instantiate(zombie, spawn);
            auto* turn = z ? z->get_component<AnimalsTurn>() : nullptr;
            auto* agent = z ? z->get_component<nav::NavMeshAgent>() : nullptr;
            const auto* anim = z ? z->get_component<engine::AnimationPlayer>() : nullptr;
            if (!turn || !agent || !anim) {
                error = "the Zombie template has no AnimalsTurn, NavMeshAgent or AnimationPlayer";
                return;
            }
            turn->ActivationDistance = k_sight_everywhere;
            extras.push_back({agent, anim, turn, spawn});
        }
        for (int i = 0; i < k_chase_warm_up_frames; ++i)
            one_frame();
    }

    void one_frame() {
        const Vec3 at = player->transform().position();
        for (Extra& x : extras) {
            // A companion's shots knock the extra zombies down but never kill them: the herd stays whole.
            x.chaser->passDamageRounds = std::min(x.chaser->passDamageRounds, AnimalsTurn::k_kill_count - 1);
            x.up = x.agent->object().active_self();
            if (x.up && flat_distance(x.agent->transform().position(), at) < extras_keep_away) {
                x.agent->warp(x.spawn);
                ++returns;
            }
        }
        look.next_frame();
        level.engine().step_frame(k_frame);
        for (Extra& x : extras)
            knock_downs += x.up && !x.agent->object().active_self();
    }

    // A bite starts the duel, which takes the play screen away.
    bool in_duel() const { return MyGamePlay::screenConter != 1; }
    // Extra zombies running at the player now.
    int chasing() const {
        int n = 0;
        for (const Extra& x : extras)
            n += x.anim->is_playing("Run") && x.agent->has_path();
        return n;
    }
};

// Our figures so far for the level with the extra zombies, for the ratio its raw benchmark reports.
struct FrameSum {
    double ns = 0, frames = 0;
};
FrameSum g_ours_chase;

void Level2Frame(benchmark::State& state) {
    PlayedLevel& level = kept<PlayedLevel>(0, 0);
    if (!level.error.empty()) {
        state.SkipWithError(level.error.c_str());
        return;
    }
    time_frames(state, [&] { level.one_frame(); });
    if (level.in_duel()) state.SkipWithError("a zombie reached the player: a bite duel started");
}

void Level2With200Chasers(benchmark::State& state) {
    PlayedLevel& level = kept<PlayedLevel>(k_extra_zombies, k_extra_zombies);
    if (!level.error.empty()) {
        state.SkipWithError(level.error.c_str());
        return;
    }
    const uint64_t returns = level.returns;
    const Measured m = time_frames(state, [&] { level.one_frame(); });
    if (level.in_duel()) {
        state.SkipWithError("a zombie reached the player: a bite duel started");
        return;
    }
    g_ours_chase.ns += m.ns_per_step * m.steps;
    g_ours_chase.frames += m.steps;
    state.counters["ns_per_chaser"] = m.ns_per_step / static_cast<double>(level.extras.size());
    state.counters["chasing"] = level.chasing();
    state.counters["returns_per_frame"] = static_cast<double>(level.returns - returns) / m.steps;
}

// Level 2's walk with Morvane hunting the player all the way round (its radius over the whole level; sent
// back to where it started whenever it comes within 12 m, so it never reaches the player) and the
// companion soldier following at the player's heels, armed, with no zombie in its range.
struct HuntedLevel {
    PlayedLevel played{0};
    std::string error;
    engine::SceneObject* monster = nullptr;
    engine::SceneObject* soldier = nullptr;
    Vec3 monster_spawn;
    uint64_t returns = 0;

    HuntedLevel() {
        error = played.error;
        if (!error.empty()) return;
        monster_spawn = chase_herd(played.level, played.walk).front();
        monster = engine::instantiate(played.level.find_template("Morvane"), monster_spawn);
        auto* hunt = monster ? monster->get_component<MorvaneHunts>() : nullptr;
        const Vec3 at = played.player->transform().position();
        soldier = engine::instantiate(played.level.find_template("ArmyFollower"), at + Vec3{2, 0, -2});
        if (!hunt || !soldier || !soldier->get_component<childFollowScript2>()) {
            error = "no Morvane template with MorvaneHunts or no ArmyFollower with childFollowScript2";
            return;
        }
        hunt->ActivationDistance = k_sight_everywhere;
        for (int i = 0; i < k_chase_warm_up_frames; ++i)
            one_frame();
    }

    void one_frame() {
        if (flat_distance(monster->transform().position(), played.player->transform().position()) <
            k_keep_away) {
            monster->get_component<nav::NavMeshAgent>()->warp(monster_spawn);
            ++returns;
        }
        played.one_frame();
    }
    bool hunting() const { return monster->get_component<engine::AnimationPlayer>()->is_playing("Run"); }
};

void Level2WithMonsterAndCompanion(benchmark::State& state) {
    HuntedLevel& level = kept<HuntedLevel>(-1);
    if (!level.error.empty()) {
        state.SkipWithError(level.error.c_str());
        return;
    }
    const uint64_t returns = level.returns;
    const Measured m = time_frames(state, [&] { level.one_frame(); });
    if (level.played.in_duel() || !level.monster->active_self()) {
        state.SkipWithError("the player was caught: a bite duel or the monster's kill");
        return;
    }
    state.counters["hunting"] = level.hunting();
    state.counters["returns_per_frame"] = static_cast<double>(level.returns - returns) / m.steps;
    state.counters["companion_gap_m"] =
        engine::distance(level.soldier->transform().position(), level.played.player->transform().position());
}

// ---- levels 3 to 6 as they are played ------------------------------------------------------------------
//
// Each level as it ships, started as the game starts it, the player walking its circle (walk_of) as in
// Level2Frame: the level's own zombies and animals standing, wandering in their pens or graveyard; on
// levels 4 to 6 the level's own Morvane hunting the player every frame (its radius over the whole level;
// sent back to its home whenever it comes within k_keep_away, so it never reaches the player); on level 5
// the soldier companion following at the player's heels, as he does once found. Optionally 200 more
// zombies chase the player as in Level2With200Chasers.
struct PlayedLevelN {
    PlayedLevel played;
    std::string error;
    engine::SceneObject* monster = nullptr;
    engine::SceneObject* companion = nullptr;
    Vec3 monster_home;
    uint64_t monster_returns = 0;

    PlayedLevelN(int level, int extra_zombies) : played(0, walk_of(level)) {
        error = played.error;
        if (!error.empty()) return;
        engine::Engine& e = played.level.engine();
        const CommonScript* common = e.find_object_of_type<CommonScript>();
        monster = common ? common->main_MV.get() : nullptr;
        if (monster) {
            auto* hunt = monster->get_component<MorvaneHunts>();
            if (!hunt) {
                error = "the level's monster has no MorvaneHunts";
                return;
            }
            hunt->ActivationDistance = k_sight_everywhere;
            monster_home = monster->transform().position();
        } else if (level >= 4) {
            error = "levels 4 to 6 have a monster (CommonScript.main_MV)";
            return;
        }
        if (level == 5) {
            companion = e.find_by_name_any("Army Follower");
            if (!companion || !companion->get_component<childFollowScript2>()) {
                error = "level 5 has no Army Follower with childFollowScript2";
                return;
            }
            companion->set_active(true);
        }
        if (extra_zombies > 0) played.add_zombies();
        for (int i = 0; i < k_chase_warm_up_frames; ++i)
            one_frame();
        if (!caught().empty()) error = caught() + " during the warm-up";
    }

    void one_frame() {
        if (monster && flat_distance(monster->transform().position(), played.player->transform().position()) <
                           k_keep_away) {
            monster->get_component<nav::NavMeshAgent>()->warp(monster_home);
            ++monster_returns;
        }
        played.one_frame();
    }

    // Why the frames stopped being the play being measured; empty while they are.
    std::string caught() const {
        if (played.in_duel()) return "a chaser reached the player: a bite duel started";
        if (monster && !monster->active_self()) return "the monster caught the player";
        return {};
    }
    bool hunting() const {
        return monster && monster->get_component<engine::AnimationPlayer>()->is_playing("Run");
    }
};

void LevelFrame(benchmark::State& state) {
    const int level = static_cast<int>(state.range(0));
    PlayedLevelN& played = kept<PlayedLevelN>(100 + level, level, 0);
    if (!played.error.empty()) {
        state.SkipWithError(played.error.c_str());
        return;
    }
    const uint64_t returns = played.monster_returns;
    const Measured m = time_frames(state, [&] { played.one_frame(); });
    if (const std::string why = played.caught(); !why.empty()) {
        state.SkipWithError(why.c_str());
        return;
    }
    state.counters["monster_hunting"] = played.hunting();
    state.counters["monster_returns_per_1000_frames"] =
        1000.0 * static_cast<double>(played.monster_returns - returns) / m.steps;
    if (played.companion)
        state.counters["companion_gap_m"] = engine::distance(played.companion->transform().position(),
                                                             played.played.player->transform().position());
}

FrameSum g_ours_level5_chase;

void Level5With200Chasers(benchmark::State& state) {
    PlayedLevelN& played = kept<PlayedLevelN>(205, 5, k_extra_zombies);
    if (!played.error.empty()) {
        state.SkipWithError(played.error.c_str());
        return;
    }
    const uint64_t knock_downs = played.played.knock_downs;
    const Measured m = time_frames(state, [&] { played.one_frame(); });
    if (const std::string why = played.caught(); !why.empty()) {
        state.SkipWithError(why.c_str());
        return;
    }
    g_ours_level5_chase.ns += m.ns_per_step * m.steps;
    g_ours_level5_chase.frames += m.steps;
    state.counters["knock_downs_per_second"] = static_cast<double>(played.played.knock_downs - knock_downs) /
                                               (m.steps * static_cast<double>(k_frame));
    state.counters["ns_per_chaser"] = m.ns_per_step / static_cast<double>(played.played.extras.size());
    state.counters["chasing"] = played.played.chasing();
    state.counters["monster_hunting"] = played.hunting();
}

// Level 5 with the player standing still where the walk begins and the companion by them, shooting the
// dead that come at the pair: three extra zombies chasing from 12-14 m; one that gets within 4 m of the
// player goes back where it started, and none is ever killed (PlayedLevel keeps their hit counts below the
// kill), so the fight goes on the same way: knock-downs, the effect figures of each hit, revivals.
struct FightingLevel {
    PlayedLevelN level{5, 0};
    std::string error;

    FightingLevel() {
        error = level.error;
        if (!error.empty()) return;
        PlayedLevel& played = level.played;
        std::string why;
        if (!played.level.services().input().set_stick({0, 0}, why)) {
            error = "cannot let go of the stick: " + why;
            return;
        }
        for (int i = 0; i < 90; ++i)  // the player stops, the companion catches up
            level.one_frame();
        const Vec3 at = played.player->transform().position();
        std::vector<Vec3> spawns;
        for (const Vec3 offset : {Vec3{-14, 0, 2}, Vec3{-12, 0, 8}, Vec3{-13, 0, -6}}) {
            Vec3 p;
            if (played.level.services().navigation().nearest_point(at + offset, 2.0f, p)) spawns.push_back(p);
        }
        if (spawns.empty()) {
            error = "no room for the zombies that come at the pair";
            return;
        }
        played.add_zombies(spawns, 4);
        if (!played.error.empty()) error = played.error;
    }
};

void Level5CompanionFighting(benchmark::State& state) {
    FightingLevel& f = kept<FightingLevel>(305);
    if (!f.error.empty()) {
        state.SkipWithError(f.error.c_str());
        return;
    }
    const uint64_t& downs = f.level.played.knock_downs;
    const uint64_t knock_downs = downs;
    // Frames in which no attacker went down, apart: what the fight costs when no hit is landing.
    uint64_t quiet_frames = 0, quiet_allocations = 0;
    const Measured m = time_frames(state, [&] {
        const uint64_t before = downs, allocations = g_allocations.load();
        f.level.one_frame();
        if (downs != before) return;
        ++quiet_frames;
        quiet_allocations += g_allocations.load() - allocations;
    });
    if (const std::string why = f.level.caught(); !why.empty()) {
        state.SkipWithError(why.c_str());
        return;
    }
    state.counters["knock_downs_per_second"] =
        static_cast<double>(downs - knock_downs) / (m.steps * static_cast<double>(k_frame));
    state.counters["allocs_per_frame_without_a_hit"] =
        quiet_frames ? static_cast<double>(quiet_allocations) / static_cast<double>(quiet_frames) : 0;
}

// ---- raw: bare Detour crowd and Bullet world on the same level ---------------------------------------

// A static collider as Bullet sees it, in world space.
struct StaticShape {
    engine::ColliderShape kind = engine::ColliderShape::none;
    Vec3 position;  // of the shape's centre
    engine::Quat rotation;
    Vec3 half_extents;
    float radius = 0, height = 0;
    int axis = 1;
    std::vector<Vec3> vertices;  // mesh colliders, world space
    std::vector<int> triangles;
};

// What the raw benchmark needs of a level: its navigation mesh (from the same geometry, through the same
// cache), its static shapes and the same herd.
struct LoadedLevelData {
    bool ok = false;
    std::string error;
    std::vector<uint8_t> mesh_blob;
    uint64_t mesh_key = 0;
    std::vector<StaticShape> shapes;
    std::vector<Vec3> herd;
};

// `herd` picks the agents' starting points on the level (loaded as for the game, with every service).
LoadedLevelData read_level(const char* scene, const std::function<std::vector<Vec3>(LoadedLevel&)>& herd) {
    LoadedLevelData d;
    LoadedLevel level(false, scene);
    if (!level.loaded()) {
        d.error = level.error();
        return d;
    }
    std::vector<Vec3> vertices;
    std::vector<int> indices;
    engine::collect_static_geometry(level.engine(), vertices, indices);
    const nav::NavBuildSettings settings;
    nav::NavMesh mesh;
    if (!mesh.build_cached(vertices, indices, settings, nav_cache_dir()) || !mesh.serialize(d.mesh_blob)) {
        d.error = std::string("no navigation mesh from the geometry of ") + scene;
        return d;
    }
    d.mesh_key = nav::NavMesh::key_of(vertices, indices, settings);

    for (engine::SceneObject* o : level.engine().objects()) {
        if (!o->active_in_hierarchy() || o->get_component<engine::RigidBody>()) continue;
        const engine::Transform& t = o->transform();
        for (const auto& c : o->components()) {
            const auto* col = dynamic_cast<const engine::Collider*>(c.get());
            if (!col || !col->is_active_and_enabled() || col->is_trigger) continue;
            StaticShape s;
            s.kind = col->shape();
            s.position = col->world_center();
            s.rotation = t.rotation();
            switch (s.kind) {
                case engine::ColliderShape::box:
                    s.half_extents = static_cast<const engine::BoxCollider*>(col)->world_half_extents();
                    break;
                case engine::ColliderShape::sphere:
                    s.radius = static_cast<const engine::SphereCollider*>(col)->world_radius();
                    break;
                case engine::ColliderShape::capsule: {
                    const auto* cap = static_cast<const engine::CapsuleCollider*>(col);
                    s.radius = cap->world_radius();
                    s.height = cap->world_height();
                    s.axis = cap->axis();
                    break;
                }
                case engine::ColliderShape::mesh:
                    engine::append_collider_triangles(*col, s.vertices, s.triangles);
                    s.position = {};
                    s.rotation = {};
                    break;
                case engine::ColliderShape::none:
                    continue;
            }
            d.shapes.push_back(std::move(s));
        }
    }
    d.herd = herd(level);
    d.ok = true;
    return d;
}

// What the raw crowd's agents and bodies are: the navigation agent's shape and the capsule collider's.
struct RawAgents {
    nav::detail::AgentShape agent;
    float capsule_radius = 0, capsule_height = 0;  // the capsule stands on the agent's feet
};
constexpr RawAgents k_bench_chasers{
    {k_agent_radius, k_agent_height, k_agent_speed, k_agent_acceleration, true},
    k_agent_radius,
    k_agent_height};

struct RawLevel {
    LoadedLevelData data;
    RawAgents kind;
    dtCrowdAgentParams params{};
    nav::NavMesh mesh;
    dtCrowd* crowd = nullptr;
    dtNavMeshQuery* query = nullptr;
    dtQueryFilter filter;
    std::vector<int> ids;

    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    std::vector<std::unique_ptr<btTriangleMesh>> meshes;
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<std::unique_ptr<btCollisionObject>> statics;
    btCapsuleShape capsule;
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    int step = 0;

    RawLevel(LoadedLevelData level, const RawAgents& agents)
        : data(std::move(level)),
          kind(agents),
          params(nav::detail::agent_params(agents.agent)),
          capsule(agents.capsule_radius, agents.capsule_height - 2 * agents.capsule_radius) {
        if (data.ok && !mesh.deserialize(data.mesh_blob.data(), data.mesh_blob.size(), data.mesh_key)) {
            data.ok = false;
            data.error = "the level's navigation mesh did not load back";
        }
        if (!data.ok) return;
        dtNavMesh* detour = nav::detail::detour_mesh(mesh);
        crowd = dtAllocCrowd();
        crowd->init(nav::NavWorld::k_initial_capacity, nav::detail::k_crowd_max_agent_radius, detour);
        nav::detail::configure_crowd(*crowd);
        query = dtAllocNavMeshQuery();
        query->init(detour, 2048);

        world.setGravity(btVector3(0, -9.81f, 0));
        for (const StaticShape& s : data.shapes)
            add_static(s);
        for (const Vec3& p : data.herd) {
            ids.push_back(crowd->addAgent(&p.x, &params));
            btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, &capsule);
            info.m_startWorldTransform = capsule_pose(p);
            auto body = std::make_unique<btRigidBody>(info);
            body->setCollisionFlags(body->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
            body->setActivationState(DISABLE_DEACTIVATION);
            world.addRigidBody(body.get());  // kinematic: static group, meets only dynamic bodies
            bodies.push_back(std::move(body));
        }
    }

    ~RawLevel() {
        for (auto& b : bodies)
            world.removeRigidBody(b.get());
        for (auto& o : statics)
            world.removeCollisionObject(o.get());
        dtFreeNavMeshQuery(query);
        dtFreeCrowd(crowd);
    }
    RawLevel(const RawLevel&) = delete;
    RawLevel& operator=(const RawLevel&) = delete;

    btTransform capsule_pose(Vec3 feet) const {
        return btTransform(btQuaternion::getIdentity(),
                           btVector3(feet.x, feet.y + kind.capsule_height * 0.5f, feet.z));
    }

    void add_static(const StaticShape& s) {
        std::unique_ptr<btCollisionShape> shape;
        switch (s.kind) {
            case engine::ColliderShape::box:
                shape = std::make_unique<btBoxShape>(
                    btVector3(s.half_extents.x, s.half_extents.y, s.half_extents.z));
                break;
            case engine::ColliderShape::sphere:
                shape = std::make_unique<btSphereShape>(s.radius);
                break;
            case engine::ColliderShape::capsule: {
                const float straight = std::max(s.height - 2 * s.radius, 0.0f);
                if (s.axis == 0)
                    shape = std::make_unique<btCapsuleShapeX>(s.radius, straight);
                else if (s.axis == 2)
                    shape = std::make_unique<btCapsuleShapeZ>(s.radius, straight);
                else
                    shape = std::make_unique<btCapsuleShape>(s.radius, straight);
                break;
            }
            case engine::ColliderShape::mesh: {
                auto tris = std::make_unique<btTriangleMesh>();
                for (size_t i = 0; i + 2 < s.triangles.size(); i += 3) {
                    const Vec3 a = s.vertices[static_cast<size_t>(s.triangles[i])];
                    const Vec3 b = s.vertices[static_cast<size_t>(s.triangles[i + 1])];
                    const Vec3 c = s.vertices[static_cast<size_t>(s.triangles[i + 2])];
                    tris->addTriangle({a.x, a.y, a.z}, {b.x, b.y, b.z}, {c.x, c.y, c.z});
                }
                shape = std::make_unique<btBvhTriangleMeshShape>(tris.get(), true);
                meshes.push_back(std::move(tris));
                break;
            }
            case engine::ColliderShape::none:
                return;
        }
        auto o = std::make_unique<btCollisionObject>();
        o->setCollisionShape(shape.get());
        const engine::Quat& r = s.rotation;
        o->setWorldTransform(btTransform(btQuaternion(r.x, r.y, r.z, r.w),
                                         btVector3(s.position.x, s.position.y, s.position.z)));
        world.addCollisionObject(o.get(), btBroadphaseProxy::StaticFilter,
                                 btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
        shapes.push_back(std::move(shape));
        statics.push_back(std::move(o));
    }

    void one_step() {
        const Wheel wheel(step++);
        const float extents[3] = {k_destination_extents.x, k_destination_extents.y, k_destination_extents.z};
        for (size_t i = 0; i < ids.size(); ++i) {
            const Vec3 want = wheel(data.herd[i]);
            dtPolyRef ref = 0;
            float on_mesh[3];
            query->findNearestPoly(&want.x, extents, &filter, &ref, on_mesh);
            if (ref) crowd->requestMoveTarget(ids[i], ref, on_mesh);
        }
        crowd->update(k_step, nullptr);
        for (size_t i = 0; i < ids.size(); ++i) {
            const float* p = crowd->getAgent(ids[i])->npos;
            bodies[i]->setWorldTransform(capsule_pose({p[0], p[1], p[2]}));
        }
        world.stepSimulation(k_step, 0);
    }
};

// The raw crowd doing the bench chasers' work: destinations on the wheel every step.
struct RawWheel : RawLevel {
    explicit RawWheel(int count)
        : RawLevel(read_level("Level 2", [count](LoadedLevel& level) { return make_herd(level, count); }),
                   k_bench_chasers) {
        if (!data.ok) return;
        for (int i = 0; i < k_first_warm_up_steps; ++i)
            one_step();
    }
};

// Where the walking player is `frame` frames after the walk began, on its circle (the raw crowd's target).
Vec3 walker_at(int frame, const Walk& walk) {
    const float a = static_cast<float>(frame) * k_frame * k_walk_speed / k_walk_radius;
    return walk.centre() + Vec3{-k_walk_radius * std::cos(a), 0, k_walk_radius * std::sin(a)};
}

// The extra zombies' agent and capsule, read from a copy of the "Zombie" template (at AnimalsTurn's pace).
RawAgents zombie_agents(LoadedLevel& level) {
    RawAgents a;
    engine::SceneObject* z = engine::instantiate(level.find_template("Zombie"), {});
    const auto* agent = z ? z->get_component<nav::NavMeshAgent>() : nullptr;
    const auto* capsule = z ? z->get_component<engine::CapsuleCollider>() : nullptr;
    const auto* turn = z ? z->get_component<AnimalsTurn>() : nullptr;
    if (!agent || !capsule || !turn) return a;
    a.agent = {agent->radius, agent->height, turn->localSpeed, agent->acceleration, agent->avoidance};
    a.capsule_radius = capsule->radius;
    a.capsule_height = capsule->height;
    return a;
}

// The raw crowd doing the extra zombies' work: every frame each agent heads for the walkable point nearest
// the walker (on the player's circle), the crowd moves on by the frame, the bodies follow it and Bullet
// takes its 50 Hz steps; an agent that comes within k_keep_away goes back to where it started.
struct RawChase : RawLevel {
    Walk walk;
    int frame = k_play_warm_up_frames;  // the walk is this far on when ours gets its zombies
    float physics_due = 0;              // frame time Bullet has not stepped yet
    uint64_t returns = 0;

    explicit RawChase(const Walk& where = k_level2_walk) : RawChase(where, RawAgents{}) {}

    void one_frame() {
        const Vec3 target = walker_at(frame++, walk);
        for (size_t i = 0; i < ids.size(); ++i)
            if (flat_distance(agent_position(i), target) < k_keep_away) {
                crowd->removeAgent(ids[i]);
                ids[i] = crowd->addAgent(&data.herd[i].x, &params);
                ++returns;
            }
        const float extents[3] = {k_destination_extents.x, k_destination_extents.y, k_destination_extents.z};
        for (size_t i = 0; i < ids.size(); ++i) {
            // Ours looks the walkable point up for each agent's request: so does this.
            dtPolyRef ref = 0;
            float on_mesh[3];
            query->findNearestPoly(&target.x, extents, &filter, &ref, on_mesh);
            if (ref) crowd->requestMoveTarget(ids[i], ref, on_mesh);
        }
        crowd->update(k_frame, nullptr);
        for (size_t i = 0; i < ids.size(); ++i)
            bodies[i]->setWorldTransform(capsule_pose(agent_position(i)));
        physics_due += k_frame;
        while (physics_due >= k_step * 0.999f) {
            world.stepSimulation(k_step, 0);
            physics_due -= k_step;
        }
    }

  private:
    // `kind` is filled in by the herd reader, which sees the level's template.
    // The reference is bound before the herd reader fills `shape` in, and read after.
    RawChase(const Walk& where, RawAgents shape)
        : RawLevel(read_level(where.scene,
                              [&](LoadedLevel& level) {
                                  shape = zombie_agents(level);
                                  return chase_herd(level, where);
                              }),
                   shape),
          walk(where) {
        if (!data.ok) return;
        if (kind.capsule_radius <= 0) {
            data.ok = false;
            data.error = "the Zombie template has no NavMeshAgent, CapsuleCollider or AnimalsTurn";
            return;
        }
        for (int i = 0; i < k_chase_warm_up_frames; ++i)
            one_frame();
    }

    Vec3 agent_position(size_t i) const {
        const float* p = crowd->getAgent(ids[i])->npos;
        return {p[0], p[1], p[2]};
    }
};

void RawLevelStep(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    RawWheel& raw = kept<RawWheel>(count, count);
    if (!raw.data.ok) {
        state.SkipWithError(raw.data.error.c_str());
        return;
    }
    const Timing t = time_steps(state, count, [&] { raw.one_step(); });
    if (auto it = g_ours.find(count);
        it != g_ours.end() && it->second.agent_steps > 0 && t.ns_per_agent_step > 0)
        state.counters["ours_over_raw"] = it->second.ns / it->second.agent_steps / t.ns_per_agent_step;
}

void RawLevel2With200Chasers(benchmark::State& state) {
    RawChase& raw = kept<RawChase>(k_extra_zombies);
    if (!raw.data.ok) {
        state.SkipWithError(raw.data.error.c_str());
        return;
    }
    const uint64_t returns = raw.returns;
    const Measured m = time_frames(state, [&] { raw.one_frame(); });
    state.counters["ns_per_agent"] = m.ns_per_step / static_cast<double>(raw.ids.size());
    state.counters["returns_per_frame"] = static_cast<double>(raw.returns - returns) / m.steps;
    if (g_ours_chase.frames > 0 && m.ns_per_step > 0)
        state.counters["ours_over_raw"] = g_ours_chase.ns / g_ours_chase.frames / m.ns_per_step;
}

void RawLevel5With200Chasers(benchmark::State& state) {
    RawChase& raw = kept<RawChase>(1205, walk_of(5));
    if (!raw.data.ok) {
        state.SkipWithError(raw.data.error.c_str());
        return;
    }
    const Measured m = time_frames(state, [&] { raw.one_frame(); });
    state.counters["ns_per_agent"] = m.ns_per_step / static_cast<double>(raw.ids.size());
    if (g_ours_level5_chase.frames > 0 && m.ns_per_step > 0)
        state.counters["ours_over_raw"] = g_ours_level5_chase.ns / g_ours_level5_chase.frames / m.ns_per_step;
}

// ---- loading a level ----------------------------------------------------------------------------------
//
// engine.load_scene_now(level N) as the game loads a level: the scene file parsed and checked, its objects
// built and woken, the navigation mesh read from its cache (or, cold, baked and written), the previous
// scene let go. Between loads the level 7 placeholder is loaded (not timed), so every load has to bring its
// mesh in rather than keep the one in memory.
struct LoadingLevels {
    LoadedLevel level{true, "Level 7"};
    std::map<int, std::string> cache_files;  // level -> its mesh's cache file
};

void LevelLoad(benchmark::State& state) {
    const int index = static_cast<int>(state.range(0));
    const bool cold = state.range(1) != 0;
    LoadingLevels& l = kept<LoadingLevels>(400);
    engine::Engine& e = l.level.engine();
    const engine::SceneEntry* level = e.scenes().entry(index);
    const engine::SceneEntry* between = e.scenes().entry("Level 7");
    if (!l.level.loaded() || !level || !between) {
        state.SkipWithError("the build list has no such level or no level 7");
        return;
    }
    if (!l.cache_files.count(index)) {  // one load to learn where its mesh is cached
        if (!e.load_scene_now(*level)) {
            state.SkipWithError("the level did not load");
            return;
        }
        l.cache_files[index] =
            nav::NavMesh::cache_file(nav_cache_dir(), l.level.services().navigation().mesh().key());
    }
    double ns = 0;
    int from_cache = 0;
    for (auto _ : state) {
        state.PauseTiming();
        e.load_scene_now(*between);
        std::error_code ec;
        if (cold) std::filesystem::remove(l.cache_files[index], ec);
        state.ResumeTiming();
        const Clock::time_point start = Clock::now();
        const bool ok = e.load_scene_now(*level);
        ns += std::chrono::duration<double, std::nano>(Clock::now() - start).count();
        if (!ok) {
            state.SkipWithError("the level did not load");
            return;
        }
        from_cache += l.level.services().navigation().mesh().source() == nav::NavMeshSource::cache;
    }
    state.counters["ms_per_load"] = ns / 1e6 / static_cast<double>(state.iterations());
    state.counters["mesh_from_cache"] =
        static_cast<double>(from_cache) / static_cast<double>(state.iterations());
}

// ---- ray casts against the level --------------------------------------------------------------------

struct Ray {
    Vec3 origin, direction;
};

struct RayLevel {
    LoadedLevel level;
    std::vector<Ray> rays;

    RayLevel() {
        if (!level.loaded()) return;
        level.engine().step_frame(k_step);  // the physics world takes the scene in
        Lcg rng(99);
        const float eye = level.eye_height();
        const std::vector<Vec3> feet = level.ground_points(k_rays, rng);
        rays.reserve(k_rays);
        for (const Vec3& p : feet) {
            const float yaw = rng.range(0, 2 * engine::k_pi);
            const float pitch = rng.range(-10, 10) * engine::k_deg_to_rad;
            rays.push_back(
                {p + Vec3{0, eye, 0},
                 {std::cos(pitch) * std::sin(yaw), std::sin(pitch), std::cos(pitch) * std::cos(yaw)}});
        }
    }
};

void LevelRaycast(benchmark::State& state) {
    const float length = static_cast<float>(state.range(0));
    RayLevel& r = kept<RayLevel>(0);
    if (!r.level.loaded()) {
        state.SkipWithError(r.level.error().c_str());
        return;
    }
    auto cast_all = [&] {
        int hits = 0;
        engine::RaycastHit hit;
        for (const Ray& ray : r.rays)
            hits += engine::physics::raycast(ray.origin, ray.direction, length, hit);
        return hits;
    };
    int hits = 0;
    for (int i = 0; i < 3; ++i)
        hits = cast_all();  // Bullet's ray stacks reach their size
    const uint64_t before = g_allocations.load(), bullet = g_bullet_allocations.load();
    const Clock::time_point start = Clock::now();
    for (auto _ : state) {
        hits = cast_all();
        benchmark::DoNotOptimize(hits);
    }
    const double ns = std::chrono::duration<double, std::nano>(Clock::now() - start).count();
    // Read before the counters map allocates its entries.
    const auto allocations = static_cast<double>(g_allocations.load() - before);
    const auto bullet_allocations = static_cast<double>(g_bullet_allocations.load() - bullet);
    const double batches = static_cast<double>(state.iterations());
    state.counters["ns_per_ray"] = ns / (batches * k_rays);
    state.counters["allocs_per_batch"] = allocations / batches;
    state.counters["bullet_allocs_per_batch"] = bullet_allocations / batches;
    state.counters["hits_per_batch"] = hits;
}

BENCHMARK(OurLevelStep)->Arg(200)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(RawLevelStep)->Arg(200)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(LevelRaycast)->Arg(10)->Arg(50)->Unit(benchmark::kMicrosecond);
BENCHMARK(Level2Frame)->Unit(benchmark::kMicrosecond);
BENCHMARK(Level2With200Chasers)->Unit(benchmark::kMicrosecond);
BENCHMARK(Level2WithMonsterAndCompanion)->Unit(benchmark::kMicrosecond);
BENCHMARK(RawLevel2With200Chasers)->Unit(benchmark::kMicrosecond);
BENCHMARK(LevelFrame)->DenseRange(3, 6)->Unit(benchmark::kMicrosecond);
BENCHMARK(Level5CompanionFighting)->Unit(benchmark::kMicrosecond);
BENCHMARK(Level5With200Chasers)->Unit(benchmark::kMicrosecond);
BENCHMARK(RawLevel5With200Chasers)->Unit(benchmark::kMicrosecond);
BENCHMARK(LevelLoad)
    ->ArgsProduct({{2, 3, 4, 5, 6}, {0, 1}})
    ->ArgNames({"level", "cold"})
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    dtAllocSetCustom(counted_dt_alloc, counted_free);
    btAlignedAllocSetCustom(counted_bt_alloc, counted_free);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (g_release_kept) g_release_kept();  // before the registry and the allocators' counters go
    dtAllocSetCustom(nullptr, nullptr);
    return 0;
}
