// What the rendering tests share: a hidden window with a GL context on SDL's offscreen driver (an EGL
// pbuffer: no display needed), an engine with a renderer drawing into it, and image measures.
#pragma once

#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/render/GlRenderer.h"
#include "engine/render/ParticleService.h"
#include "engine/render/PngWriter.h"
#include "engine/render/RenderTypes.h"
#include "engine/runtime/EngineTypes.h"

namespace engine::test {

class GlContext {
  public:
    // Null with `why` set when this machine can make no GL context at all.
    static std::unique_ptr<GlContext> open(int width, int height, std::string& why) {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            why = std::string("SDL video: ") + SDL_GetError();
            return nullptr;
        }
        auto c = std::unique_ptr<GlContext>(new GlContext);
        // ES 3.0 first, desktop GL 3.3 core when ES cannot be had.
        for (bool es : {true, false}) {
            SDL_GL_ResetAttributes();
            SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK,
                                es ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
            SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
            SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, es ? 0 : 3);
            SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
            c->window_ =
                SDL_CreateWindow("render test", 0, 0, width, height, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
            if (!c->window_) continue;
            c->context_ = SDL_GL_CreateContext(c->window_);
            if (c->context_) {
                c->gles_ = es;
                break;
            }
            SDL_DestroyWindow(c->window_);
            c->window_ = nullptr;
        }
        if (!c->context_) {
            why = std::string("no GL context: ") + SDL_GetError();
            return nullptr;
        }
        SDL_GL_GetDrawableSize(c->window_, &c->width_, &c->height_);
        return c;
    }
    ~GlContext() {
        if (context_) SDL_GL_DeleteContext(context_);
        if (window_) SDL_DestroyWindow(window_);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    bool gles() const { return gles_; }
    int width() const { return width_; }
    int height() const { return height_; }
    static void* proc(const char* name) { return SDL_GL_GetProcAddress(name); }

  private:
    GlContext() = default;
    SDL_Window* window_ = nullptr;
    SDL_GLContext context_ = nullptr;
    bool gles_ = false;
    int width_ = 0, height_ = 0;
};

struct Pixel {
    int r = 0, g = 0, b = 0;
    int luma() const { return (r * 30 + g * 59 + b * 11) / 100; }
};

// A read-back frame with the measures the tests use.
struct Frame {
    std::vector<unsigned char> rgba;
    int width = 0, height = 0;

    Pixel at(int x, int y) const {
        const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4;
        return {rgba[i], rgba[i + 1], rgba[i + 2]};
    }
    // Mean brightness (0..255) of the pixels in [x0, x1) x [y0, y1).
    double mean_luma(int x0, int y0, int x1, int y1) const {
        double sum = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                sum += at(x, y).luma();
        return sum / std::max(1, (x1 - x0) * (y1 - y0));
    }
    double luma_variance() const {
        const double mean = mean_luma(0, 0, width, height);
        double sum = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const double d = at(x, y).luma() - mean;
                sum += d * d;
            }
        return sum / (width * height);
    }
    // Pixels in the box that differ from `background` by more than `tolerance` in some channel.
    int count_unlike(int x0, int y0, int x1, int y1, Pixel background, int tolerance) const {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const Pixel p = at(x, y);
                if (std::abs(p.r - background.r) > tolerance || std::abs(p.g - background.g) > tolerance ||
                    std::abs(p.b - background.b) > tolerance)
                    ++n;
            }
        return n;
    }
    void save(const std::string& path) const {
        std::string error;
        if (!render::write_png(path, rgba, width, height, error)) ADD_FAILURE() << error;
    }
};

inline bool near_colour(Pixel p, int r, int g, int b, int tolerance = 6) {
    return std::abs(p.r - r) <= tolerance && std::abs(p.g - g) <= tolerance && std::abs(p.b - b) <= tolerance;
}

// An engine drawing through a GlRenderer into an offscreen context; skips the test when no context can be
// made. Subclasses build their scene, then step frames and read them back.
class RenderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        register_engine_types();
        register_render_types();
        was_quiet_ = log::set_quiet(true);
        std::string why;
        context_ = GlContext::open(width_, height_, why);
        if (!context_) GTEST_SKIP() << "no GL context can be made on this machine (" << why << ")";
        engine_ = std::make_unique<Engine>();
        add_services();
        if (!engine_->find_service<ParticleService>()) {
            particles_ = std::make_unique<ParticleService>();
            engine_->add_service(particles_.get());
        }
        renderer_ = std::make_unique<render::GlRenderer>(*engine_);
        std::string error;
        ASSERT_TRUE(renderer_->init(&GlContext::proc, context_->gles(), error)) << error;
        engine_->add_service(renderer_.get());
        renderer_->resize(context_->width(), context_->height());
        engine_->set_rendering(true);
    }
    void TearDown() override {
        if (engine_) engine_->destroy_all_objects();
        if (engine_ && renderer_) engine_->remove_service(renderer_.get());
        renderer_.reset();
        if (engine_ && particles_) engine_->remove_service(particles_.get());
        particles_.reset();
        remove_services();
        engine_.reset();
        context_.reset();
        log::set_quiet(was_quiet_);
    }
    // Services a test needs besides particles and the renderer (added before the renderer).
    virtual void add_services() {}
    virtual void remove_services() {}

    Frame draw(int frames = 1) {
        for (int i = 0; i < frames; ++i)
            engine_->step_frame(1.0f / 60.0f);
        Frame f;
        EXPECT_TRUE(renderer_->read_pixels(f.rgba, f.width, f.height));
        return f;
    }

    int width_ = 320, height_ = 180;
    std::unique_ptr<GlContext> context_;
    std::unique_ptr<Engine> engine_;
    std::unique_ptr<ParticleService> particles_;
    std::unique_ptr<render::GlRenderer> renderer_;

  private:
    bool was_quiet_ = false;
};

}  // namespace engine::test
