// Makes the engine services and joins them to the frame loop in the order written in ServiceSet.h.
#include "engine/runtime/ServiceSet.h"

#include "engine/ads/AdSimulation.h"
#include "engine/anim/AnimationService.h"
#include "engine/audio/AudioService.h"
#include "engine/effects/EffectsService.h"
#include "engine/nav/NavWorld.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/platform/PlatformSettings.h"
#include "engine/render/GlRenderer.h"
#include "engine/render/ParticleService.h"
#include "engine/render/RenderEffectsService.h"
#include "engine/runtime/PauseMenu.h"
#include "engine/ui/UiInput.h"

namespace engine {

ServiceSet::ServiceSet(Engine& engine, const std::string& nav_cache_dir, const std::string& data_dir)
    : engine_(engine),
      input_(std::make_unique<UiInput>()),
      pause_menu_(std::make_unique<PauseMenu>(engine)),
      physics_(std::make_unique<PhysicsWorld>(engine)),
      nav_(std::make_unique<nav::NavWorld>(engine, nav_cache_dir)),
      animation_(data_dir.empty() ? std::make_unique<AnimationService>()
                                  : std::make_unique<AnimationService>(data_dir + "/assets/anim")),
      effects_(std::make_unique<EffectsService>()),
      particles_(std::make_unique<ParticleService>()),
      render_effects_(std::make_unique<RenderEffectsService>()),
      ads_(std::make_unique<ads::AdSimulation>(engine)),
      audio_(data_dir.empty() ? std::make_unique<AudioService>()
                              : std::make_unique<AudioService>(data_dir + "/assets/sounds")) {
    joined_.reserve(10);
    // The order of these calls is the order within each phase. Input comes before the pause menu,
    // and audio comes last so that it hears the poses the others have set.
    join(*input_);
    join(*pause_menu_);
    join(*physics_);
    join(*nav_);
    join(*animation_);
    join(*effects_);
    join(*particles_);
    join(*render_effects_);
    join(*ads_);
    join(*audio_);
    // A run starts online, whatever an earlier run in this process left behind.
    set_online(true);
}

ServiceSet::~ServiceSet() {
    // Objects go while their services still exist and are joined. The services themselves are
    // freed after this body, when the engine no longer lists them. The engine must outlive the
    // set, since the pause menu's destructor may still use it.
    engine_.destroy_all_objects();
    for (auto it = joined_.rbegin(); it != joined_.rend(); ++it)
        engine_.remove_service(*it);
}

// Call after construction, so that both join behind the set's own services; the presenter follows
// the renderer because it shows what was just drawn.
void ServiceSet::attach_renderer(render::GlRenderer& renderer, EngineService* presenter) {
    join(renderer);
    if (presenter) join(*presenter);
}

// Needs ads_ to exist, so the constructor calls it last.
void ServiceSet::set_online(bool online) {
    platform::set_internet_reachable(online);
    ads_->settings().online = online;
}

// The engine gets a plain pointer, and joined_ keeps the same one for the destructor to remove.
// Ownership does not change, so a renderer stays the caller's.
void ServiceSet::join(EngineService& service) {
    engine_.add_service(&service);
    joined_.push_back(&service);
}

}  // namespace engine
