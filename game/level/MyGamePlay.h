// The level's flow, HUD, the items in the player's hand and firing: which screen shows, the mission-failed
// countdown, the loading bar to the next level or the menu, restart; weapon/torch switching, shots and what
// they do to zombies and the monster, and the torch's charge.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/anim/AnimationPlayer.h"
#include "engine/audio/SoundSource.h"
#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/WarnOnce.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/ui/Widgets.h"

class CommonScript;
class Controller;

class MyGamePlay : public engine::Component {
  public:
    // --- screens and HUD (set in the scene) -------------------------------------------------------------
    std::vector<engine::ObjectRef> allScreens;  // entry n is screen number n
    std::vector<engine::ObjectRef> joyStick;    // the on-screen stick objects (their images go on and off)
    std::string clickSound;                     // clip played once per screen change and button
    engine::Ref<engine::SoundSource> nonPlayModSond;  // background of the failed and clear states
    engine::Ref<engine::Text> coinsGmply;
    engine::Ref<engine::Text> bullNumberTxt;
    engine::Ref<engine::Text> countDownText;
    engine::Ref<engine::Image> loadingFill;
    engine::ObjectRef stabStabBtn;
    engine::ObjectRef stabStabTxt;

    // --- items in hand and firing (set in the scene)
    // --------------------------------------------------------
    std::vector<engine::Ref<engine::AnimationPlayer>> weaponSelected;  // item index 0-3 weapons, 4-7 torches
    engine::ObjectRef weaponBtn;
    engine::ObjectRef torchBtn;
    engine::ObjectRef fireBtn;
    engine::TemplateRef tracer;
    engine::TemplateRef zombieHitImpact;
    engine::TemplateRef zombieRagDol;
    engine::TemplateRef zombieDead;
    engine::TemplateRef LH_Looser;
    engine::ObjectRef camLerPoint;
    engine::ObjectRef lookAtHead;
    engine::Ref<engine::Image> torch_Health;
    engine::ObjectRef getTorchHealthBtn;

    // --- found at creation ---------------------------------------------------------------------------------
    engine::Ref<CommonScript> cmnObj;
    engine::Ref<Controller> cntler;
    engine::ObjectRef muzzleFlash;  // tagged "MuzzleFlash"
    engine::ObjectRef tracerPoint;  // tagged "TracerPoint"
    engine::KeptRaycastHit hit;     // the last shot's ray

    // --- class-wide ----------------------------------------------------------------------------------------
    inline static int screenConter = 0;
    inline static int rukoZra = 1;
    inline static int weaponCounter = 0;
    inline static int torchCounter = 1;
    inline static int WEAPONoRtORCH = 1;
    inline static int firingContrlr = 1;
    inline static int isFromLit = 0;
    inline static int counDownCntroler = 0;
    inline static float countDown = 9;
    inline static int loadingContrler = 0;
    inline static int lvlLoadCntrolr = 0;
    inline static int onNextLvlConter = 0;
    inline static engine::Ref<engine::AnimationPlayer> weaponFetched;
    inline static engine::Ref<engine::AnimationPlayer> torchFetched;
    inline static float hitDistance = 9;
    inline static engine::ObjectRef getZombieInfo;

    void awake() override;   // creation: references, items in hand
    void start() override;   // level start
    void update() override;  // the per-frame step

    // Level flow.
    void SelectScreen(int pasScrnCotr);
    void BackToMenuScene();
    engine::Routine loadlevel();
    void Restart();

    // Items and firing.
    void OnClickWeaponSwitch(int pasWEAPONoRtORCH);
    engine::Routine WeaponSwitch();
    void OnClickFire();
    engine::Routine ShootFire();
    engine::Routine ReactvateZombie();
    void CallLH_Stunned();
    void TorchConsumption(float consumptionVal);
    void WatchVideoToGetTorchHealth();

    static void reflect(engine::TypeBuilder<MyGamePlay>& t);

  private:
    // Causes of a skipped step, each logged once per component.
    enum Warning : uint32_t {
        k_no_click_source = 1u << 0,
        k_no_loading_fill = 1u << 2,
        k_no_common = 1u << 3,
        k_no_defeat_camera = 1u << 4,
        k_no_monster = 1u << 5,
        k_no_main_camera = 1u << 6,
        k_no_weapon = 1u << 7,
        k_no_bullet_image = 1u << 8,
        k_no_sound = 1u << 9,
        k_no_tracer_point = 1u << 10,
        k_no_muzzle_flash = 1u << 11,
        k_no_torch_health = 1u << 13,
        k_no_level_script = 1u << 14,
        k_no_light = 1u << 15,
        k_no_button = 1u << 16,
        k_no_shared_sound = 1u << 17,
        k_no_hud_text = 1u << 18,
        k_not_a_torch = 1u << 19,
        k_not_a_weapon = 1u << 20,
    };
    bool first_time(Warning w);

    // The chosen items: "Torches" must name a torch (4-7) and "Weapons" a weapon (0-3); any other stored
    // value (a store the menu has not set up yet) gives the starting item, 4 or 0, with one log line.
    int chosen_torch();
    int chosen_weapon();
    void play_click();
    void set_joystick_images(bool on);
    void set_button_interactable(const engine::ObjectRef& button, const char* name, bool on);
    // The item model in hand for an item index, or null (logged) when the scene has no entry for it.
    engine::AnimationPlayer* item_model(int index);
    CommonScript* common();
    void step_loading_bar();
    void write_hud_texts();
    void show_current_screen();
    void step_defeat_camera();
    // The monster out, its defeat figure in at the same pose.
    void swap_in_defeat_figure(engine::SceneObject& monster);
    void step_countdown();
    // The instant part of a shot; false (after the empty click) when there is no bullet left.
    bool shoot();
    void hit_monster(int weapon);
    void hit_zombie(engine::SceneObject& zombie);
    void play_shot_effects();
    void set_light(const engine::ObjectRef& part, const char* name, bool on);

    // The advertising controller's calls, when the run has one; the flow never waits for them.
    void show_interstitial();
    void show_rect_banner();
    void hide_rect_banner();

    engine::Ref<engine::SoundSource> click_source_;
    float loading_fill_ = 0;  // the bar's progress, also when the scene gave no image for it
    engine::WarnOncePerKey<Warning> warned_;
    engine::WarnOnce warned_uncounted_;  // a zombie shot that has no hit count
    char text_buffer_[16] = {};
};
