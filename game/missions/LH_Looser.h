// The monster's defeat figure: stands in for the monster after a hit, plays the hit and defeat clips, ends
// the slow motion of the defeat camera, and brings the monster back after a time set by what hit it (after
// the strongest weapon, running away).
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Routine.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/WarnOnce.h"

namespace engine {
class AnimationPlayer;
}
class CommonScript;

class LH_Looser : public engine::Component {
  public:
    engine::Ref<engine::AnimationPlayer> LH_Anim;  // found at creation: clips "Hit" and "Defeated"
    engine::Ref<CommonScript> cmnObj;              // found at creation

    void awake() override;
    void start() override;

    engine::Routine OnlyDefeat();
    engine::Routine CallLH_Failed();
    void NormalizeTime();

    // Normal play again after the slow-motion defeat camera: time scale, play screen, re-armed camera,
    // gameplay cameras and the player's camera flags. `c` may be null (its parts are then skipped).
    static void restore_play(CommonScript* c);

    static void reflect(engine::TypeBuilder<LH_Looser>& t);

  private:
    void play_clip(const char* clip);
    engine::SceneObject* monster();
    // Shows the monster where it was swapped out and removes this figure, ending the slow motion first if
    // its delayed call has not done so yet: the game is never left slowed with its cameras off.
    void bring_monster_back();

    bool normalized_ = false;
    engine::WarnOnce warned_anim_;
};
