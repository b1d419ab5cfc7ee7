// The engine step for screen effects: advances every enabled CameraShake once a frame, after routines, in
// game time (a time scale of 0 freezes the shake).
#pragma once

#include "engine/core/ComponentList.h"
#include "engine/core/Engine.h"

namespace engine {

class CameraShake;

class EffectsService : public EngineService {
  public:
    EffectsService();
    ~EffectsService() override;
    EffectsService(const EffectsService&) = delete;
    EffectsService& operator=(const EffectsService&) = delete;

    void frame_step(float dt) override;
    size_t shake_count() const;

    // Kept up to date by the shakes' on_enable() and on_disable().
    void add(CameraShake& shake);
    void remove(CameraShake& shake);

  private:
    static constexpr size_t k_reserved_shakes = 16;

    ComponentList<CameraShake> shakes_{k_reserved_shakes};
};

}  // namespace engine
