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
#include "engine/core/WarnOnce.h"
#include "game/creatures/CreatureBody.h"

namespace engine {
class Camera;
class Transform;
}  // namespace engine
class CommonScript;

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
        warn_no_common = 1u << 1,
        warn_no_away_point = 1u << 2,
        warn_no_eating = 1u << 3,
        warn_no_gameplay = 1u << 4,
    };
    bool first_warning(Warning w);

    void keep_away();
    void hunt(engine::Vec3 target, float dt);
    void kill();
    engine::Transform& me();
    void set_ambience(bool on);
    CommonScript* common();

    CreatureBody body_;
    engine::WarnOncePerKey<Warning> warned_;
};
