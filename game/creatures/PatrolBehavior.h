// The intro's patrol walkers: the player character, the monster and each member of the crowd walk their own
// points on one shared index, and whichever walker reaches the end of its points fires the encounter's next
// scripted step, chosen by the class-wide counters.
#pragma once

#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Math.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/WarnOnce.h"
#include "game/state/SceneRefs.h"

class CommonScript;
class DemoScript;
namespace engine {
class AnimationPlayer;
}

class PatrolBehavior : public engine::Component {
  public:
    enum class PatrolBehaviorState { MovingToNextPatrolPoint = 0, WaitingForNextMove = 1 };

    std::vector<engine::ObjectRef> patrolPoints;
    float patrolWalkSpeed = 2;
    std::vector<std::string> patrolWalkAnimationList;  // clip names; one is chosen at each leg

    // One index shared by every walker: when one reaches a point, all head for their next.
    inline static int patrolPointIndex;
    // Which action Stop takes: 0 the player's stop, 1 the monster's arrival, 2 and 6 the crowd's run.
    inline static int switcherContr;
    // Which action the end of a patrol takes: 0 none, 1 start the crowd, 2 loop back to the first point.
    inline static int triger;
    // 1: the zoom-out camera no longer looks at its point.
    inline static int footLook;

    void start() override;  // the walker's start, when first enabled
    void update() override;

    void PlayRandomWalkAnimation();
    // Where the walker heads: its point at the shared index (its own position when it has no such point).
    engine::Vec3 GetCurrentDestination();
    void ChooseNextDestination();
    void UpdateMovingToNextPatrolPoint();
    void UpdateWaitingForNextMove();

    void Stop();
    void playPee();
    void CamShaking();
    void MorvaneScene();
    void MV_Coming();
    void ZoomOutCam();
    void Swipe();
    void Falls();
    void HideCrowd();
    void FadeInToPlay();

    PatrolBehaviorState state() const { return patrolBehaviorState; }
    static void reflect(engine::TypeBuilder<PatrolBehavior>& t);

  private:
    DemoScript* demo();
    CommonScript* common();
    // True when the progress store's "StopBlinks" holds anything but 0: the scripted steps then do nothing.
    static bool blinks_stopped();
    engine::AnimationPlayer* own_anim();
    engine::AnimationPlayer* cam_anim(size_t index);
    // Sets `clip`'s speed on demoCam entry `index` and, when `play`, plays it.
    void cam_clip(size_t index, const char* clip, float speed, bool play);
    // Plays `clip` on every crowd entry, at `speed` when one is given.
    void crowd_play(const char* clip, float speed = 0);
    bool current_destination(engine::Vec3& out);

    PatrolBehaviorState patrolBehaviorState = PatrolBehaviorState::MovingToNextPatrolPoint;
    float timeToWaitBeforeNextMove = -1;
    engine::Ref<DemoScript> demo_;
    engine::Ref<CommonScript> common_;
    SceneRefs refs_{*this};
    engine::WarnOnce warned_no_point_;
};
