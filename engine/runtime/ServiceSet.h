// The engine services every run of the game needs, and the one place services join the frame loop.
//
// Engine::step_frame runs its phases in a fixed order; within a phase the services run in the order they
// joined, and this set joins them in the frame's order:
//   1. begin_frame  input: the frame's platform events into pointers, the touch kit and the axes; then
//                   the pause menu sets the speakers (both also run while the engine is paused); then the ad
//                   networks' callbacks posted since the last frame, so the game hears them before any
//                   start() or update()
//   2.              (start() of new components)
//   3. fixed_step   physics: the Bullet step and trigger-enter callbacks, after every fixed_update()
//   4.-5.           (update(), then delayed calls and routines)
//   6. frame_step   navigation agents, animation players, camera shake, particles, lightning and
//                   dissolves, the ad networks' clock (answers coming due, the test ad's countdown and close
//                   control), and audio last so it hears the final poses (and the thunder)
//   7. render       windowed runs: the renderer draws, then the presenter puts the frame on screen
//   8.              (end of frame: destroys, then a pending scene load)
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Engine.h"

namespace engine {

class UiInput;
class PhysicsWorld;
class AnimationService;
class EffectsService;
class AudioService;
class ParticleService;
class PauseMenu;
class RenderEffectsService;
namespace nav {
class NavWorld;
}
namespace ads {
class AdSimulation;
}
namespace render {
class GlRenderer;
}

class ServiceSet {
  public:
    // `nav_cache_dir`: where baked navigation meshes are kept between runs (empty: none kept).
    // `data_dir`: the folder whose assets/anim and assets/sounds hold the clips and sound recipes (empty:
    // the game's own, MORVANE_DATA_DIR).
    explicit ServiceSet(Engine& engine, const std::string& nav_cache_dir = {},
                        const std::string& data_dir = {});
    // Destroys every object first (components let go of their services as they go), then takes every
    // service it joined out of the frame loop.
    ~ServiceSet();
    ServiceSet(const ServiceSet&) = delete;
    ServiceSet& operator=(const ServiceSet&) = delete;

    // Windowed runs: the renderer, and the service that shows its frame (may be null), join last. Both are
    // the caller's and must outlive this set.
    void attach_renderer(render::GlRenderer& renderer, EngineService* presenter = nullptr);

    UiInput& input() { return *input_; }
    PhysicsWorld& physics() { return *physics_; }
    nav::NavWorld& navigation() { return *nav_; }
    AnimationService& animation() { return *animation_; }
    EffectsService& effects() { return *effects_; }
    AudioService& audio() { return *audio_; }
    ParticleService& particles() { return *particles_; }
    // The simulated ad and consent networks (desktop runs and tests have no others).
    ads::AdSimulation& ads() { return *ads_; }

    // Internet reachability for the whole run: the platform's setting, which the game checks, and the
    // simulated networks', which decide whether a request gets through. Kept in step here.
    void set_online(bool online);
    PauseMenu& pause_menu() { return *pause_menu_; }
    RenderEffectsService& render_effects() { return *render_effects_; }

  private:
    void join(EngineService& service);

    Engine& engine_;
    std::unique_ptr<UiInput> input_;
    std::unique_ptr<PauseMenu> pause_menu_;
    std::unique_ptr<PhysicsWorld> physics_;
    std::unique_ptr<nav::NavWorld> nav_;
    std::unique_ptr<AnimationService> animation_;
    std::unique_ptr<EffectsService> effects_;
    std::unique_ptr<ParticleService> particles_;
    std::unique_ptr<RenderEffectsService> render_effects_;
    std::unique_ptr<ads::AdSimulation> ads_;
    std::unique_ptr<AudioService> audio_;
    std::vector<EngineService*> joined_;  // in joining order
};

}  // namespace engine
