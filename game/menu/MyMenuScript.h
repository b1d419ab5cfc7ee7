// The main menu: first-run set-up of the store, the intro camera loop with its focus changes, the screens,
// the item carousels with their gliding camera, prices, buying, selecting and trying items, new game /
// resume / start over behind the loading bar, the press look of the buttons, the rewarded-ad buttons, quit.
#pragma once

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/anim/AnimationPlayer.h"
#include "engine/audio/SoundSource.h"
#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/WarnOnce.h"
#include "engine/render/DepthOfField.h"
#include "engine/ui/Widgets.h"

class MyMenuScript : public engine::Component {
  public:
    // Item indices: 0-3 weapons, 4-7 torches; each has a camera stop, a description and an unlock key.
    static constexpr int k_item_count = 8;

    // --- set in the scene --------------------------------------------------------------------------------
    engine::Ref<engine::AnimationPlayer> movingCam;    // the intro camera: "Cam1Anim", "Cam1Anim2", a light
    std::vector<engine::ObjectRef> allScreens;         // entry n is menu screen n
    std::vector<engine::ObjectRef> weaponLerpPoints;   // a camera stop per item index
    std::vector<engine::ObjectRef> pressNreleaseBtns;  // buttons with a pressed look (each has an Image)
    std::vector<engine::ObjectRef> pressNreleaseSprites;  // their pressed looks, index for index
    std::vector<engine::ObjectRef> weapDescrion;          // a description per item index
    engine::ObjectRef leftCharBtn;
    engine::ObjectRef rightCharBtn;
    engine::ObjectRef lock_;
    engine::ObjectRef buyForCoinsBtn;
    engine::ObjectRef selectBtn;
    engine::ObjectRef purchaseBtn;
    engine::ObjectRef noLevelSavedYet;
    engine::ObjectRef selectionCam;
    engine::Ref<engine::SoundSource> audSrc;
    std::string clickSound;
    engine::Ref<engine::Image> loadingFill;
    engine::Ref<engine::Text> coinsText;
    engine::Ref<engine::Text> charCoinText;

    // --- class-wide --------------------------------------------------------------------------------------
    inline static int scrnContr = 0;
    inline static int charContr = 0;  // kept after the menu: a killed zombie's hit count starts again from it
    inline static int charCoinContr = 0;
    inline static int isPressed = 0;
    inline static int passPressed = 0;
    inline static int min_Index = 0;
    inline static int max_Index = 0;
    inline static int loadingContrler = 0;
    inline static int wichLvl = 0;
    inline static bool watchVidBool = false;

    void start() override;   // menu start
    void update() override;  // the per-frame step

    void All_Screen(int passScrnConter);
    void LoadAnyLevel(int pasWichLvl);
    void PlayNewLevel();
    void PlayResumeLevel();
    void NewGame();
    void HideMsg();
    void Minimum_Index(int pasmin_Index);
    void Maximum_Index(int pasMax_Index);
    void LEFT_Char();
    void RIGHT_Char();
    void Weapon_Description();
    void UnclockCharacter();
    void ItemSelected();
    void CallSelectionDemo();
    void ResetItemFromDemoScene();
    void Onclick_Call_VideoScript();
    void Onclick_WatchVideo();
    void OnPointer_Down(int getPressedVal);
    void OnPointer_Up();
    void HideButtonSprites();
    void Quit();

    // The intro camera loop: each step schedules the next.
    void StartMoveCam();
    void Whait4AWhile();
    void StartCam1Anim2();
    void EndOfCam3();

    static void reflect(engine::TypeBuilder<MyMenuScript>& t);

  private:
    // Scene set-up faults, each logged once per component rather than every frame.
    enum Warning : uint32_t {
        k_no_click_source = 1u << 0,
        k_no_loading_fill = 1u << 1,
        k_no_moving_cam = 1u << 2,
        k_no_depth_of_field = 1u << 3,
        k_no_light = 1u << 4,
        k_press_past_end = 1u << 5,
        k_no_press_image = 1u << 6,
        k_no_texts = 1u << 7,
        k_stop_past_end = 1u << 8,
        k_no_selection_cam = 1u << 9,
        k_lock_objects = 1u << 10,
        k_no_message = 1u << 11,
    };
    bool first_time(Warning w);

    void play_click();
    void set_focus(float distance);
    void light_up_moving_cam();
    void play_intro_clip(const char* clip, void (MyMenuScript::*next)());
    // A stored choice the player does not own (a try-out of a locked item cut short by a kill) goes back
    // to the starting item; the weapon's strength follows the weapon kept.
    void keep_owned_items();
    void resume_stored_level();

    void step_loading_bar();
    void show_press_look();
    void write_texts();
    void show_current_screen();
    void glide_selection_camera();
    void show_arrows();
    void show_lock_state();

    // The advertising controller's calls (nothing when the run has none); the menu never waits for them.
    void show_interstitial();
    void show_rect_banner();
    void hide_rect_banner();
    void show_rewarded_ad();  // the secondary network first

    engine::Ref<engine::DepthOfField> dofLayer;
    float loading_fill_ = 0;  // the bar's progress, also when the scene gave no image for it
    engine::WarnOncePerKey<Warning> warned_;
    // What the texts show, so they are written (and laid out) again only when it changes.
    int64_t shown_coins_ = INT64_MIN;
    int64_t shown_price_ = INT64_MIN;
};
