// The list of enabled particle systems and their step once a frame.
#include "engine/render/ParticleService.h"

#include "engine/render/ParticleSystem.h"

namespace engine {

ParticleService::ParticleService() = default;

ParticleService::~ParticleService() = default;

size_t ParticleService::system_count() const {
    return systems_.size();
}

void ParticleService::add(ParticleSystem& system) {
    systems_.add(system);
}

void ParticleService::remove(ParticleSystem& system) {
    systems_.remove(system);
}

void ParticleService::frame_step(float dt) {
    if (Engine* e = Engine::current()) systems_.adopt_running(e->objects());
    systems_.for_each([dt](ParticleSystem& s) { s.step(dt); });
}

}  // namespace engine
