#include "engine/runtime/ServiceSet.h"

#include "engine/anim/AnimationService.h"
#include "engine/audio/AudioService.h"
#include "engine/effects/EffectsService.h"
#include "engine/nav/NavWorld.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/ParticleService.h"
#include "engine/ui/UiInput.h"

namespace engine {

ServiceSet::ServiceSet(Engine& engine, const std::string& nav_cache_dir) : engine_(engine) {
    input_ = std::make_unique<UiInput>();
    engine.add_service(input_.get());
    physics_ = std::make_unique<PhysicsWorld>(engine);              // joins by itself
    nav_ = std::make_unique<nav::NavWorld>(engine, nav_cache_dir);  // joins by itself
    animation_ = std::make_unique<AnimationService>();
    engine.add_service(animation_.get());
    effects_ = std::make_unique<EffectsService>();
    engine.add_service(effects_.get());
    particles_ = std::make_unique<ParticleService>();
    engine.add_service(particles_.get());
    audio_ = std::make_unique<AudioService>();
    engine.add_service(audio_.get());
}

ServiceSet::~ServiceSet() {
    // Components let go of their services as they are destroyed, so the objects go first.
    engine_.destroy_all_objects();
    engine_.remove_service(audio_.get());
    engine_.remove_service(particles_.get());
    engine_.remove_service(effects_.get());
    engine_.remove_service(animation_.get());
    nav_.reset();
    physics_.reset();
    engine_.remove_service(input_.get());
}

}  // namespace engine
