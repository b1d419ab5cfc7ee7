// A steady-state frame of the real menu scene without the GL calls: one Engine::step_frame(1/60) (the intro
// camera loop with its clips, the carousel camera's glide, the press look, the coin and price texts, every
// menu step) plus the UI batch the renderer would draw from it (layout of every widget and text). On the
// title screen with the first button's pressed look up, and on the items screen. Counters: heap allocations
// per frame (operator new counted; with the game's SQLite store also SQLite's own allocations, counted
// through its allocator hook) and texts laid out afresh per frame.
#include <benchmark/benchmark.h>

#include "bench/HeapCounter.h"

#include <sqlite3.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/data/BuildList.h"
#include "engine/data/SceneData.h"
#include "engine/render/FontAtlas.h"
#include "engine/render/UiBatch.h"
#include "engine/runtime/ServiceSet.h"
#include "engine/store/ProgressStore.h"
#include "engine/ui/Button.h"
#include "engine/ui/UiLayout.h"
#include "engine/ui/Widgets.h"
#include "game/GameTypes.h"
#include "game/menu/MyMenuScript.h"

namespace {

using bench::g_allocations;

// SQLite's allocations, through its own allocator hook (set before SQLite first starts).
std::atomic<uint64_t> g_sqlite_allocations{0};
sqlite3_mem_methods g_sqlite_default{};

void* sqlite_malloc(int n) {
    g_sqlite_allocations.fetch_add(1, std::memory_order_relaxed);
    return g_sqlite_default.xMalloc(n);
}
void* sqlite_realloc(void* p, int n) {
    g_sqlite_allocations.fetch_add(1, std::memory_order_relaxed);
    return g_sqlite_default.xRealloc(p, n);
}

const bool g_sqlite_counted = [] {
    sqlite3_config(SQLITE_CONFIG_GETMALLOC, &g_sqlite_default);
    sqlite3_mem_methods counted = g_sqlite_default;
    counted.xMalloc = sqlite_malloc;
    counted.xRealloc = sqlite_realloc;
    return sqlite3_config(SQLITE_CONFIG_MALLOC, &counted) == SQLITE_OK;
}();

constexpr float k_frame = 1.0f / 60;
constexpr engine::Vec2 k_screen{1280, 720};

struct MenuWorld {
    std::unique_ptr<engine::ProgressStore> store;
    engine::Engine engine;
    engine::data::SceneLibrary library;
    std::unique_ptr<engine::ServiceSet> services;
    engine::render::FontAtlas font;
    engine::render::UiBatch batch;
    std::vector<const engine::SceneObject*> canvases;
    std::string db_path;
    std::string error;

    explicit MenuWorld(bool sqlite) {
        register_game_types();
        engine::log::set_quiet(true);
        if (sqlite) {
            db_path = "/tmp/morvane-menu-bench-" + std::to_string(::getpid()) + ".db";
            engine::StoreOpenResult opened = engine::open_sqlite_store(db_path);
            store = std::move(opened.store);
            error = opened.error;
        } else {
            store = std::make_unique<engine::MemoryStore>();
        }
        if (!store) return;
        engine.set_store(store.get());
        const std::string data = MORVANE_DATA_DIR;
        library.load_templates(data + "/scenes/templates");
        engine::data::load_build_list(engine.scenes(), data + "/scenes/build.json", data);
        engine.set_scene_builder(&library);
        services = std::make_unique<engine::ServiceSet>(engine);
        if (!font.load("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", error)) return;
        if (!engine.load_scene_now(*engine.scenes().entry("Menu"))) error = "the menu does not load";
        // The root canvases, as the renderer collects them.
        for (const engine::SceneObject* o : engine.objects())
            if (o->get_component<engine::Canvas>() && !o->transform().parent()) canvases.push_back(o);
    }
    ~MenuWorld() {
        services.reset();
        if (!db_path.empty()) {
            store.reset();
            for (const char* suffix : {"", "-wal", "-shm"})
                std::remove((db_path + suffix).c_str());
        }
    }

    void frame() {
        engine.step_frame(k_frame);
        batch.build(canvases, k_screen, &font);
    }
    void click(const char* name) {
        if (engine::SceneObject* o = engine.find_by_name(name))
            if (auto* b = o->get_component<engine::Button>()) b->click();
    }
};

void run(benchmark::State& state, bool sqlite, bool items_screen) {
    MenuWorld w(sqlite);
    if (!w.error.empty() || !w.store) {
        state.SkipWithError(w.error.c_str());
        return;
    }
    w.store->write("Coins", 150);
    for (int i = 0; i < 30; ++i)
        w.frame();
    if (items_screen) {
        w.click("Items Button");
        w.frame();
        w.click("Next Button");
    } else {
        MyMenuScript* menu = w.engine.find_object_of_type<MyMenuScript>();
        menu->OnPointer_Down(0);  // the first button keeps its pressed look after the release
        menu->OnPointer_Up();
    }
    // Long enough for the glide to settle and the intro loop to go round once.
    for (int i = 0; i < 60 * 40; ++i)
        w.frame();

    const uint64_t before = g_allocations.load(), sqlite_before = g_sqlite_allocations.load();
    int laid_out = 0;
    for (auto _ : state) {
        w.frame();
        laid_out += w.batch.texts_laid_out();
    }
    const double frames = static_cast<double>(state.iterations());
    state.counters["allocs_per_frame"] = static_cast<double>(g_allocations.load() - before) / frames;
    if (sqlite)
        state.counters["sqlite_allocs_per_frame"] =
            static_cast<double>(g_sqlite_allocations.load() - sqlite_before) / frames;
    state.counters["texts_laid_out_per_frame"] = laid_out / frames;
    state.counters["quads"] = w.batch.quad_count();
}

void TitleScreen(benchmark::State& state) {
    run(state, false, false);
}
void ItemsScreen(benchmark::State& state) {
    run(state, false, true);
}
void ItemsScreenSqliteStore(benchmark::State& state) {
    if (!g_sqlite_counted) state.SkipWithError("SQLite's allocator hook could not be set");
    run(state, true, true);
}

}  // namespace

BENCHMARK(TitleScreen)->Unit(benchmark::kMicrosecond);
BENCHMARK(ItemsScreen)->Unit(benchmark::kMicrosecond);
BENCHMARK(ItemsScreenSqliteStore)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
