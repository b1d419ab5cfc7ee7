// Dissolves its object and everything under it: their MeshRenderers are eaten away in a noise pattern with
// a glowing edge as `amount` goes from 0 (whole) to 1 (gone). `amount` is scene data a clip can key; with a
// `duration`, the component runs it from 0 to 1 itself, `delay` seconds after it is enabled (or play()).
// The RenderEffectsService moves it once a frame in game time.
#pragma once

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/ComponentList.h"
#include "engine/core/Handle.h"
#include "engine/core/Math.h"
#include "engine/core/TypeRegistry.h"

namespace engine {

class MeshRenderer;

class Dissolve : public Component {
  public:
    float amount = 0;    // 0 whole .. 1 gone
    float duration = 0;  // seconds from 0 to 1 when it runs itself; 0: `amount` is set from outside
    float delay = 0;
    Color edge{1, 0.45f, 0.12f, 1};  // sRGB glow along the edge of what is left
    bool play_on_enable = true;

    // Runs the dissolve from whole again (needs a duration).
    void play();
    bool running() const { return running_; }

    // Moves a running dissolve on and puts `amount` on the renderers (called by the RenderEffectsService).
    void step(float dt);

    void on_enable() override;
    void on_disable() override;
    static void reflect(TypeBuilder<Dissolve>& t);

  private:
    template <class>
    friend class ComponentList;

    void apply();

    std::vector<Ref<MeshRenderer>> renderers_;  // found when enabled
    float elapsed_ = 0;
    bool running_ = false;
    ListSlot list_slot_;
};

}  // namespace engine
