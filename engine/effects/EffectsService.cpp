// The list of enabled shakes and their step once a frame.
#include "engine/effects/EffectsService.h"

#include "engine/effects/CameraShake.h"

namespace engine {

EffectsService::EffectsService() = default;

EffectsService::~EffectsService() = default;

size_t EffectsService::shake_count() const {
    return shakes_.size();
}

void EffectsService::add(CameraShake& shake) {
    shakes_.add(shake);
}

void EffectsService::remove(CameraShake& shake) {
    shakes_.remove(shake);
}

void EffectsService::frame_step(float dt) {
    if (Engine* e = Engine::current()) shakes_.adopt_running(e->objects());
    shakes_.for_each([dt](CameraShake& s) { s.step(dt); });
}

}  // namespace engine
