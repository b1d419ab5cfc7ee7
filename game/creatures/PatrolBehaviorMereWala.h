// A plain patrol walker: walks its own points in a loop for ever, with no clips and no script.
#pragma once

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/WarnOnce.h"

class PatrolBehaviorMereWala : public engine::Component {
  public:
    enum class PatrolBehaviorState { MovingToNextPatrolPoint = 0, WaitingForNextMove = 1 };

    std::vector<engine::ObjectRef> patrolPoints;
    float patrolWalkSpeed = 0;

    void awake() override;
    void update() override;

    int point_index() const { return patrolPointIndex; }
    static void reflect(engine::TypeBuilder<PatrolBehaviorMereWala>& t);

  private:
    PatrolBehaviorState patrolBehaviorState = PatrolBehaviorState::MovingToNextPatrolPoint;
    int patrolPointIndex = 0;
    float timeToWaitBeforeNextMove = -1;
    engine::WarnOnce warned_;
};
