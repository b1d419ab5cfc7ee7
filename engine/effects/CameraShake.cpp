// The shake's wobble: per axis a sum of three sines at unrelated rates with seeded phases, eased in over
// a short ramp so that starting a shake never jumps.
#include "engine/effects/CameraShake.h"

#include <cmath>
#include <cstdint>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/WarnOnce.h"
#include "engine/effects/EffectsService.h"

namespace engine {
namespace {

constexpr float k_ramp_seconds = 0.15f;
// Rates relative to `frequency`: irrational ratios, so the sum never settles into a visible repeat.
constexpr float k_wave_ratio[3] = {1.0f, 0.5773503f, 1.4142136f};
constexpr float k_wave_weight[3] = {0.5f, 0.3f, 0.2f};  // add up to 1: each axis stays within its amplitude

float hash01(uint64_t x) {
    x += 0x9e3779b97f4a7c15ull;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
    x ^= x >> 31;
    return static_cast<float>(x >> 40) / static_cast<float>(1ull << 24);
}

}  // namespace

void CameraShake::reflect(TypeBuilder<CameraShake>& t) {
    t.field("amplitude_position", &CameraShake::amplitude_position)
        .field("amplitude_rotation", &CameraShake::amplitude_rotation)
        .field("frequency", &CameraShake::frequency)
        .field("seed", &CameraShake::seed);
}

void CameraShake::on_enable() {
    const uint64_t s = static_cast<uint64_t>(static_cast<uint32_t>(seed)) << 8;
    for (int i = 0; i < k_channels * k_waves; ++i) {
        const int wave = i % k_waves;
        // Each axis gets its own rates (within 15% of the wave's) and phases, so the axes move independently.
        ratios_[static_cast<size_t>(i)] =
            k_wave_ratio[wave] * (0.85f + 0.3f * hash01(s * 131 + 2 * static_cast<uint64_t>(i)));
        phases_[static_cast<size_t>(i)] = hash01(s * 131 + 2 * static_cast<uint64_t>(i) + 1);
    }
    Transform& t = transform();
    base_position_ = applied_position_ = t.local_position();
    base_rotation_ = applied_rotation_ = t.local_rotation();
    elapsed_ = 0;
    cycles_ = 0;
    if (auto* service = Engine::current()->find_service<EffectsService>()) {
        service->add(*this);
    } else {
        static WarnOnce no_service;
        if (no_service.first())
            log::warning("CameraShake: no EffectsService is running; shakes will not move");
    }
}

void CameraShake::on_disable() {
    if (auto* service = Engine::current()->find_service<EffectsService>()) service->remove(*this);
    // Whatever other code set since the last step is its own pose: only the shake's own offset goes.
    Transform& t = transform();
    if (t.local_position() == applied_position_) t.set_local_position(base_position_);
    if (t.local_rotation() == applied_rotation_) t.set_local_rotation(base_rotation_);
}

float CameraShake::wobble(int channel) const {
    float sum = 0;
    for (int w = 0; w < k_waves; ++w) {
        const size_t i = static_cast<size_t>(channel * k_waves + w);
        const double turns = cycles_ * ratios_[i] + phases_[i];
        sum += k_wave_weight[w] *
               static_cast<float>(std::sin(2 * 3.14159265358979323846 * (turns - std::floor(turns))));
    }
    return sum;
}

void CameraShake::step(float dt) {
    Transform& t = transform();
    // Something else moved the object since the last step (a follow camera, a cut): that is the new base.
    if (t.local_position() != applied_position_) base_position_ = t.local_position();
    if (t.local_rotation() != applied_rotation_) base_rotation_ = t.local_rotation();
    elapsed_ += dt;
    cycles_ += static_cast<double>(dt) * frequency;
    const float r = std::min(1.0f, elapsed_ / k_ramp_seconds);
    const float ease = r * r * (3 - 2 * r);
    const Vec3 offset = Vec3{wobble(0), wobble(1), wobble(2)} * (amplitude_position * ease);
    const Vec3 turn = Vec3{wobble(3), wobble(4), wobble(5)} * (amplitude_rotation * ease);
    applied_position_ = base_position_ + base_rotation_ * offset;
    applied_rotation_ = (base_rotation_ * Quat::euler(turn)).normalized();
    t.set_local_position(applied_position_);
    t.set_local_rotation(applied_rotation_);
}

}  // namespace engine
