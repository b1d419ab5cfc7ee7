// The windowed run: everything HeadlessGame sets up, plus the window, the renderer and sound.
#include "engine/runtime/WindowedGame.h"

#include <cstdlib>
#include <ostream>

#include "engine/audio/AudioService.h"
#include "engine/audio/SdlAudioDevice.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/data/SceneData.h"
#include "engine/headless/ScenarioRunner.h"
#include "engine/platform/GameLoop.h"
#include "engine/platform/PlatformSettings.h"
#include "engine/platform/Window.h"
#include "engine/render/GlRenderer.h"
#include "engine/render/PngWriter.h"
#include "engine/runtime/HeadlessGame.h"
#include "engine/runtime/InputRecorder.h"
#include "engine/runtime/ServiceSet.h"
#include "engine/store/ProgressStore.h"
#include "engine/ui/UiInput.h"

namespace engine::runtime {

using platform::clear_quit_request;
using platform::EventPump;
using platform::GameLoop;
using platform::InputSink;
using platform::quit_requested;
using platform::Window;
using platform::WindowSettings;

namespace {

// Input while a scenario plays in the window is the scenario's: the player's is dropped.
struct IgnoredInput final : InputSink {
    void pointer_down(int, Vec2) override {}
    void pointer_move(int, Vec2) override {}
    void pointer_up(int, Vec2) override {}
    void axis(std::string_view, float) override {}
    bool press_control(std::string_view) override { return false; }
    void release_control(std::string_view) override {}
    void look(Vec2) override {}
    bool looks_at(Vec2) override { return false; }
    bool paused() const override { return false; }
    void set_paused(bool) override {}
};

// Puts each frame a scenario draws on screen (the scenario steps the engine itself), and keeps the window
// answering. Closing it lets the scenario finish undrawn.
class Presenter final : public EngineService {
  public:
    explicit Presenter(Window& window) : window_(window), pump_(window) {}
    bool active = false;
    bool quit = false;

    void render() override {
        if (!active) return;
        IgnoredInput ignored;
        if (pump_.poll(ignored).quit || quit_requested()) {
            quit = true;
            active = false;
            if (Engine* e = Engine::current()) e->set_rendering(false);
            return;
        }
        window_.swap();
    }

  private:
    Window& window_;
    EventPump pump_;
};

}  // namespace

struct WindowedGame::Impl {
    Options options;
    std::ostream& out;
    std::ostream& err;

    std::unique_ptr<ProgressStore> store;
    std::unique_ptr<Window> window;
    std::unique_ptr<Engine> engine;
    std::unique_ptr<data::SceneLibrary> library;
    std::unique_ptr<ServiceSet> services;
    std::unique_ptr<render::GlRenderer> renderer;
    std::unique_ptr<Presenter> presenter;
    std::unique_ptr<GameLoop> loop;
    std::unique_ptr<headless::ScenarioRunner> runner;
    std::unique_ptr<InputRecorder> recorder;
    SceneEntry first;
    // The sound card is opened once the first frame is on the screen (before the second): on a machine
    // without one, finding that out takes longer than the rest of the start.
    bool sound_pending = false;
    bool first_frame_drawn = false;

    Impl(const Options& o, std::ostream& out_stream, std::ostream& err_stream)
        : options(o), out(out_stream), err(err_stream) {}

    ~Impl() {
        recorder.reset();
        runner.reset();
        loop.reset();
        // The service set destroys every object (components let go of the renderer and the services as they
        // go) and takes the renderer and the presenter out of the frame loop; the renderer then frees its GL
        // objects while the context is still there.
        services.reset();
        presenter.reset();
        renderer.reset();
        engine.reset();
        library.reset();
        store.reset();
        window.reset();
    }

    int fail(const std::string& message) {
        err << "error: " << message << "\n";
        return 1;
    }
};

WindowedGame::WindowedGame(const Options& options, std::ostream& out, std::ostream& err)
    : impl_(std::make_unique<Impl>(options, out, err)) {}

WindowedGame::~WindowedGame() = default;

Engine& WindowedGame::engine() {
    return *impl_->engine;
}
UiInput& WindowedGame::input() {
    return impl_->services->input();
}
Window& WindowedGame::window() {
    return *impl_->window;
}
GameLoop& WindowedGame::loop() {
    return *impl_->loop;
}
render::GlRenderer& WindowedGame::renderer() {
    return *impl_->renderer;
}

int WindowedGame::open() {
    Impl& m = *impl_;
    const Options& o = m.options;
    clear_quit_request();  // a quit asked for by an earlier run in this process is not this run's
    // The window first: without a display nothing else is worth opening.
    std::string error;
    WindowSettings ws;
    ws.width = o.width;
    ws.height = o.height;
    ws.fullscreen = o.fullscreen;
    m.window = Window::open(ws, error);
    if (!m.window) return m.fail(error);

    // Windowed play keeps the player's progress, in their own data folder unless told otherwise.
    StoreOpenResult opened = open_sqlite_store(o.store_path.empty() ? default_store_path() : o.store_path);
    if (!opened.store) return m.fail(opened.error);
    m.store = std::move(opened.store);

    random::seed(o.seed);
    m.engine = std::make_unique<Engine>();
    m.library = std::make_unique<data::SceneLibrary>();
    if (!load_scene_data(o, *m.engine, *m.library, m.err)) return 1;
    m.engine->set_store(m.store.get());
    m.services = std::make_unique<ServiceSet>(*m.engine, nav_cache_folder(), data_folder(o));
    if (!configure_ads(o, *m.services, m.err)) return 1;
    // A screenshot has nothing to hear.
    m.sound_pending = o.screenshot.empty();

    m.renderer = std::make_unique<render::GlRenderer>(*m.engine);
    m.renderer->set_font_cache(cache_folder("font"));
    if (!m.renderer->init(Window::proc_loader(), m.window->gles(), error))
        return m.fail("the renderer could not start: " + error);
    m.presenter = std::make_unique<Presenter>(*m.window);
    m.services->attach_renderer(*m.renderer, m.presenter.get());
    m.loop = std::make_unique<GameLoop>(*m.window, *m.engine, m.services->input(), m.renderer.get());

    if (!first_scene(o, m.engine->scenes(), m.first, m.err)) return 1;
    if (!m.engine->load_scene_now(m.first)) {
        for (const std::string& e : m.library->last_errors())
            m.err << e << "\n";
        return m.fail("scene \"" + m.first.name + "\" did not load");
    }

    headless::RunnerOptions ro;
    ro.frame_time = 1.0f / static_cast<float>(o.fps);
    ro.out = &m.out;
    ro.err = &m.err;
    ro.set_online = [services = m.services.get()](bool online) { services->set_online(online); };
    m.runner = std::make_unique<headless::ScenarioRunner>(*m.engine, ro);

    if (!o.record.empty()) {
        m.engine->set_rendering(true);
        m.recorder = std::make_unique<InputRecorder>(*m.engine, m.services->input());
        if (!m.recorder->open(o.record, m.first, o.seed, error)) return m.fail(error);
        m.loop->set_recorder(m.recorder.get());
    }
    return 0;
}

bool WindowedGame::frame() {
    if (impl_->first_frame_drawn) open_sound();
    impl_->first_frame_drawn = true;
    return impl_->loop->frame();
}

void WindowedGame::open_sound() {
    if (!impl_->sound_pending) return;
    impl_->sound_pending = false;
    impl_->services->audio().set_device(SdlAudioDevice::open_or_silent());
}

bool WindowedGame::capture(std::vector<unsigned char>& rgba, int& width, int& height) {
    impl_->renderer->render();
    return impl_->renderer->read_pixels(rgba, width, height);
}

bool WindowedGame::write_screenshot(const std::string& path, std::string& error) {
    std::vector<unsigned char> rgba;
    int w = 0, h = 0;
    if (!capture(rgba, w, h)) {
        error = "the frame could not be read back";
        return false;
    }
    if (!render::write_png(path, rgba, w, h, error)) return false;
    impl_->out << "screenshot: " << path << " (" << w << "x" << h << ", " << impl_->engine->time().time()
               << " game seconds)\n";
    return true;
}

int WindowedGame::run() {
    Impl& m = *impl_;
    const Options& o = m.options;
    if (!o.screenshot.empty()) {
        // Fixed frames, drawn once at the end: the same options give the same picture.
        if (!o.script.empty()) {
            if (m.runner->run_file(o.script) != headless::Outcome::passed) return 1;
        } else if (std::string e = m.runner->wait(o.at); !e.empty()) {
            return m.fail(e);
        }
        std::string error;
        if (!write_screenshot(o.screenshot, error)) return m.fail(error);
        return 0;
    }
    if (!o.script.empty()) {
        open_sound();
        m.presenter->active = true;
        m.engine->set_rendering(true);
        const headless::Outcome outcome = m.runner->run_file(o.script);
        m.presenter->active = false;
        if (outcome != headless::Outcome::passed) return 1;
        if (m.presenter->quit) return 0;
    }
    while (frame()) {
    }
    return 0;
}

int WindowedGame::close() {
    Impl& m = *impl_;
    if (!m.recorder) return 0;
    std::string error;
    const uint64_t frames = m.recorder->frames_stepped();
    const bool written = m.recorder->finish(error);
    m.recorder.reset();
    if (m.loop) m.loop->set_recorder(nullptr);
    if (!written) return m.fail(error);
    m.out << "recorded " << frames << " frames of play: " << m.options.record << "\n";
    return 0;
}

int run_windowed(const Options& options, std::ostream& out, std::ostream& err) {
    WindowedGame game(options, out, err);
    if (const int code = game.open(); code != 0) return code;
    const int code = game.run();
    const int closed = game.close();
    return code != 0 ? code : closed;
}

}  // namespace engine::runtime
