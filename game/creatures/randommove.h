// A wanderer: whenever its navigation agent has nowhere to go, it walks to a random reachable point
// within 50 units.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/WarnOnce.h"
#include "engine/nav/NavMeshAgent.h"

class randommove : public engine::Component {
  public:
    inline static int randScrptControlr = 1;

    void awake() override;
    void fixed_update() override;
    void RandomBot();

    static void reflect(engine::TypeBuilder<randommove>& t);

  private:
    // No path, or the agent has come to the end of the one it had.
    static bool has_nowhere_to_go(const engine::nav::NavMeshAgent& agent);

    engine::Ref<engine::nav::NavMeshAgent> m_Agent;
    engine::WarnOnce warned_no_agent_;
    engine::WarnOnce warned_no_point_;
};
