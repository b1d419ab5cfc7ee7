// The particle presets, emission and motion. Particles are removed by swapping with the last one, so the
// pool never moves or grows while a system runs.
#include "engine/render/ParticleSystem.h"

#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/render/ParticleService.h"

namespace engine {
namespace {

// Simulates small particle effects on the CPU. play() merges a preset with the component's
// overrides, sizes the pool and starts emission; step() then ages and moves the live particles
// before emitting new ones, and appearance() derives colour and size from a particle's age without
// changing it. The merged settings and the pool are shared by all of these, so play() has to run
// before anything is emitted. Stopping ends emission only, while disabling also empties the pool.
float smooth01(float x) {
    x = clamp01(x);
    return x * x * (3 - 2 * x);
}

}  // namespace

void ParticleSystem::reflect(TypeBuilder<ParticleSystem>& t) {
    t.field("kind", &ParticleSystem::kind)
        .field("rate", &ParticleSystem::rate)
        .field("lifetime", &ParticleSystem::lifetime)
        .field("size", &ParticleSystem::size)
        .field("color", &ParticleSystem::color)
        .field("play_on_enable", &ParticleSystem::play_on_enable)
        .method("Play", &ParticleSystem::play)
        .method("Stop", &ParticleSystem::stop);
}

bool ParticleSystem::preset(const std::string& kind, Settings& s) {
    // Starts from the defaults, so nothing carries over from an earlier kind, and an unknown name
    // leaves plain defaults behind.
    s = Settings{};
    if (kind == "muzzle_flash") {
        s.shape = Shape::burst;
        s.rate = 400;
        s.lifetime = 0.07f;
        s.size = 0.18f;
        s.color = {1, 0.78f, 0.4f, 1};
        s.speed = 5;
        s.spread = 0.35f;
        s.duration = 0.05f;
        s.stretch = 0.03f;
    } else if (kind == "rain") {
        s.shape = Shape::rain;
        s.rate = 1200;
        s.lifetime = 1.3f;
        s.size = 0.035f;
        s.color = {0.7f, 0.75f, 0.85f, 0.4f};
        s.speed = 14;
        s.area = {18, 2, 18};
        s.stretch = 0.045f;
        s.additive = false;
    } else if (kind == "fire") {
        s.shape = Shape::flame;
        s.rate = 45;
        s.lifetime = 0.8f;
        s.size = 0.4f;
        s.color = {1, 0.5f, 0.15f, 1};
        s.speed = 1.4f;
        s.spread = 0.25f;
        s.gravity = -0.6f;  // hot air rises faster as it goes
    } else {
        return false;
    }
    return true;
}

void ParticleSystem::resolve() {
    if (!preset(kind, settings_)) {
        if (unknown_kind_.first())
            log::warning("ParticleSystem on \"%s\": unknown kind \"%s\"", object().name().c_str(),
                         kind.c_str());
        settings_.rate = 0;
    }
    // Zero or less in a field, or an all-zero colour, means the preset's value stands.
    if (rate > 0) settings_.rate = rate;
    if (lifetime > 0) settings_.lifetime = lifetime;
    if (size > 0) settings_.size = size;
    if (!(color == Color{0, 0, 0, 0})) settings_.color = color;
    // Alive at once: at most what a lifetime of emission makes (less for a burst shorter than that),
    // with room for the spread of lifetimes.
    const float emitting = settings_.duration > 0 ? std::min(settings_.duration, settings_.lifetime * 1.2f)
                                                  : settings_.lifetime * 1.2f;
    // Fire, for example: 45 × 0.96 × 1.1 = 47.52, rounded up to 48, plus 4 gives 52.
    const float wanted = std::ceil(settings_.rate * emitting * 1.1f) + 4;
    // Limited while still a float, since a huge rate could overflow the int.
    capacity_ = static_cast<int>(std::min(wanted, static_cast<float>(k_max_particles)));
    if (settings_.rate <= 0) capacity_ = 0;
    // Reserved up front so that emission up to the capacity never reallocates; play() holds a
    // reference into the pool while filling it.
    pool_.reserve(static_cast<size_t>(capacity_));
    if (pool_.size() > static_cast<size_t>(capacity_)) pool_.resize(static_cast<size_t>(capacity_));
}

void ParticleSystem::play() {
    // Seeded once from the handle, so systems differ from each other and a replay continues the
    // sequence instead of repeating it.
    if (rng_ == 0) rng_ = 0x9e3779b9u ^ (handle().index * 2654435761u) ^ 1u;
    resolve();
    emitting_ = capacity_ > 0;
    emitted_for_ = 0;
    owed_ = 0;
    // Rain already falls when it starts: fill the air with drops of every age.
    if (settings_.shape == Shape::rain && emitting_) {
        // Rate times lifetime is the steady count, 1200 × 1.3 = 1560 drops for the preset, if the
        // capacity allows it. Drops left from an earlier play count towards it.
        const int n = std::min(capacity_, static_cast<int>(settings_.rate * settings_.lifetime));
        while (static_cast<int>(pool_.size()) < n) {
            emit_one();
            Particle& p = pool_.back();
            p.age = random01() * p.lifetime;
            // Moves the drop to where its fall would have brought it at that age.
            p.position += p.velocity * p.age;
        }
    }
}

void ParticleSystem::stop() {
    // Particles already in the air live out their time in step().
    emitting_ = false;
}

float ParticleSystem::random01() {
    rng_ ^= rng_ << 13;
    rng_ ^= rng_ >> 17;
    rng_ ^= rng_ << 5;
    return static_cast<float>(rng_ >> 8) / static_cast<float>(1u << 24);
}

void ParticleSystem::emit_one() {
    const Transform& t = transform();
    const Vec3 origin = t.position();
    const Settings& s = settings_;
    Particle p;
    // Lifetimes run from 0.8 to 1.2 of the setting; the 1.2 in resolve() relies on this upper end.
    p.lifetime = s.lifetime * (0.8f + 0.4f * random01());
    p.size = s.size * (0.8f + 0.4f * random01());
    if (s.shape == Shape::rain) {
        // The area holds half extents: 18 gives a box 36 wide, centred on the object.
        p.position = origin + Vec3{(random01() * 2 - 1) * s.area.x, (random01() * 2 - 1) * s.area.y,
                                   (random01() * 2 - 1) * s.area.z};
        p.velocity = {0.6f, -s.speed * (0.9f + 0.2f * random01()), 0.25f};
    } else if (s.shape == Shape::flame) {
        // The square root spreads points evenly over the disc; a plain random radius would crowd
        // them at the centre.
        const float a = random01() * 2 * k_pi, r = std::sqrt(random01()) * s.spread;
        p.position = origin + Vec3{std::cos(a) * r, 0, std::sin(a) * r};
        p.velocity = {(random01() - 0.5f) * 0.6f, s.speed * (0.7f + 0.5f * random01()),
                      (random01() - 0.5f) * 0.6f};
    } else {
        // Within a cone about the forward axis, at half to full speed.
        const float a = random01() * 2 * k_pi, r = std::sqrt(random01()) * std::tan(s.spread);
        const Vec3 dir =
            (t.forward() + t.right() * (std::cos(a) * r) + t.up() * (std::sin(a) * r)).normalized();
        p.position = origin;
        p.velocity = dir * (s.speed * (0.5f + 0.5f * random01()));
    }
    pool_.push_back(p);
}

void ParticleSystem::step(float dt) {
    if (dt <= 0) return;
    // Flames lose sideways speed as they rise. The floor at 0 keeps a long step from reversing it:
    // 1 - 1.5 × 1 s would be -0.5.
    const float damping = settings_.shape == Shape::flame ? std::max(0.0f, 1 - 1.5f * dt) : 1.0f;
    for (size_t i = 0; i < pool_.size();) {
        Particle& p = pool_[i];
        p.age += dt;
        if (p.age >= p.lifetime) {
            // `i` stays put, because the particle moved into this slot has not been stepped yet.
            p = pool_.back();
            pool_.pop_back();
            continue;
        }
        p.velocity.x *= damping;
        p.velocity.z *= damping;
        p.velocity.y -= settings_.gravity * dt;
        p.position += p.velocity * dt;
        ++i;
    }
    if (!emitting_) return;
    float emit_dt = dt;
    // Only the part of the frame inside the burst emits: a 0.1 s frame on a 0.05 s muzzle flash
    // still owes about 20 particles, not 40.
    if (settings_.duration > 0) emit_dt = std::min(dt, settings_.duration - emitted_for_);
    emitted_for_ += dt;
    // Fractions carry over between frames: 45 a second at 60 frames owes 0.75 each time.
    owed_ += settings_.rate * std::max(emit_dt, 0.0f);
    while (owed_ >= 1) {
        // Paid off even when the pool is full, so no backlog bursts out once room appears.
        owed_ -= 1;
        if (static_cast<int>(pool_.size()) < capacity_) emit_one();
    }
    // A duration of 0 emits until stop() or disabling.
    if (settings_.duration > 0 && emitted_for_ >= settings_.duration) emitting_ = false;
}

void ParticleSystem::appearance(const Particle& p, Color& c, float& out_size) const {
    const float t = clamp01(p.age / p.lifetime);
    c = settings_.color;
    out_size = p.size;
    if (settings_.shape == Shape::flame) {
        // Shrinks to 40% while green and blue fade, turning the flame red; it fades in over the
        // first 15% of its life.
        out_size *= 1 - 0.6f * t;
        c.g *= 1 - 0.7f * t;
        c.b *= 1 - t;
        c.a *= smooth01(t / 0.15f) * (1 - t);
    } else if (settings_.shape == Shape::rain) {
        // Fades over the first and last tenth of its life, so drops do not pop in or out.
        c.a *= smooth01(t / 0.1f) * smooth01((1 - t) / 0.1f);
    } else {
        // Grows to twice its size while fading out.
        out_size *= 1 + t;
        c.a *= 1 - t;
    }
}

void ParticleSystem::on_enable() {
    if (auto* service = Engine::current()->find_service<ParticleService>()) {
        service->add(*this);
    } else {
        static WarnOnce no_service;
        if (no_service.first())
            log::warning("ParticleSystem: no ParticleService is running; particles will not move");
    }
    if (play_on_enable) play();
}

void ParticleSystem::on_disable() {
    if (auto* service = Engine::current()->find_service<ParticleService>()) service->remove(*this);
    emitting_ = false;
    // Enabling again starts from an empty pool.
    pool_.clear();
}

}  // namespace engine
