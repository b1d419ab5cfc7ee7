// The level's missions: objectives and the distance readout, pickups taken by looking and pressing, the
// torch ray's effects on zombies and the monster, walk-to objectives, completion (+100 coins, level clear),
// the any-action cutscene, descriptions, reward messages and hint requests.
#pragma once

#include <string>
#include <vector>

#include "engine/anim/AnimationPlayer.h"
#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/WarnOnce.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/ui/Widgets.h"

class CommonScript;
class LightTrigerAction;
class MyGamePlay;
namespace keys {
class Increments;
}

class LevelScript : public engine::Component {
  public:
    std::vector<engine::ObjectRef> objctives;
    std::vector<engine::ObjectRef> AllDsic;     // each carries a Text
    std::vector<engine::ObjectRef> DiscPopups;  // each carries a Text; parallel to AllDsic
    std::vector<engine::ObjectRef> objPointers;
    std::vector<engine::ObjectRef> AllMsgs;
    engine::ObjectRef handPickUp;
    engine::ObjectRef objDistUper;
    engine::ObjectRef hintBtn;
    engine::ObjectRef armyFolowerL5;
    engine::Ref<engine::AnimationPlayer> callAnyActionAnim;
    std::string pickSound;
    float taskDist = -1;
    int lvlContr = 0;
    int distStoperContr = 0;
    engine::Ref<engine::Text> objDistText;
    int Number_ads = 0;
    int callAnyActionTime = 0;

    // Found or set at run time.
    engine::Ref<MyGamePlay> mygp;
    engine::Ref<CommonScript> cmnObj;
    engine::Ref<LightTrigerAction> lghtAction;
    engine::KeptRaycastHit hit;  // the last camera ray; its object empty when nothing was hit or it is gone
    engine::ObjectRef getZombieInfo;

    inline static int objContr = 1;
    inline static int disContr = 1;
    inline static int turnLighTime = 8;
    inline static int isAnyTorchEnabled = 0;

    void start() override;   // level start
    void update() override;  // the per-frame step

    void PickUps();
    void Call_TaskComplete();
    void TaskComplete();
    void LightON();
    void HideDiscription(int pasVal);
    void HideAllDiscription();
    void ShowAllDiscription();
    void WatchVideoToGetHint(int num);
    void HideMsg();
    // The level's share of a reward, by Number_ads: what it changes on the screen, and its counters, written
    // to the store together.
    void Reward_on_complete();
    // The same with the counters added to `add`, for a grant that writes its own counters with them.
    void Reward_on_complete(keys::Increments& add);
    // The counters a reward of `kind` moves in a level.
    static void reward_counters(int kind, keys::Increments& add);
    void EnableEnemies();
    void DisableEnemies();
    void CallAnyActionScene();
    engine::Routine AnyActionScene();
    engine::Routine Enable_LH();

    static void reflect(engine::TypeBuilder<LevelScript>& t);

  private:
    // Set-up faults that would otherwise be logged every frame: each is logged once per component.
    enum Warning : unsigned {
        k_no_camera = 1u << 0,
        k_no_hand = 1u << 1,
        k_no_torch_bar = 1u << 2,
        k_no_light_action = 1u << 3,
        k_popups_short = 1u << 4,
        k_description_past_end = 1u << 5,
        k_objective_past_end = 1u << 6,
        k_no_player = 1u << 7,
        k_no_dist_text = 1u << 8,
        k_no_common = 1u << 9,
    };
    // True the first time `w` is raised (the caller then logs it).
    bool first_warning(Warning w);

    void show_descriptions();
    void cast_camera_ray();
    void torch_ray(engine::SceneObject& target);
    void torch_on_zombie(engine::SceneObject& zombie);
    // A copy of the torch effect where `at` is, removed after `life` s (null effect: no LightTrigerAction).
    void spawn_torch_effect(const engine::TemplateRef* effect, float life, const engine::SceneObject& at);
    void show_objective();
    // The text of every AllDsic entry, and with `popups` of the DiscPopups entry at the same index.
    void set_description_texts(bool enabled, bool popups);
    void show_message(int index);

    engine::WarnOncePerKey<Warning> warned_;
};
