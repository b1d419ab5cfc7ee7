// The companion: follows the player over the navigation mesh, stands 3 units off, and when armed turns to
// zombies within 10 units and shoots them with the same hit rule as the player's weapons.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Routine.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/WarnOnce.h"
#include "engine/physics/PhysicsWorld.h"

namespace engine {
class AnimationPlayer;
namespace nav {
class NavMeshAgent;
}
}  // namespace engine
class CommonScript;
class MyGamePlay;

class childFollowScript2 : public engine::Component {
  public:
    engine::ObjectRef thePlayer;           // the object tagged "Player", found every frame
    std::vector<engine::ObjectRef> enemy;  // every object tagged "Zombie", found every frame
    engine::ObjectRef npc_RayPoint;        // the muzzle: origin and direction of each shot
    int isAttacking = 0;                   // 1: shoots zombies; otherwise only follows

    void awake() override;
    void update() override;

    void NPC_AttacksZombies();
    engine::Routine ReactvateZombie();

    static void reflect(engine::TypeBuilder<childFollowScript2>& t);

  private:
    enum Warning : uint32_t {
        warn_no_player = 1u << 0,
        warn_no_agent = 1u << 1,
        warn_no_anim = 1u << 2,
        warn_no_muzzle = 1u << 3,
        warn_no_gameplay = 1u << 4,
        warn_no_common = 1u << 5,
        warn_no_rifle_sound = 1u << 6,
    };
    bool first_warning(Warning w);

    void set_nav_speed(float speed);
    void cross_fade(const char* clip);
    void play_rifle_sound();
    void hit_zombie(engine::SceneObject& zombie);

    float delayTime = 0;
    engine::Ref<engine::nav::NavMeshAgent> navMeshAgent;
    engine::Ref<engine::AnimationPlayer> anim;
    engine::KeptRaycastHit npcHit;
    engine::Ref<MyGamePlay> mygmply;
    engine::ObjectRef getHitInfo;  // the zombie hit last
    engine::Ref<CommonScript> cmnObj;
    engine::WarnOncePerKey<Warning> warned_;
    engine::WarnOnce warned_uncounted_;  // a zombie hit that has no hit count
};
