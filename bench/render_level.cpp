// Level 2 (past its objective screen: the HUD, the torch on, the first objective ahead) and the menu's intro
// drawn at 1280 x 720 through the GL renderer on whatever GL this machine has (Mesa's software
// renderer here, on SDL's offscreen driver: no display needed). Times one frame of drawing, finished on the
// GPU (glFinish), with and without depth of field, and one whole engine frame with drawing; then the same
// with the story scenes' effects in view, one by one and all together: rain, a lightning flash, a crowd of
// eight dissolving figures, the helicopter's search light and red cabin light. Counters: draw calls and
// triangles per frame, and heap allocations per drawn frame (operator new counted), after warm-up frames.
#include <benchmark/benchmark.h>

#include "bench/HeapCounter.h"

#include <SDL.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/data/SceneData.h"
#include "engine/render/Camera.h"
#include "engine/render/DepthOfField.h"
#include "engine/render/Dissolve.h"
#include "engine/render/GlRenderer.h"
#include "engine/render/Light.h"
#include "engine/render/Lightning.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleService.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderTypes.h"
#include "engine/runtime/ServiceSet.h"
#include "engine/store/ProgressStore.h"
#include "engine/ui/Button.h"
#include "game/GameTypes.h"

namespace {
using bench::g_allocations;
}

namespace {

constexpr int k_width = 1280, k_height = 720;
constexpr int k_warm_up = 10;

// The window, engine, services, renderer and level 2, set up once for every benchmark.
struct World {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    void (*finish)() = nullptr;
    std::unique_ptr<engine::Engine> engine;
    engine::MemoryStore store;
    std::unique_ptr<engine::data::SceneLibrary> library;
    // Before the services: they go first, with every object, and take the renderer out of the frame loop.
    std::unique_ptr<engine::render::GlRenderer> renderer;
    std::unique_ptr<engine::ServiceSet> services;
    std::unique_ptr<engine::ParticleService> particles;
    std::string error;
    std::string shown;  // the scene set up for drawing

    World() {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            error = SDL_GetError();
            return;
        }
        bool gles = true;
        for (bool es : {true, false}) {
            SDL_GL_ResetAttributes();
            SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK,
                                es ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
            SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
            SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, es ? 0 : 3);
            SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
            window =
                SDL_CreateWindow("bench", 0, 0, k_width, k_height, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
            if (window && (context = SDL_GL_CreateContext(window))) {
                gles = es;
                break;
            }
            if (window) SDL_DestroyWindow(window);
            window = nullptr;
        }
        if (!context) {
            error = std::string("no GL context: ") + SDL_GetError();
            return;
        }
        SDL_GL_SetSwapInterval(0);
        finish = reinterpret_cast<void (*)()>(SDL_GL_GetProcAddress("glFinish"));
        engine::register_render_types();
        register_game_types();
        engine::log::set_quiet(true);
        engine = std::make_unique<engine::Engine>();
        engine->set_store(&store);
        library = std::make_unique<engine::data::SceneLibrary>();
        library->load_templates(std::string(MORVANE_DATA_DIR) + "/scenes/templates");
        engine->set_scene_builder(library.get());
        services = std::make_unique<engine::ServiceSet>(*engine);
        if (!engine->find_service<engine::ParticleService>()) {
            particles = std::make_unique<engine::ParticleService>();
            engine->add_service(particles.get());
        }
        renderer = std::make_unique<engine::render::GlRenderer>(*engine);
        if (!renderer->init(SDL_GL_GetProcAddress, gles, error)) return;
        services->attach_renderer(*renderer);
        int w = 0, h = 0;
        SDL_GL_GetDrawableSize(window, &w, &h);
        renderer->resize(w, h);
        show_level();
    }

    // Level 2 past its objective screen and the fade-in, at the view the player walks in.
    void show_level() {
        if (shown == "Level 2") return;
        engine->set_rendering(false);
        if (!engine->load_scene_now({2, "Level 2", std::string(MORVANE_DATA_DIR) + "/scenes/level02.json"})) {
            error = "level 2 does not load";
            return;
        }
        for (int i = 0; i < 30; ++i)
            engine->step_frame(1.0f / 60.0f);
        if (engine::SceneObject* play = engine->find_by_name("Play Button"))
            if (auto* button = play->get_component<engine::Button>()) button->click();
        for (int i = 0; i < 240; ++i)
            engine->step_frame(1.0f / 60.0f);
        warm_up("Level 2");
    }

    // The menu's title over its intro camera loop, five seconds in (the depth of field on, as the menu
    // starts it, focused at 1 m).
    void show_menu() {
        if (shown == "Menu") return;
        engine->set_rendering(false);
        if (!engine->load_scene_now({0, "Menu", std::string(MORVANE_DATA_DIR) + "/scenes/menu.json"})) {
            error = "the menu does not load";
            return;
        }
        for (int i = 0; i < 300; ++i)
            engine->step_frame(1.0f / 60.0f);
        warm_up("Menu");
    }

    void warm_up(const char* scene) {
        shown = scene;
        engine->set_rendering(true);
        for (int i = 0; i < k_warm_up; ++i)
            frame();
    }

    void frame() {
        engine->step_frame(1.0f / 60.0f);
        finish();
        SDL_GL_SwapWindow(window);
    }
};

World& world() {
    static World w;
    return w;
}

void report(benchmark::State& state, World& w, uint64_t allocations, int64_t frames) {
    const engine::render::FrameStats s = w.renderer->last_frame();
    state.counters["draw_calls"] = s.draw_calls;
    state.counters["triangles"] = s.triangles;
    state.counters["allocs_per_frame"] =
        static_cast<double>(allocations) / static_cast<double>(std::max<int64_t>(frames, 1));
}

// Drawing the scene as it stands, each frame finished: the figures of the frames after a few warm-up ones.
void time_drawing(benchmark::State& state, World& w) {
    for (int i = 0; i < 3; ++i)
        w.renderer->render();
    w.finish();
    const uint64_t before = g_allocations.load();
    for (auto _ : state) {
        w.renderer->render();
        w.finish();
    }
    report(state, w, g_allocations.load() - before, state.iterations());
}

void RenderOnly(benchmark::State& state) {
    World& w = world();
    w.show_level();
    if (!w.error.empty()) {
        state.SkipWithError(w.error.c_str());
        return;
    }
    time_drawing(state, w);
}
BENCHMARK(RenderOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same with the camera's depth of field switched on (an extra full-screen pass over the frame).
void RenderWithDepthOfField(benchmark::State& state) {
    World& w = world();
    w.show_level();
    if (!w.error.empty()) {
        state.SkipWithError(w.error.c_str());
        return;
    }
    engine::DepthOfField* dof = w.engine->find_by_name("Main Camera")->get_component<engine::DepthOfField>();
    if (!dof) {
        state.SkipWithError("the camera has no DepthOfField");
        return;
    }
    dof->set_enabled(true);
    time_drawing(state, w);
    dof->set_enabled(false);
}
BENCHMARK(RenderWithDepthOfField)->Unit(benchmark::kMillisecond)->UseRealTime();

void WholeFrame(benchmark::State& state) {
    World& w = world();
    w.show_level();
    if (!w.error.empty()) {
        state.SkipWithError(w.error.c_str());
        return;
    }
    for (auto _ : state)
        w.frame();
    report(state, w, 0, state.iterations());
    state.counters.erase("allocs_per_frame");
}
BENCHMARK(WholeFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

// The menu's intro as it is drawn, depth of field on; and the same frame with it off, for its cost.
void run_menu(benchmark::State& state, bool depth_of_field) {
    World& w = world();
    w.show_menu();
    engine::SceneObject* cam = w.engine->find_by_name("Intro Camera");
    engine::DepthOfField* dof = cam ? cam->get_component<engine::DepthOfField>() : nullptr;
    if (!w.error.empty() || !dof || !dof->enabled()) {
        state.SkipWithError(w.error.empty() ? "the intro camera's depth of field is not on"
                                            : w.error.c_str());
        return;
    }
    dof->set_enabled(depth_of_field);
    time_drawing(state, w);
    dof->set_enabled(true);
}
void MenuIntro(benchmark::State& state) {
    run_menu(state, true);
}
void MenuIntroWithoutDepthOfField(benchmark::State& state) {
    run_menu(state, false);
}
BENCHMARK(MenuIntro)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(MenuIntroWithoutDepthOfField)->Unit(benchmark::kMillisecond)->UseRealTime();

// The story scenes' effects, put in front of level 2's camera once and switched on by group.
enum StoryEffect { k_rain, k_lightning, k_dissolve, k_heli_lights, k_all, k_none };

struct StoryEffects {
    engine::SceneObject* rain = nullptr;
    engine::SceneObject* storm = nullptr;
    engine::SceneObject* crowd = nullptr;
    engine::SceneObject* heli = nullptr;

    explicit StoryEffects(engine::Engine& e) {
        const engine::Camera* cam = engine::Camera::main();
        const engine::Vec3 eye = cam->transform().position();
        engine::Vec3 ahead = cam->transform().forward();
        ahead.y = 0;
        ahead = ahead.normalized();
        const engine::Vec3 side{ahead.z, 0, -ahead.x};

        rain = e.create_object("Bench Rain");
        rain->transform().set_position(eye);
        rain->add_component<engine::ParticleSystem>()->kind = "rain";

        storm = e.create_object("Bench Storm");
        storm->transform().set_euler_angles({50, 30, 0});
        auto* flash = storm->add_component<engine::Light>();
        flash->kind = "directional";
        flash->intensity = 0;
        auto* lightning = storm->add_component<engine::Lightning>();
        lightning->interval_min = lightning->interval_max = 1e6f;
        lightning->flash_seconds = 1e6f;  // held at its flash for the timing

        crowd = e.create_object("Bench Crowd");
        for (int i = 0; i < 8; ++i) {
            engine::SceneObject* figure = e.create_object("Figure", crowd);
            figure->transform().set_position(eye + ahead * (6.0f + 0.8f * static_cast<float>(i % 4)) +
                                             side * (-2.4f + 0.7f * static_cast<float>(i)) +
                                             engine::Vec3{0, -0.8f, 0});
            auto* body = figure->add_component<engine::MeshRenderer>();
            body->mesh = "capsule";
            body->size = {0.5f, 1.7f, 0.5f};
            body->color = {0.35f, 0.3f, 0.28f, 1};
            engine::SceneObject* head = e.create_object("Head", figure);
            head->transform().set_local_position({0, 1.05f, 0});
            auto* skull = head->add_component<engine::MeshRenderer>();
            skull->mesh = "sphere";
            skull->size = {0.3f, 0.3f, 0.3f};
            auto* dissolve = figure->add_component<engine::Dissolve>();
            dissolve->play_on_enable = false;
            dissolve->amount = 0.5f;
        }

        heli = e.create_object("Bench Helicopter");
        engine::SceneObject* search = e.create_object("Search Light", heli);
        search->transform().set_position(eye + ahead * 10 + engine::Vec3{0, 12, 0});
        search->transform().look_at(eye + ahead * 8);
        auto* beam = search->add_component<engine::Light>();
        beam->kind = "spot";
        beam->intensity = 4;
        beam->range = 30;
        beam->spot_angle = 35;
        engine::SceneObject* cabin = e.create_object("Cabin Light", heli);
        cabin->transform().set_position(eye + ahead * 3 + side * 1.5f);
        auto* red = cabin->add_component<engine::Light>();
        red->color = {1, 0, 0, 1};
        red->intensity = 2;
        red->range = 8;
        show(k_none);
    }

    void show(StoryEffect which) {
        rain->set_active(which == k_rain || which == k_all);
        storm->set_active(which == k_lightning || which == k_all);
        if (storm->active_self()) storm->get_component<engine::Lightning>()->strike();
        crowd->set_active(which == k_dissolve || which == k_all);
        heli->set_active(which == k_heli_lights || which == k_all);
    }
};

StoryEffects& story_effects(World& w) {
    static StoryEffects effects(*w.engine);
    return effects;
}

// Drawing with one group of the story effects on (or all): compare with RenderOnly.
void RenderWithStoryEffects(benchmark::State& state) {
    World& w = world();
    if (!w.error.empty()) {
        state.SkipWithError(w.error.c_str());
        return;
    }
    StoryEffects& effects = story_effects(w);
    effects.show(static_cast<StoryEffect>(state.range(0)));
    for (int i = 0; i < 60; ++i)  // the rain's pool fills, the flash and dissolves are on the renderers
        w.frame();
    const uint64_t before = g_allocations.load();
    for (auto _ : state) {
        w.renderer->render();
        w.finish();
    }
    report(state, w, g_allocations.load() - before, state.iterations());
    effects.show(k_none);
}
BENCHMARK(RenderWithStoryEffects)
    ->ArgName("effect")
    ->Arg(k_rain)
    ->Arg(k_lightning)
    ->Arg(k_dissolve)
    ->Arg(k_heli_lights)
    ->Arg(k_all)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// A whole frame (the effects' steps included) with every story effect on: compare with WholeFrame.
void WholeFrameWithStoryEffects(benchmark::State& state) {
    World& w = world();
    if (!w.error.empty()) {
        state.SkipWithError(w.error.c_str());
        return;
    }
    StoryEffects& effects = story_effects(w);
    effects.show(k_all);
    for (int i = 0; i < 60; ++i)
        w.frame();
    const uint64_t before = g_allocations.load();
    for (auto _ : state)
        w.frame();
    report(state, w, g_allocations.load() - before, state.iterations());
    effects.show(k_none);
}
BENCHMARK(WholeFrameWithStoryEffects)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
