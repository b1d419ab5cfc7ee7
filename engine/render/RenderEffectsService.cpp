// The lists of enabled lightnings and dissolves and their step once a frame.
#include "engine/render/RenderEffectsService.h"

#include <string_view>

#include "engine/core/Log.h"
#include "engine/core/WarnOnce.h"
#include "engine/render/Dissolve.h"
#include "engine/render/Lightning.h"

namespace engine {

// Holds the lightnings and dissolves that are to be moved and steps them once a frame. Effects
// reach the service through find() and enter or leave its lists with add() and remove().
// frame_step() first lets both lists adopt from the engine's objects, then steps lightnings before
// dissolves.
RenderEffectsService::RenderEffectsService() = default;

RenderEffectsService::~RenderEffectsService() = default;

size_t RenderEffectsService::effect_count() const {
    return lightnings_.size() + dissolves_.size();
}

void RenderEffectsService::add(Lightning& lightning) {
    lightnings_.add(lightning);
}
void RenderEffectsService::remove(Lightning& lightning) {
    lightnings_.remove(lightning);
}
void RenderEffectsService::add(Dissolve& dissolve) {
    dissolves_.add(dissolve);
}
void RenderEffectsService::remove(Dissolve& dissolve) {
    dissolves_.remove(dissolve);
}

RenderEffectsService* RenderEffectsService::find(const char* asking) {
    Engine* e = Engine::current();
    if (auto* service = e ? e->find_service<RenderEffectsService>() : nullptr) return service;
    static WarnOncePerKey<std::string_view> warned;
    // The key is a view that does not own its characters, so `asking` should be text that outlives
    // the call, such as a literal.
    if (warned.first(std::string_view(asking)))
        log::warning("%s: no RenderEffectsService is running; it will not move", asking);
    return nullptr;
}

void RenderEffectsService::frame_step(float dt) {
    // Without a current engine adoption is skipped, but effects already listed still step.
    if (Engine* e = Engine::current()) {
        lightnings_.adopt_running(e->objects());
        dissolves_.adopt_running(e->objects());
    }
    lightnings_.for_each([dt](Lightning& l) { l.step(dt); });
    dissolves_.for_each([dt](Dissolve& d) { d.step(dt); });
}

}  // namespace engine
