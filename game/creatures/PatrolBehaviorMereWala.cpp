// The looping walker: the patrol walk on its own index, back to the first point after the last.
#include "game/creatures/PatrolBehaviorMereWala.h"

#include "engine/core/Engine.h"
#include "game/creatures/PatrolWalk.h"

// The timer starts below zero and is only ever counted down, so a reached point costs one waiting
// frame, not a timed pause.
void PatrolBehaviorMereWala::awake() {
    patrolBehaviorState = PatrolBehaviorState::MovingToNextPatrolPoint;
    patrolPointIndex = 0;
    timeToWaitBeforeNextMove = -1;
}

void PatrolBehaviorMereWala::update() {
    const float dt = engine::time().delta();
    if (patrolBehaviorState == PatrolBehaviorState::MovingToNextPatrolPoint) {
        engine::SceneObject* point = patrol::point_at(*this, patrolPoints, patrolPointIndex, warned_);
        // With an empty list or an unset entry the index stays put, so the walker stands until
        // that entry resolves to an object.
        if (!point) return;
        if (patrol::step_towards(transform(), point->transform().position(), patrolWalkSpeed, dt))
            patrolBehaviorState = PatrolBehaviorState::WaitingForNextMove;
        // Arrival only changes the state; the index moves on in the next update.
        return;
    }
    timeToWaitBeforeNextMove -= dt;
    if (timeToWaitBeforeNextMove < 0) {
        patrolPointIndex += 1;
        // With three points the index runs 0, 1, 2, then 3 wraps to 0.
        if (patrolPointIndex >= static_cast<int>(patrolPoints.size())) patrolPointIndex = 0;
        patrolBehaviorState = PatrolBehaviorState::MovingToNextPatrolPoint;
    }
}

void PatrolBehaviorMereWala::reflect(engine::TypeBuilder<PatrolBehaviorMereWala>& t) {
    t.field("patrolPoints", &PatrolBehaviorMereWala::patrolPoints)
        .field("patrolWalkSpeed", &PatrolBehaviorMereWala::patrolWalkSpeed);
}
