// The game's window and its OpenGL ES 3.0 context (desktop GL 3.3 core where ES cannot be had), made with
// SDL2. Also works with no display through SDL's offscreen driver (SDL_VIDEODRIVER=offscreen: an EGL
// pbuffer), which is how screenshots and windowed tests run on machines without a screen.
#pragma once

#include <memory>
#include <string>

namespace engine::platform {

struct WindowSettings {
    std::string title = "Morvane";
    int width = 1280;  // window size in screen units; landscape
    int height = 720;
    bool vsync = true;
    bool fullscreen = false;  // the whole screen at the desktop's resolution
};

class Window {
  public:
    using GetProcAddress = void* (*)(const char* name);

    // Opens the window with its context current on this thread. Null with `error` set when there is no
    // display (the message says how to run without one) or no context can be made.
    static std::unique_ptr<Window> open(const WindowSettings& settings, std::string& error);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // True for an ES 3 context, false for the desktop GL 3.3 core fallback.
    bool gles() const;
    // The GL function loader of this context (for the renderer).
    static GetProcAddress proc_loader();
    // "x11", "wayland", "offscreen", ...
    const char* video_driver() const;
    // GL_VERSION and GL_RENDERER of the context, for the log.
    std::string gl_description() const;

    // Size in pixels of what GL draws into, and of the window in the units mouse events use.
    void drawable_size(int& width, int& height) const;
    void window_size(int& width, int& height) const;

    void swap();

    // The swap waits for the display (vsync took); false where it does not or cannot.
    bool vsync() const;
    // The display's refresh rate in Hz; 0 when it does not say.
    int refresh_rate() const;

    bool fullscreen() const;
    // False (and the window as it was) when the platform refuses.
    bool set_fullscreen(bool on);

    // Keeps the mouse to the window for looking around: relative motion with the cursor hidden, or where
    // the platform has no relative mode, the cursor held in the window and hidden.
    void set_pointer_captured(bool captured);

  private:
    struct Impl;
    explicit Window(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine::platform
