// Lightning over a scene: at seeded random intervals a strike flashes a light in a few quick flickers that
// die away, brightens a camera's sky with it, and a moment later sounds the thunder. The
// RenderEffectsService moves it once a frame in game time.
#pragma once

#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/ComponentList.h"
#include "engine/core/Handle.h"
#include "engine/core/Math.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/WarnOnce.h"

namespace engine {

class Camera;
class Light;

class Lightning : public Component {
  public:
    Ref<Light> light;  // the light a strike flashes; unset: the Light on this object
    Ref<Camera> sky;   // optional: its clear colour takes sky_flash at a flash's peak
    // Optional: the thunder's object, holding a sound set to play when enabled; a strike switches it off
    // and on again after the thunder's delay.
    ObjectRef thunder;
    float interval_min = 6;  // seconds between strikes
    float interval_max = 18;
    float flash_intensity = 3;  // added to the light's own intensity at a flash's peak
    float flash_seconds = 0.7f;
    Color sky_flash{0.3f, 0.33f, 0.4f, 1};  // sRGB, added to the sky's clear colour at the peak
    float thunder_delay_min = 0.4f;
    float thunder_delay_max = 2.5f;
    int seed = 0;  // picks the intervals and delays; read when enabled

    // A strike now, whatever the interval; the next comes an interval after it.
    void strike();
    // The flash now: 0 at rest, 1 at a flash's peak.
    float flash() const { return flash_; }
    float seconds_to_next_strike() const { return until_strike_; }
    bool thunder_pending() const { return until_thunder_ >= 0; }

    // A flash's brightness `t` seconds into a strike of `length` seconds: three flickers, the first the
    // brightest, each dying away, and nothing from `length` on.
    static float envelope(float t, float length);

    // Moves the strike on by `dt` game seconds (called by the RenderEffectsService).
    void step(float dt);

    void on_enable() override;
    void on_disable() override;
    static void reflect(TypeBuilder<Lightning>& t);

  private:
    template <class>
    friend class ComponentList;

    float random01();
    float random_between(float a, float b);
    Light* target();
    void apply(float level);

    uint32_t rng_ = 1;
    float until_strike_ = 0;
    float since_strike_ = -1;  // seconds into the current flash; -1 between flashes
    float until_thunder_ = -1;
    float flash_ = 0;
    float rest_intensity_ = 0;
    Color rest_sky_;
    WarnOnce warned_;
    ListSlot list_slot_;
};

}  // namespace engine
