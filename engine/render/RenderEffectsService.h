// The engine step for the render module's timed effects: moves every enabled Lightning and Dissolve once a
// frame, after routines and animation (a clip keying a dissolve is seen the same frame), in game time.
#pragma once

#include "engine/core/ComponentList.h"
#include "engine/core/Engine.h"

namespace engine {

class Dissolve;
class Lightning;

class RenderEffectsService : public EngineService {
  public:
    RenderEffectsService();
    ~RenderEffectsService() override;
    RenderEffectsService(const RenderEffectsService&) = delete;
    RenderEffectsService& operator=(const RenderEffectsService&) = delete;

    void frame_step(float dt) override;
    size_t effect_count() const;

    // Kept up to date by the effects' on_enable() and on_disable().
    void add(Lightning& lightning);
    void remove(Lightning& lightning);
    void add(Dissolve& dissolve);
    void remove(Dissolve& dissolve);

    // The current engine's service, or null (logged once per effect type asking).
    static RenderEffectsService* find(const char* asking);

  private:
    static constexpr size_t k_reserved = 32;

    ComponentList<Lightning> lightnings_{k_reserved};
    ComponentList<Dissolve> dissolves_{k_reserved};
};

}  // namespace engine
