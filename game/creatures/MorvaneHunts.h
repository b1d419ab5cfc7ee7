// The monster's hunt: it keeps to its home point (or its retreat point while it flees) while the player is
// out of range, runs at the player inside its hunting radius, and kills on contact, handing over to its
// eating scene. Also the walk/idle cycle that a scene may start.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Math.h"
#include "engine/core/TypeRegistry.h"

namespace engine {
class AnimationPlayer;
class Camera;
class Transform;
namespace nav {
class NavMeshAgent;
}
}  // namespace engine
class CommonScript;
class randommove;

class MorvaneHunts : public engine::Component {
  public:
    float attackDist = 10;
    engine::ObjectRef player;         // the chase target; the object tagged "Player" when left empty
    engine::ObjectRef _me;            // the monster's reference transform; own object when left empty
    engine::ObjectRef animalForDist;  // radius point on the monster, where the eating copy goes; own object
    engine::ObjectRef playerForDist;  // radius point on the player; `player` when left empty
    engine::ObjectRef ambienceSound;  // the calm ambience, on only while the player is out of range
    int ActivationDistance = 0;
    float localSpeed = 3;
    engine::TemplateRef MV_Ragdol;  // the eating scene
    engine::Ref<engine::Camera> fieledEffctCam;
    std::vector<engine::ObjectRef> runningAwayPos;  // 0 home point, 1 retreat point
    engine::Ref<CommonScript> cmnObj;

    // 1 while the monster flees after its defeat; also the index into runningAwayPos.
    inline static int isRunningAway = 0;

    void awake() override;
    void update() override;

    void PlayingWalkAnim();
    void PlayIdleAnim();

    static void reflect(engine::TypeBuilder<MorvaneHunts>& t);

  private:
    enum Warning : uint32_t {
        warn_no_refs = 1u << 0,
        warn_no_agent = 1u << 1,
        warn_no_anim = 1u << 2,
        warn_no_wanderer = 1u << 3,
        warn_no_common = 1u << 4,
        warn_no_away_point = 1u << 5,
        warn_mv_sound = 1u << 6,
        warn_no_eating = 1u << 7,
        warn_no_gameplay = 1u << 8,
    };
    bool first_warning(Warning w);

    void keep_away();
    void hunt(engine::Vec3 target, float dt);
    void kill();
    engine::Transform& me();
    void set_nav_speed(float speed);
    void play_clip(const char* clip);
    void set_wanderer_enabled(bool on);
    void set_mv_sound(size_t index, bool on);
    void set_ambience(bool on);
    CommonScript* common();

    engine::Ref<engine::nav::NavMeshAgent> agent_;
    engine::Ref<engine::AnimationPlayer> anim_;
    engine::Ref<randommove> wanderer_;
    uint32_t warned_ = 0;
};
