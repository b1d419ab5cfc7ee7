// The renderers are found once, when the dissolve is enabled; it gives them back whole when disabled.
#include "engine/render/Dissolve.h"

#include "engine/core/Engine.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderEffectsService.h"

namespace engine {
namespace {

// Runs a dissolve amount over time and writes it to the MeshRenderers on an object and its
// descendants. on_enable() gathers them through collect() and joins the effects service; step()
// then advances the amount, and apply() copies it to each renderer whose Ref still resolves.
// Renderers added later are not touched until the next enable.
void collect(const Transform& t, std::vector<Ref<MeshRenderer>>& out) {
    for (const auto& c : t.object().components())
        if (auto* m = dynamic_cast<MeshRenderer*>(c.get())) out.emplace_back(m);
    for (const Transform* child : t.children())
        collect(*child, out);
}

}  // namespace

void Dissolve::reflect(TypeBuilder<Dissolve>& t) {
    t.field("amount", &Dissolve::amount)
        .field("duration", &Dissolve::duration)
        .field("delay", &Dissolve::delay)
        .field("edge", &Dissolve::edge)
        .field("play_on_enable", &Dissolve::play_on_enable)
        .method("Play", &Dissolve::play);
}

void Dissolve::play() {
    elapsed_ = 0;
    // step() divides by the duration, so a run starts just when it is above 0; otherwise `amount`
    // stays as set.
    running_ = duration > 0;
    if (running_) amount = 0;
    apply();
}

void Dissolve::on_enable() {
    renderers_.clear();
    collect(transform(), renderers_);
    if (play_on_enable) play();
    apply();
    if (auto* service = RenderEffectsService::find("Dissolve")) service->add(*this);
}

void Dissolve::on_disable() {
    if (auto* service = Engine::current()->find_service<RenderEffectsService>()) service->remove(*this);
    running_ = false;
    for (const Ref<MeshRenderer>& r : renderers_)
        if (MeshRenderer* m = r.get()) m->dissolve = 0;
}

void Dissolve::step(float dt) {
    if (running_) {
        elapsed_ += dt;
        // Negative during the delay, so clamped to 0. With delay 1 and duration 2, 2 seconds in
        // gives 0.5.
        amount = clamp01((elapsed_ - delay) / duration);
        if (amount >= 1) running_ = false;
    }
    // Also when not running, so an `amount` set from outside reaches the renderers.
    apply();
}

void Dissolve::apply() {
    const float a = clamp01(amount);
    for (const Ref<MeshRenderer>& r : renderers_)
        if (MeshRenderer* m = r.get()) {
            m->dissolve = a;
            m->dissolve_edge = edge;
        }
}

}  // namespace engine
