// Draws the current scene with OpenGL ES 3 (or desktop GL 3.3 core): every enabled Camera by depth, then
// every Canvas on top. The window (engine/platform) owns the GL context and swaps; this only draws into it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Engine.h"

namespace engine::render {

struct FrameStats {
    int draw_calls = 0;
    int triangles = 0;
};

class GlRenderer : public EngineService {
  public:
    using GetProcAddress = void* (*)(const char* name);

    // Draws `engine`'s scene once init() succeeded, it is among the engine's services (the service set
    // adds it) and the engine renders.
    explicit GlRenderer(Engine& engine);
    // Frees its GL objects: the context it was initialised in must still be current.
    ~GlRenderer() override;
    GlRenderer(const GlRenderer&) = delete;
    GlRenderer& operator=(const GlRenderer&) = delete;

    // Where the baked font atlas is kept between runs (before init(); empty, the default: baked each time).
    void set_font_cache(std::string folder);
    // Loads the GL functions and makes shaders, meshes, the font atlas. The caller's context must be
    // current. `gles`: an ES 3.0 context (else desktop GL 3.3 core). False with `error` set on failure.
    bool init(GetProcAddress get_proc, bool gles, std::string& error);
    // The drawable size in pixels (also what UI layout uses).
    void resize(int width, int height);
    // Draws one frame into the current context (called by the engine's frame loop when rendering).
    void render() override;
    // Counts of the last drawn frame.
    FrameStats last_frame() const;
    // Reads the last drawn frame back as tightly packed RGBA, top row first. Call it after render() and
    // before the window swaps (the back buffer is what it reads). False before init().
    bool read_pixels(std::vector<unsigned char>& rgba, int& width, int& height) const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine::render
