// The list of enabled particle systems and their step once a frame.
#include "engine/render/ParticleService.h"

#include <algorithm>

#include "engine/render/ParticleSystem.h"

namespace engine {

ParticleService::ParticleService() {
    systems_.reserve(32);
}

ParticleService::~ParticleService() {
    for (ParticleSystem* s : systems_)
        if (s) s->registered_ = false;
}

size_t ParticleService::system_count() const {
    return static_cast<size_t>(std::count_if(systems_.begin(), systems_.end(), [](auto* s) { return s; }));
}

void ParticleService::add(ParticleSystem& system) {
    if (system.registered_) return;
    system.registered_ = true;
    systems_.push_back(&system);
}

void ParticleService::remove(ParticleSystem& system) {
    if (!system.registered_) return;
    system.registered_ = false;
    auto it = std::find(systems_.begin(), systems_.end(), &system);
    if (it == systems_.end()) return;
    if (stepping_) {
        *it = nullptr;
        holes_ = true;
    } else {
        systems_.erase(it);
    }
}

// Systems enabled before this service was added registered nowhere: pick them up once.
void ParticleService::adopt_running_systems() {
    adopted_ = true;
    Engine* e = Engine::current();
    if (!e) return;
    std::vector<ParticleSystem*> found;
    e->find_objects_of_type<ParticleSystem>(found);
    for (ParticleSystem* s : found)
        if (s->is_active_and_enabled()) add(*s);
}

void ParticleService::frame_step(float dt) {
    if (!adopted_) adopt_running_systems();
    stepping_ = true;
    const size_t n = systems_.size();
    for (size_t i = 0; i < n; ++i)
        if (ParticleSystem* s = systems_[i]) s->step(dt);
    stepping_ = false;
    if (holes_) {
        systems_.erase(std::remove(systems_.begin(), systems_.end(), nullptr), systems_.end());
        holes_ = false;
    }
}

}  // namespace engine
