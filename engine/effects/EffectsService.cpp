// The list of enabled shakes and their step once a frame.
#include "engine/effects/EffectsService.h"

#include <algorithm>

#include "engine/effects/CameraShake.h"

namespace engine {

EffectsService::EffectsService() {
    shakes_.reserve(16);
}

EffectsService::~EffectsService() {
    for (CameraShake* s : shakes_)
        if (s) s->registered_ = false;
}

size_t EffectsService::shake_count() const {
    return static_cast<size_t>(std::count_if(shakes_.begin(), shakes_.end(), [](auto* s) { return s; }));
}

void EffectsService::add(CameraShake& shake) {
    if (shake.registered_) return;
    shake.registered_ = true;
    shakes_.push_back(&shake);
}

void EffectsService::remove(CameraShake& shake) {
    if (!shake.registered_) return;
    shake.registered_ = false;
    auto it = std::find(shakes_.begin(), shakes_.end(), &shake);
    if (it == shakes_.end()) return;
    if (stepping_) {
        *it = nullptr;
        holes_ = true;
    } else {
        shakes_.erase(it);
    }
}

// Shakes enabled before this service was added registered nowhere: pick them up once.
void EffectsService::adopt_running_shakes() {
    adopted_ = true;
    Engine* e = Engine::current();
    if (!e) return;
    std::vector<CameraShake*> found;
    e->find_objects_of_type<CameraShake>(found);
    for (CameraShake* s : found)
        if (s->is_active_and_enabled()) add(*s);
}

void EffectsService::frame_step(float dt) {
    if (!adopted_) adopt_running_shakes();
    stepping_ = true;
    const size_t n = shakes_.size();
    for (size_t i = 0; i < n; ++i)
        if (CameraShake* s = shakes_[i]) s->step(dt);
    stepping_ = false;
    if (holes_) {
        shakes_.erase(std::remove(shakes_.begin(), shakes_.end(), nullptr), shakes_.end());
        holes_ = false;
    }
}

}  // namespace engine
