// Particles from presets: a muzzle flash (a short burst along the object's forward axis), rain (streaks
// falling through a box around the object) and fire (flames rising from the object). Particles live in
// world space in a pool whose size is fixed when the system plays, so a running system allocates nothing.
// The ParticleService moves them once a frame in game time; the GlRenderer draws them, and with no renderer
// (headless runs) they simulate all the same.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/ComponentList.h"
#include "engine/core/Math.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/WarnOnce.h"

namespace engine {

struct Particle {
    Vec3 position;
    Vec3 velocity;
    float age = 0;
    float lifetime = 1;
    float size = 1;  // of this particle at birth, metres
};

class ParticleSystem : public Component {
  public:
    // What a kind does, with the fields below (when not zero) put over the kind's own values.
    enum class Shape : uint8_t { burst, rain, flame };
    struct Settings {
        Shape shape = Shape::flame;
        float rate = 0;        // particles per second while emitting
        float lifetime = 1;    // seconds
        float size = 0.1f;     // metres
        Color color;           // sRGB
        float speed = 1;       // metres per second at birth
        float spread = 0.3f;   // muzzle flash: cone half-angle, radians; fire: spawn radius, metres
        Vec3 area;             // rain: half extents of the box it falls from, centred on the object
        float gravity = 0;     // metres per second², down
        float duration = 0;    // seconds of emission per play(); 0: until stop()
        float stretch = 0;     // streak length per metre per second of speed (rain)
        bool additive = true;  // glows (adds light) or covers (blends)
    };

    std::string kind = "fire";  // "muzzle_flash", "rain" or "fire"
    float rate = 0;             // particles per second; 0: the kind's
    float lifetime = 0;         // seconds; 0: the kind's
    float size = 0;             // metres; 0: the kind's
    Color color{0, 0, 0, 0};    // sRGB; all zero: the kind's
    bool play_on_enable = true;

    // Starts emitting from the beginning: a muzzle flash fires one burst, rain and fire run until stop().
    // Resolves the settings from the kind and fields, and sizes the pool for them.
    void play();
    // Emits no more; particles already out play their lives out.
    void stop();
    // Emitting (from play() until stop(), or until a burst's duration is over).
    bool is_playing() const { return emitting_; }
    // Emitting, or particles still alive.
    bool is_alive() const { return emitting_ || !pool_.empty(); }

    const std::vector<Particle>& particles() const { return pool_; }
    int capacity() const { return capacity_; }
    const Settings& settings() const { return settings_; }
    // The kind's own settings; false for an unknown kind.
    static bool preset(const std::string& kind, Settings& out);
    // How a particle looks now: its colour (alpha fading in and out over its life) and size.
    void appearance(const Particle& p, Color& out_color, float& out_size) const;

    // Ages, moves, removes and emits particles (called by the ParticleService with the scaled frame time).
    void step(float dt);

    void on_enable() override;
    void on_disable() override;
    static void reflect(TypeBuilder<ParticleSystem>& t);

  private:
    template <class>
    friend class ComponentList;
    static constexpr int k_max_particles = 8192;

    void resolve();
    void emit_one();
    float random01();

    std::vector<Particle> pool_;
    Settings settings_;
    int capacity_ = 0;
    bool emitting_ = false;
    float emitted_for_ = 0;  // seconds since play()
    float owed_ = 0;         // fractional particles carried to the next step
    uint32_t rng_ = 0;
    ListSlot list_slot_;
    WarnOnce unknown_kind_;
};

}  // namespace engine
