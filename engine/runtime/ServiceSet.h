// The engine services every run of the game needs, made and added to an Engine in their frame order:
// pointer input first (it reads the frame's events), then physics (fixed steps), navigation, animation,
// camera effects, particles, and audio last so it hears the final poses.
#pragma once

#include <memory>

#include "engine/core/Engine.h"

namespace engine {

class UiInput;
class PhysicsWorld;
class AnimationService;
class EffectsService;
class AudioService;
class ParticleService;
namespace nav {
class NavWorld;
}

class ServiceSet {
  public:
    // `nav_cache_dir`: where baked navigation meshes are kept between runs (empty: none kept).
    explicit ServiceSet(Engine& engine, const std::string& nav_cache_dir = {});
    ~ServiceSet();
    ServiceSet(const ServiceSet&) = delete;
    ServiceSet& operator=(const ServiceSet&) = delete;

    UiInput& input() { return *input_; }
    PhysicsWorld& physics() { return *physics_; }
    nav::NavWorld& navigation() { return *nav_; }
    AnimationService& animation() { return *animation_; }
    EffectsService& effects() { return *effects_; }
    AudioService& audio() { return *audio_; }
    ParticleService& particles() { return *particles_; }

  private:
    Engine& engine_;
    std::unique_ptr<UiInput> input_;
    std::unique_ptr<PhysicsWorld> physics_;
    std::unique_ptr<nav::NavWorld> nav_;
    std::unique_ptr<AnimationService> animation_;
    std::unique_ptr<EffectsService> effects_;
    std::unique_ptr<ParticleService> particles_;
    std::unique_ptr<AudioService> audio_;
};

}  // namespace engine
