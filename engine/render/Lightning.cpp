// Strikes, flickers and thunder. Between flashes the light and sky are left alone, so whatever else sets
// them (a clip, a cutscene) keeps its say; each strike takes their values then as its resting ones.
#include "engine/render/Lightning.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/RenderEffectsService.h"

namespace engine {
namespace {

// The flickers of one strike: when each starts (share of the flash), how bright, how fast it dies away.
constexpr float k_flicker_at[3] = {0, 0.2f, 0.45f};
// Peaks apply before the fade over the whole flash: in a 0.7 s flash the second flicker starts at
// 0.14 s and shows 0.5 × 0.8 = 0.4.
constexpr float k_flicker_peak[3] = {1, 0.5f, 0.8f};
constexpr float k_flicker_decay = 0.12f;  // share of the flash over which a flicker falls to 1/e

}  // namespace

void Lightning::reflect(TypeBuilder<Lightning>& t) {
    t.field("light", &Lightning::light)
        .field("sky", &Lightning::sky)
        .field("thunder", &Lightning::thunder)
        .field("interval_min", &Lightning::interval_min)
        .field("interval_max", &Lightning::interval_max)
        .field("flash_intensity", &Lightning::flash_intensity)
        .field("flash_seconds", &Lightning::flash_seconds)
        .field("sky_flash", &Lightning::sky_flash)
        .field("thunder_delay_min", &Lightning::thunder_delay_min)
        .field("thunder_delay_max", &Lightning::thunder_delay_max)
        .field("seed", &Lightning::seed)
        .method("Strike", &Lightning::strike);
}

float Lightning::envelope(float t, float length) {
    // Also keeps a zero length out of the divisions below.
    if (length <= 0 || t < 0 || t >= length) return 0;
    float level = 0;
    for (int i = 0; i < 3; ++i) {
        const float since = t - k_flicker_at[i] * length;
        if (since >= 0)
            level = std::max(level, k_flicker_peak[i] * std::exp(-since / (k_flicker_decay * length)));
    }
    return level * (1 - t / length);  // every flicker ends with the flash
}

float Lightning::random01() {
    // A xorshift generator: a state of 0 would stay 0 for good, so on_enable() replaces it with 1.
    rng_ ^= rng_ << 13;
    rng_ ^= rng_ >> 17;
    rng_ ^= rng_ << 5;
    // The top 24 bits fit a float exactly, so the result stays below 1.
    return static_cast<float>(rng_ >> 8) / static_cast<float>(1u << 24);
}

float Lightning::random_between(float a, float b) {
    if (b < a) std::swap(a, b);
    return a + (b - a) * random01();
}

Light* Lightning::target() {
    // A light found here is kept in `light`, so the lookup is not repeated.
    if (!light) light = object().get_component<Light>();
    if (!light && warned_.first())
        log::warning(
            "Lightning on \"%s\": no light to flash (its own object has none); only the sky and thunder",
            object().name().c_str());
    return light.get();
}

void Lightning::on_enable() {
    // The same seed replays the same intervals and delays, as long as strike() is not called from
    // outside, which draws extra numbers.
    rng_ = 0x9e3779b9u ^ (static_cast<uint32_t>(seed) * 2654435761u);
    if (rng_ == 0) rng_ = 1;
    until_strike_ = random_between(interval_min, interval_max);
    since_strike_ = -1;
    until_thunder_ = -1;
    flash_ = 0;
    if (auto* service = RenderEffectsService::find("Lightning")) service->add(*this);
}

void Lightning::on_disable() {
    // Switched off in mid-flash, the light and sky would otherwise stay brightened.
    if (since_strike_ >= 0) apply(0);
    since_strike_ = -1;
    until_thunder_ = -1;
    flash_ = 0;
    if (auto* service = Engine::current()->find_service<RenderEffectsService>()) service->remove(*this);
}

void Lightning::strike() {
    // Resting values are read only between flashes; a strike during a flash would take the
    // brightened light as its rest and leave it too bright.
    if (since_strike_ < 0) {
        if (Light* l = target()) rest_intensity_ = l->intensity;
        if (Camera* c = sky.get()) rest_sky_ = c->clear_color;
    }
    since_strike_ = 0;
    until_strike_ = random_between(interval_min, interval_max);
    // A new strike replaces thunder still pending from the last one.
    if (thunder) until_thunder_ = random_between(thunder_delay_min, thunder_delay_max);
    // Shows the peak at once instead of waiting for the next step.
    apply(envelope(0, flash_seconds));
}

void Lightning::apply(float level) {
    flash_ = level;
    // Computed from the resting value, not added to the current one, so repeated calls do not pile
    // up and level 0 restores it.
    if (Light* l = target()) l->intensity = rest_intensity_ + flash_intensity * level;
    if (Camera* c = sky.get())
        c->clear_color = {clamp01(rest_sky_.r + sky_flash.r * level),
                          clamp01(rest_sky_.g + sky_flash.g * level),
                          clamp01(rest_sky_.b + sky_flash.b * level), rest_sky_.a};
}

void Lightning::step(float dt) {
    // Thunder and flash advance before a new strike can start below, so a fresh strike loses no
    // time to the frame it begins in.
    if (until_thunder_ >= 0) {
        until_thunder_ -= dt;
        if (until_thunder_ < 0) {
            if (SceneObject* t = thunder.get()) {
                // Off first, so that an object already active is enabled afresh.
                t->set_active(false);
                t->set_active(true);
            }
        }
    }
    if (since_strike_ >= 0) {
        since_strike_ += dt;
        if (since_strike_ >= flash_seconds) {
            since_strike_ = -1;
            apply(0);
        } else {
            apply(envelope(since_strike_, flash_seconds));
        }
    }
    until_strike_ -= dt;
    // At most one strike a step, however long `dt` is.
    if (until_strike_ <= 0) strike();
}

}  // namespace engine
