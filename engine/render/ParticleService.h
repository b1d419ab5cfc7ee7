// The engine step for particles: moves every enabled ParticleSystem once a frame, after routines, in game
// time (a time scale of 0 freezes them).
#pragma once

#include "engine/core/ComponentList.h"
#include "engine/core/Engine.h"

namespace engine {

class ParticleSystem;

class ParticleService : public EngineService {
  public:
    ParticleService();
    ~ParticleService() override;
    ParticleService(const ParticleService&) = delete;
    ParticleService& operator=(const ParticleService&) = delete;

    void frame_step(float dt) override;
    size_t system_count() const;

    // Kept up to date by the systems' on_enable() and on_disable().
    void add(ParticleSystem& system);
    void remove(ParticleSystem& system);

  private:
    static constexpr size_t k_reserved_systems = 32;

    ComponentList<ParticleSystem> systems_{k_reserved_systems};
};

}  // namespace engine
