// The SDL2 window: display check, context creation with its fallback, vsync, swaps.
#include "engine/platform/Window.h"

#include <SDL.h>

#include <cstdlib>
#include <cstring>

#include "engine/core/Log.h"
#include "engine/platform/PlatformSettings.h"

namespace engine::platform {

namespace {

constexpr const char* k_no_display_hint =
    "Play without a window with --headless, or set SDL_VIDEODRIVER=offscreen to draw off-screen "
    "(for --screenshot).";

// A variable set to an empty string counts as not set.
bool env_set(const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
}

// SDL reads these when the window and context are created, so they must be in place before
// try_create(). SDL_GL_ResetAttributes() wipes them, which is why each attempt calls this again.
void set_common_attributes() {
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
}

}  // namespace

// Owns what open() has acquired so far. It is made as soon as video is up, so each later early
// return in open() closes everything through the destructor.
struct Window::Impl {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    bool gles = true;

    bool controllers = false;  // the game-controller subsystem is ours to close

    // The context goes before the window it was made for, and both before the video subsystem.
    // SDL_Quit() runs only when no subsystem is left, so one started elsewhere in the program
    // keeps working.
    ~Impl() {
        if (context) SDL_GL_DeleteContext(context);
        if (window) SDL_DestroyWindow(window);
        if (controllers) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
    }

    // Makes the window and a context of the profile set; false (with nothing left open) on failure.
    bool try_create(const WindowSettings& s, std::string& why) {
        // With high DPI allowed, the drawable may have more pixels than the window has screen
        // units, so sizes for GL come from drawable_size() and not from the settings.
        Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
        if (s.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
        window = SDL_CreateWindow(s.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, s.width,
                                  s.height, flags);
        if (!window) {
            why = SDL_GetError();
            return false;
        }
        context = SDL_GL_CreateContext(window);
        if (!context) {
            // The message is copied before SDL_DestroyWindow(), since a later SDL call may replace
            // it.
            why = SDL_GetError();
            SDL_DestroyWindow(window);
            // Cleared so that the destructor does not destroy the window a second time when no
            // other attempt replaces it.
            window = nullptr;
            return false;
        }
        return true;
    }
};

Window::Window(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defaulted here, where Impl is complete, as its unique_ptr requires.
Window::~Window() = default;

std::unique_ptr<Window> Window::open(const WindowSettings& settings, std::string& error) {
    // Keep SDL from turning touches into mouse clicks: both reach the game as pointers of their own.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = std::string("cannot open the window: ") + SDL_GetError() + ". " + k_no_display_hint;
        // No Impl exists yet to clean up, so this path does it by hand, again sparing subsystems
        // that others have started.
        if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
        return nullptr;
    }
    auto impl = std::make_unique<Impl>();
    const char* driver = SDL_GetCurrentVideoDriver();
    // SDL may return null here; the empty string keeps the comparisons and messages below valid.
    driver = driver ? driver : "";
    // With no display SDL quietly picks its offscreen driver: only take that when it was asked for.
    const bool asked_for_driver = env_set("SDL_VIDEODRIVER");
    // With SDL_VIDEODRIVER unset on a machine without a screen, "offscreen" is refused here, or
    // the game would run with nothing to see. With SDL_VIDEODRIVER=offscreen the same driver is
    // accepted.
    if (!asked_for_driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)) {
        error = "no display to open the window on";
        if (env_set("DISPLAY") || env_set("WAYLAND_DISPLAY"))
            error += " (the one DISPLAY or WAYLAND_DISPLAY names cannot be reached)";
        else
            error += " (neither DISPLAY nor WAYLAND_DISPLAY is set)";
        error += ". ";
        error += k_no_display_hint;
        return nullptr;
    }

    std::string es_why, gl_why;
    // GL attributes are global to SDL, so values left by an earlier window are dropped before this
    // one's are set.
    SDL_GL_ResetAttributes();
    set_common_attributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    // A failed try leaves no window behind, and the fallback makes a new one because the
    // attributes are bound in at creation. `es_why` is kept apart from `gl_why` so that the final
    // error can give both reasons.
    if (!impl->try_create(settings, es_why)) {
        SDL_GL_ResetAttributes();
        set_common_attributes();
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        impl->gles = false;
        if (!impl->try_create(settings, gl_why)) {
            error = "cannot make an OpenGL context on the \"" + std::string(driver) +
                    "\" video driver (ES 3.0: " + es_why + "; desktop GL 3.3 core: " + gl_why + ")";
            if (std::strcmp(driver, "dummy") == 0)
                error += ". The dummy driver has no OpenGL: use SDL_VIDEODRIVER=offscreen";
            return nullptr;
        }
        log::info("no OpenGL ES 3.0 context (%s): using desktop GL 3.3 core", es_why.c_str());
    }
    // Without vsync the loop sleeps out each frame instead (FramePacer.h).
    if (!settings.vsync || SDL_GL_SetSwapInterval(1) != 0) {
        if (settings.vsync) log::info("vsync is not available: %s", SDL_GetError());
        SDL_GL_SetSwapInterval(0);
    }

    // Game controllers come with the window: their events arrive in its event queue.
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0)
        impl->controllers = true;
    else
        log::info("no game controllers: %s", SDL_GetError());

    // Plain new, because make_unique cannot reach the private constructor.
    std::unique_ptr<Window> w(new Window(std::move(impl)));
    set_screen_sleep(screen_sleep());  // a setting made before the window opened takes effect now
    log::info("window %dx%d%s on \"%s\": %s", settings.width, settings.height,
              settings.fullscreen ? " (full screen)" : "", driver, w->gl_description().c_str());
    return w;
}

bool Window::gles() const {
    return impl_->gles;
}

Window::GetProcAddress Window::proc_loader() {
    return &SDL_GL_GetProcAddress;
}

const char* Window::video_driver() const {
    const char* d = SDL_GetCurrentVideoDriver();
    return d ? d : "";
}

// Fetches glGetString through SDL, so this file needs no GL header or direct link. The context
// must be current. A string GL does not give appears as "?", and the two are joined as "version |
// renderer".
std::string Window::gl_description() const {
    using GetString = const unsigned char* (*)(unsigned int);
    auto get_string = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    if (!get_string) return "unknown GL";
    constexpr unsigned int k_version = 0x1F02, k_renderer = 0x1F01;  // GL_VERSION, GL_RENDERER
    const unsigned char* version = get_string(k_version);
    const unsigned char* renderer = get_string(k_renderer);
    return std::string(version ? reinterpret_cast<const char*>(version) : "?") + " | " +
           (renderer ? reinterpret_cast<const char*>(renderer) : "?");
}

void Window::drawable_size(int& width, int& height) const {
    SDL_GL_GetDrawableSize(impl_->window, &width, &height);
}

void Window::window_size(int& width, int& height) const {
    SDL_GetWindowSize(impl_->window, &width, &height);
}

void Window::swap() {
    SDL_GL_SwapWindow(impl_->window);
}

// Reports the interval SDL has in force, not the one asked for. A driver that accepts the interval
// and ignores it still reads as true here; FramePacer detects that from frame times.
bool Window::vsync() const {
    return SDL_GL_GetSwapInterval() != 0;
}

int Window::refresh_rate() const {
    SDL_DisplayMode mode{};
    // The window's own mode comes first; when it fails or names no rate, the current mode of the
    // display the window is on is asked. A result of 0 makes FramePacer use its default of 60.
    if (SDL_GetWindowDisplayMode(impl_->window, &mode) == 0 && mode.refresh_rate > 0)
        return mode.refresh_rate;
    const int display = SDL_GetWindowDisplayIndex(impl_->window);
    if (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0) return mode.refresh_rate;
    return 0;
}

bool Window::fullscreen() const {
    // SDL_WINDOW_FULLSCREEN_DESKTOP contains the SDL_WINDOW_FULLSCREEN bit, so this one test
    // covers the mode that open() and set_fullscreen() use.
    return (SDL_GetWindowFlags(impl_->window) & SDL_WINDOW_FULLSCREEN) != 0;
}

bool Window::set_fullscreen(bool on) {
    // Uses the desktop's own resolution, as open() does, so the display does not change mode; 0
    // means back to a window.
    if (SDL_SetWindowFullscreen(impl_->window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0) return true;
    log::info("the window cannot go %s: %s", on ? "full screen" : "back from full screen", SDL_GetError());
    return false;
}

void Window::set_pointer_captured(bool captured) {
    const SDL_bool on = captured ? SDL_TRUE : SDL_FALSE;
    if (SDL_SetRelativeMouseMode(on) == 0) return;
    SDL_SetWindowGrab(impl_->window, on);
    SDL_ShowCursor(captured ? SDL_DISABLE : SDL_ENABLE);
}

}  // namespace engine::platform
