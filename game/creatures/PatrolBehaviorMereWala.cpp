// The looping walker: the patrol walk on its own index, back to the first point after the last.
#include "game/creatures/PatrolBehaviorMereWala.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "game/creatures/PatrolWalk.h"

void PatrolBehaviorMereWala::awake() {
    patrolBehaviorState = PatrolBehaviorState::MovingToNextPatrolPoint;
    patrolPointIndex = 0;
    timeToWaitBeforeNextMove = -1;
}

void PatrolBehaviorMereWala::update() {
    const float dt = engine::time().delta();
    if (patrolBehaviorState == PatrolBehaviorState::MovingToNextPatrolPoint) {
        const size_t i = static_cast<size_t>(patrolPointIndex);
        engine::SceneObject* point = i < patrolPoints.size() ? patrolPoints[i].get() : nullptr;
        if (!point) {
            if (warned_.first())
                engine::log::warning(
                    "PatrolBehaviorMereWala on \"%s\": patrolPoints has no point %zu (%zu entries); it "
                    "stands",
                    object().name().c_str(), i, patrolPoints.size());
            return;
        }
        if (patrol::step_towards(transform(), point->transform().position(), patrolWalkSpeed, dt))
            patrolBehaviorState = PatrolBehaviorState::WaitingForNextMove;
        return;
    }
    timeToWaitBeforeNextMove -= dt;
    if (timeToWaitBeforeNextMove < 0) {
        patrolPointIndex += 1;
        if (patrolPointIndex >= static_cast<int>(patrolPoints.size())) patrolPointIndex = 0;
        patrolBehaviorState = PatrolBehaviorState::MovingToNextPatrolPoint;
    }
}

void PatrolBehaviorMereWala::reflect(engine::TypeBuilder<PatrolBehaviorMereWala>& t) {
    t.field("patrolPoints", &PatrolBehaviorMereWala::patrolPoints)
        .field("patrolWalkSpeed", &PatrolBehaviorMereWala::patrolWalkSpeed);
}
