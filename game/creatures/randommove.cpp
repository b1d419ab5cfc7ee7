// The wanderer: every physics step, an agent with nowhere to go is sent to a random reachable point.
#include "game/creatures/randommove.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/nav/NavWorld.h"

namespace {

constexpr float k_wander_radius = 50;
constexpr uint32_t k_walkable_area = 1;

engine::Vec3 random_inside_unit_sphere() {
    for (;;) {
        const engine::Vec3 p{engine::random::range(-1.0f, 1.0f), engine::random::range(-1.0f, 1.0f),
                             engine::random::range(-1.0f, 1.0f)};
        if (p.length_squared() <= 1) return p;
    }
}

}  // namespace

void randommove::awake() {
    randScrptControlr = 1;
}

bool randommove::has_nowhere_to_go(const engine::nav::NavMeshAgent& agent) {
    // An agent that arrived has no path any more; one still planning has.
    return !agent.has_path();
}

void randommove::fixed_update() {
    if (!m_Agent) {
        m_Agent = object().get_component<engine::nav::NavMeshAgent>();
        if (!m_Agent) {
            if (warned_no_agent_.first())
                engine::log::warning("randommove on \"%s\": no NavMeshAgent; it does not wander",
                                     object().name().c_str());
            return;
        }
    }
    // A switched-off agent can be sent nowhere: wait until its owner switches it on again.
    if (!m_Agent->is_active_and_enabled()) return;
    if (has_nowhere_to_go(*m_Agent) && randScrptControlr == 1) RandomBot();
}

void randommove::RandomBot() {
    if (!m_Agent) m_Agent = object().get_component<engine::nav::NavMeshAgent>();
    if (!m_Agent) return;
    const engine::Vec3 wish = random_inside_unit_sphere() * k_wander_radius + transform().position();
    engine::Vec3 point;
    if (!engine::nav::nearest_point(wish, k_wander_radius, point, k_walkable_area)) {
        // Nothing walkable near the wish: keep the current destination rather than send the agent nowhere.
        if (warned_no_point_.first())
            engine::log::warning(
                "randommove on \"%s\": no walkable point within %g of a random wish; destination kept",
                object().name().c_str(), static_cast<double>(k_wander_radius));
        return;
    }
    m_Agent->set_destination(point);
}

void randommove::reflect(engine::TypeBuilder<randommove>& t) {
    t.method("RandomBot", &randommove::RandomBot).static_field("randScrptControlr", &randScrptControlr);
}
