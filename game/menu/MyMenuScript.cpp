// The main menu. Its start sets the store up for a first run and undoes a try-out; every frame it fills the
// loading bar, shows the press look, the coin and price texts, the screen asked for, glides the carousel
// camera to the item in view and shows the arrows and the lock state of that item. The intro camera loops
// through two clips as a chain of delayed calls for as long as the menu is loaded.
//
// Scene set-up faults (an unset reference, an index past an array's end) are skipped with a log line, once
// per cause.
#include "game/menu/MyMenuScript.h"

#include <charconv>
#include <span>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/platform/PlatformSettings.h"
#include "engine/render/Light.h"
#include "engine/store/ProgressStore.h"
#include "game/ads/GoogleAdMobControllerUpdate.h"
#include "game/creatures/AnimalsTurn.h"
#include "game/menu/SelectionDemoScript.h"
#include "game/missions/LevelScript.h"
#include "game/state/LoadingBar.h"
#include "game/state/ProgressKeys.h"
#include "game/state/SceneIndices.h"

using engine::SceneObject;

namespace {

// Runs the menu from class-wide state: controls change values such as scrnContr and charContr, and
// update() turns them into what is shown. Starting play takes two stages: LoadAnyLevel notes the
// kind of start in wichLvl and sets the loading bar going, and the full bar then loads the scene.
// Purchases and choices go to the progress store, from which coins and lock state are read back
// every frame. Because the statics outlive the scene, start() has to put them back before the
// first frame.
constexpr float k_glide_rate = 7;
constexpr int k_price_step = 50;
constexpr float k_message_time = 3;
constexpr float k_intro_pause = 3;
constexpr float k_intro_light = 3;
// What counts is that this is not 0, the value start() takes for a first run.
constexpr int k_first_run_marker = 11;
constexpr int k_first_weapon = 0;
constexpr int k_first_torch = 4;
// The item index splits here: 0 to 3 are weapons, and from 4 up to k_item_count they are torches.
constexpr int k_last_weapon = 3;

// Null stands for an index outside the list as well as for an empty entry, so callers need one
// test. Negative values are refused before the cast, which would turn them into huge positions.
SceneObject* at(const std::vector<engine::ObjectRef>& list, int index) {
    if (index < 0 || index >= static_cast<int>(list.size())) return nullptr;
    return list[static_cast<size_t>(index)].get();
}

// Passes over an unset reference without a log line; a caller that wants one checks beforehand, as
// show_lock_state does.
void set_active(const engine::ObjectRef& ref, bool on) {
    if (SceneObject* o = ref.get()) o->set_active(on);
}

// Guards buying and selecting, where a wrong index would otherwise end up in a store key or as the
// stored choice.
bool is_item(int index) {
    return index >= 0 && index < MyMenuScript::k_item_count;
}

bool is_weapon(int index) {
    return index >= k_first_weapon && index <= k_last_weapon;
}

bool is_torch(int index) {
    return index >= k_first_torch && index < MyMenuScript::k_item_count;
}

// "UnlockBtns" and the index in decimal, built in `buffer` (no allocation: the lock state is read every
// frame).
std::string_view unlock_key(char (&buffer)[24], int index) {
    constexpr std::string_view prefix = keys::UnlockBtnsPrefix;
    // copy() adds no terminator, and none is needed, since the view below carries its own length.
    prefix.copy(buffer, prefix.size());
    // Index 6 gives "UnlockBtns6". The prefix takes 10 characters and the longest int 11, so 24
    // are enough.
    const auto end = std::to_chars(buffer + prefix.size(), buffer + sizeof buffer, index).ptr;
    // The view points into the caller's buffer and must not outlive it.
    return {buffer, static_cast<size_t>(end - buffer)};
}

// Exactly 1 means owned. The key's buffer lives until the read has returned.
bool owned(engine::ProgressStore& store, int index) {
    char key[24];
    return store.read(unlock_key(key, index)) == 1;
}

// Writes `value` as the text's digits when they differ from what `shown` says it holds.
void show_number(engine::Text* text, int64_t value, int64_t& shown) {
    // `shown` records the last number written here; a change made to the text by other code goes
    // unnoticed until the value itself changes.
    if (!text || value == shown) return;
    // The longest int64_t takes 20 characters with its sign, so the conversion has room.
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    text->text.assign(digits, end);
    shown = value;
}

}  // namespace

// Asking uses up the one log line for that cause, so callers test for the fault first and call
// this last in the condition.
bool MyMenuScript::first_time(Warning w) {
    return warned_.first(w);
}

// ---- menu start -------------------------------------------------------------------------------------------

void MyMenuScript::start() {
    // The scale is global, and the carousel's glide depends on frame time, so a scale left by
    // another scene would change its pace.
    engine::set_time_scale(1);
    engine::ProgressStore& store = engine::store();
    // The marker and the starting torch go in one write, so a run cut short here does not leave
    // the store marked as set up without its torch.
    if (store.read(keys::Initialization) == 0)
        store.write_all({{keys::Initialization, k_first_run_marker}, {keys::Torches, k_first_torch}});

    // A 1 left in this static would set the bar filling without anyone having chosen to play.
    loadingContrler = 0;
    loading_fill_ = 0;
    if (engine::Image* fill = loadingFill.get()) fill->set_fill_amount(0);
    // -1 differs from the 0 that a release leaves in isPressed, so no button looks pressed before
    // the first touch.
    passPressed = -1;
    engine::set_time_scale(1);
    engine::platform::set_screen_sleep_never();

    // The price at the carousel's starting point; LEFT_Char and RIGHT_Char count down and up from
    // it.
    charCoinContr = 1;
    watchVidBool = true;
    scrnContr = 0;
    charContr = 0;

    if (engine::AnimationPlayer* cam = movingCam.get())
        dofLayer = cam->object().get_component_in_children<engine::DepthOfField>(true);
    if (engine::DepthOfField* dof = dofLayer.get()) {
        dof->set_enabled(true);
    } else if (first_time(k_no_depth_of_field)) {
        engine::log::warning(
            "MyMenuScript on \"%s\": movingCam has no DepthOfField; the intro loop keeps one focus",
            object().name().c_str());
    }

    // Makes the first weapon owned without a purchase, so the carousel offers it for selecting
    // instead of buying.
    store.write(keys::UnlockBtns(k_first_weapon), 1);
    StartMoveCam();
    // Comes before keep_owned_items: a normal return from a try-out is put back quietly here, and
    // the warning there is left for one that was cut short.
    ResetItemFromDemoScene();
    keep_owned_items();
    hide_rect_banner();
}

// A try-out stores its item before it is bought, so the stored choice is checked on each menu
// start. The starting items 0 and 4 pass without a look at their unlock entries. A stored torch 6
// that was not bought falls back to 4, and a stored weapon 5 to 0, because 5 is no weapon index.
void MyMenuScript::keep_owned_items() {
    engine::ProgressStore& store = engine::store();
    const int weapon = store.read(keys::Weapons);
    const int torch = store.read(keys::Torches);
    const bool keep_weapon = weapon == k_first_weapon || (is_weapon(weapon) && owned(store, weapon));
    const bool keep_torch = torch == k_first_torch || (is_torch(torch) && owned(store, torch));
    const int kept_weapon = keep_weapon ? weapon : k_first_weapon;
    if (!keep_weapon || !keep_torch) {
        engine::log::warning(
            "MyMenuScript: the stored weapon %d / torch %d is not owned (a try-out cut short?); back to "
            "weapon %d / torch %d",
            weapon, torch, kept_weapon, keep_torch ? torch : k_first_torch);
        // Both choices are written together, the valid one with its own value again.
        store.write_all({{keys::Weapons, kept_weapon}, {keys::Torches, keep_torch ? torch : k_first_torch}});
    }
    // Needed also when nothing was corrected: damageRounds is a static, and after a restart of the
    // game it has to be filled from the store again.
    AnimalsTurn::damageRounds = kept_weapon;
}

// Clears the flag as it is used, so one try-out causes one reset. Both choices go back to the
// starting items, whichever of the two was tried.
void MyMenuScript::ResetItemFromDemoScene() {
    if (SelectionDemoScript::resetItemFromDemoScene != 1) return;
    SelectionDemoScript::resetItemFromDemoScene = 0;
    engine::store().write_all({{keys::Weapons, k_first_weapon}, {keys::Torches, k_first_torch}});
    // As selecting weapon 0 and then torch 4 would leave it.
    SelectionDemoScript::isWeaponDemo = 2;
}

// ---- the per-frame step -----------------------------------------------------------------------------------

void MyMenuScript::update() {
    step_loading_bar();
    show_press_look();
    write_texts();
    show_current_screen();
    glide_selection_camera();
    show_arrows();
    show_lock_state();
}

void MyMenuScript::step_loading_bar() {
    if (loadingContrler != 1) return;
    if (!loadingFill && first_time(k_no_loading_fill))
        engine::log::warning("MyMenuScript on \"%s\": loadingFill is not set; the bar fills unseen",
                             object().name().c_str());
    // Progress is kept in loading_fill_, not in the image, so the bar runs to its end and the load
    // follows even when no image is set.
    if (!loading_bar::step(loading_fill_, loadingFill.get())) return;
    // Cleared before the load is asked for, so that a further frame of the menu does not ask
    // again.
    loadingContrler = 0;
    // 0 and 2 both begin a new game; they differ in LoadAnyLevel, where 0 first looks at whether
    // one was started before.
    if (wichLvl == 0 || wichLvl == 2)
        NewGame();
    else if (wichLvl == 1)
        resume_stored_level();
}

void MyMenuScript::resume_stored_level() {
    engine::scenes().load(scenes_list::stored_level());
}

// A button counts as held while both values agree. OnPointer_Down(3) sets both to 3, which hides
// image 3 and shows sprite 3; OnPointer_Up sets isPressed to 0, and the mismatch brings the normal
// look back.
void MyMenuScript::show_press_look() {
    if (isPressed != passPressed) {
        HideButtonSprites();
        return;
    }
    SceneObject* button = at(pressNreleaseBtns, isPressed);
    SceneObject* sprite = at(pressNreleaseSprites, passPressed);
    if (!button || !sprite) {
        if (first_time(k_press_past_end))
            engine::log::warning(
                "MyMenuScript on \"%s\": no pressed look for button %d (%zu buttons, %zu sprites); skipped",
                object().name().c_str(), isPressed, pressNreleaseBtns.size(), pressNreleaseSprites.size());
        return;
    }
    if (engine::Image* image = button->get_component<engine::Image>()) {
        // The image is made transparent and the object left active, so the button stays in place
        // beneath its sprite.
        image->set_color({1, 1, 1, 0});
    } else if (first_time(k_no_press_image)) {
        engine::log::warning("MyMenuScript: press-look button \"%s\" has no Image; only its sprite shows",
                             button->name().c_str());
    }
    sprite->set_active(true);
}

// Restores every button and sprite, so it need not know which one was held. It runs on each frame
// in which the two press values differ.
void MyMenuScript::HideButtonSprites() {
    for (const engine::ObjectRef& ref : pressNreleaseBtns)
        if (SceneObject* button = ref.get())
            if (engine::Image* image = button->get_component<engine::Image>()) image->set_color({1, 1, 1, 1});
    for (const engine::ObjectRef& ref : pressNreleaseSprites)
        set_active(ref, false);
}

void MyMenuScript::write_texts() {
    engine::Text* coins = coinsText.get();
    engine::Text* price = charCoinText.get();
    if ((!coins || !price) && first_time(k_no_texts))
        engine::log::warning(
            "MyMenuScript on \"%s\": coinsText or charCoinText is not set; it is not written",
            object().name().c_str());
    // The shown_ members let both texts be checked every frame but rewritten just when their
    // number changes.
    show_number(coins, engine::store().read(keys::Coins), shown_coins_);
    show_number(price, charCoinContr, shown_price_);
}

// Setting scrnContr is all it takes to change screen. A number outside the list turns every screen
// off.
void MyMenuScript::show_current_screen() {
    const int count = static_cast<int>(allScreens.size());
    for (int i = 0; i < count; ++i)
        if (SceneObject* screen = allScreens[static_cast<size_t>(i)].get())
            screen->set_active(i == scrnContr);
}

// Moves the camera a share of the remaining way each frame, so it starts fast and slows as it
// nears the stop. A change of charContr during a glide simply bends it towards the new stop.
void MyMenuScript::glide_selection_camera() {
    SceneObject* cam = selectionCam.get();
    SceneObject* stop = at(weaponLerpPoints, charContr);
    if (!cam || !stop) {
        if (!cam && first_time(k_no_selection_cam))
            engine::log::warning(
                "MyMenuScript on \"%s\": selectionCam is not set; the carousel does not glide",
                object().name().c_str());
        if (cam && first_time(k_stop_past_end))
            engine::log::warning(
                "MyMenuScript on \"%s\": no camera stop for item %d (%zu stops); the camera stays where it "
                "is",
                object().name().c_str(), charContr, weaponLerpPoints.size());
        return;
    }
    // At 60 frames a second the share is 7/60, about 0.12. A 0.2 s frame would give 1.4 and
    // overshoot, so the clamp makes it land on the stop.
    const float t = engine::clamp01(k_glide_rate * engine::time().delta());
    engine::Transform& tr = cam->transform();
    tr.set_position(engine::lerp(tr.position(), stop->transform().position(), t));
}

// Hiding an arrow at its end of the range is what keeps charContr within it, as LEFT_Char and
// RIGHT_Char do not check the bounds themselves.
void MyMenuScript::show_arrows() {
    set_active(leftCharBtn, charContr > min_Index);
    set_active(rightCharBtn, charContr < max_Index);
}

void MyMenuScript::show_lock_state() {
    if ((!lock_ || !buyForCoinsBtn || !selectBtn || !purchaseBtn) && first_time(k_lock_objects))
        engine::log::warning(
            "MyMenuScript on \"%s\": lock_, buyForCoinsBtn, selectBtn or purchaseBtn is not set; skipped",
            object().name().c_str());
    // Read from the store each frame, so a purchase changes the buttons without UnclockCharacter
    // having to touch them.
    const bool unlocked = owned(engine::store(), charContr);
    set_active(lock_, !unlocked);
    set_active(buyForCoinsBtn, !unlocked);
    set_active(purchaseBtn, !unlocked);
    set_active(selectBtn, unlocked);
}

// ---- screens and starting play ----------------------------------------------------------------------------

void MyMenuScript::play_click() {
    engine::SoundSource* source = audSrc.get();
    if (!source) {
        if (first_time(k_no_click_source))
            engine::log::warning("MyMenuScript on \"%s\": audSrc is not set; the click sound is skipped",
                                 object().name().c_str());
        return;
    }
    source->play_one_shot(clickSound, 1);
}

// The screen itself changes through scrnContr when show_current_screen next runs; the switch adds
// what a few screens need besides. Screen 4 is the one shown while the bar fills, and each call
// for it raises the stored Loading count.
void MyMenuScript::All_Screen(int passScrnConter) {
    play_click();
    scrnContr = passScrnConter;
    switch (passScrnConter) {
        case 0:
            hide_rect_banner();
            break;
        case 2:
            show_interstitial();
            show_rect_banner();
            break;
        case 4:
            keys::increment(engine::store(), keys::Loading);
            show_interstitial();
            break;
        default:
            break;
    }
}

void MyMenuScript::LoadAnyLevel(int pasWichLvl) {
    // Kept because the scene loads many frames later, when step_loading_bar has to know which
    // start was chosen.
    wichLvl = pasWichLvl;
    switch (pasWichLvl) {
        case 0:
            PlayNewLevel();
            break;
        case 1:
            PlayResumeLevel();
            break;
        case 2:
            // Starts the bar straight away, without the Reset check that case 0 goes through in
            // PlayNewLevel.
            loadingContrler = 1;
            All_Screen(4);
            break;
        default:
            break;
    }
}

void MyMenuScript::PlayNewLevel() {
    SelectionDemoScript::isWeaponDemo = 0;
    play_click();
    engine::ProgressStore& store = engine::store();
    // Anything but 0 means a game has been started before. The bar is then left alone, so nothing
    // loads until another choice is made.
    if (store.read(keys::Reset) != 0) {
        All_Screen(3);  // a game was started before: starting over is asked first
        return;
    }
    // From now on PlayResumeLevel finds a game to resume, and the next PlayNewLevel asks first.
    store.write(keys::Reset, 1);
    loadingContrler = 1;
    All_Screen(4);
}

// Relies on the Reset mark that PlayNewLevel writes: with 1 the bar starts and the stored level
// loads when it is full, otherwise a message says there is nothing to resume.
void MyMenuScript::PlayResumeLevel() {
    SelectionDemoScript::isWeaponDemo = 0;
    play_click();
    if (engine::store().read(keys::Reset) == 1) {
        loadingContrler = 1;
        All_Screen(4);
    } else if (SceneObject* message = noLevelSavedYet.get()) {
        message->set_active(true);
    } else if (first_time(k_no_message)) {
        engine::log::warning("MyMenuScript on \"%s\": noLevelSavedYet is not set; nothing to resume, unsaid",
                             object().name().c_str());
    }
    invoke(&MyMenuScript::HideMsg, k_message_time);
}

// The first level has to be stored before the intro loads, because the intro ends by loading
// whatever level the store holds.
void MyMenuScript::NewGame() {
    engine::store().write(keys::MyLevel, scenes_list::FirstLevel);
    engine::scenes().load(scenes_list::IntroName);
}

void MyMenuScript::HideMsg() {
    play_click();
    set_active(noLevelSavedYet, false);
}

// ---- the carousels ----------------------------------------------------------------------------------------

void MyMenuScript::Minimum_Index(int pasmin_Index) {
    // Also brings the range's first item into view: a call with 4 sets both values to 4, and the
    // camera glides to stop 4.
    min_Index = charContr = pasmin_Index;
}

// Leaves the item in view as it is; Minimum_Index is the one that moves it.
void MyMenuScript::Maximum_Index(int pasMax_Index) {
    max_Index = pasMax_Index;
}

// The price is counted along with the steps, not looked up by item: from 1, two steps right give
// 101 and one step back 51.
void MyMenuScript::LEFT_Char() {
    charContr -= 1;
    Weapon_Description();
    charCoinContr -= k_price_step;
}

void MyMenuScript::RIGHT_Char() {
    charContr += 1;
    // Has to follow the change of charContr, which it reads to choose the description.
    Weapon_Description();
    charCoinContr += k_price_step;
}

// Exactly the entry at charContr is switched on; an index past the list hides all of them.
void MyMenuScript::Weapon_Description() {
    const int count = static_cast<int>(weapDescrion.size());
    for (int i = 0; i < count; ++i)
        set_active(weapDescrion[static_cast<size_t>(i)], i == charContr);
}

void MyMenuScript::UnclockCharacter() {
    if (!is_item(charContr)) {
        engine::log::warning("MyMenuScript: there is no item %d to buy; nothing bought", charContr);
        return;
    }
    engine::ProgressStore& store = engine::store();
    const int coins = store.read(keys::Coins);
    // Having just the price is enough: 101 coins at a price of 101 leave 0, and 120 leave 19.
    if (coins < charCoinContr) {
        engine::log::info("Not Enough Coins");
        return;
    }
    // The item and its price in one write: a kill never leaves one without the other.
    const std::string item_key = keys::UnlockBtns(charContr);
    const bool premium = charContr == 2 || charContr == 3 || charContr == 6 || charContr == 7;
    const engine::StoreEntry writes[] = {
        {item_key, 1}, {keys::Coins, coins - charCoinContr}, {keys::IsAnyWeaponPurchased, 1}};
    // The purchase mark stands last in the array so that a span of two leaves it out: items 2, 3,
    // 6 and 7 write all three entries, the others the item and the coins.
    store.write_all(std::span(writes, premium ? 3 : 2));
}

// Serves both carousels, telling them apart by index. Ownership is not asked about, which lets
// CallSelectionDemo try an item before it is bought; keep_owned_items checks the choice at the
// next menu start.
void MyMenuScript::ItemSelected() {
    if (!is_item(charContr)) {
        engine::log::warning("MyMenuScript: there is no item %d to select; the choice is kept", charContr);
        return;
    }
    if (charContr > k_last_weapon) {
        engine::store().write(keys::Torches, charContr);
        SelectionDemoScript::isWeaponDemo = 2;
    } else {
        engine::store().write(keys::Weapons, charContr);
        // Keeps the static in step with the stored weapon; choosing a torch leaves it alone.
        AnimalsTurn::damageRounds = charContr;
        SelectionDemoScript::isWeaponDemo = 1;
    }
}

// Stores the item in view as the current choice before the scene changes, and the menu's start
// undoes that afterwards.
void MyMenuScript::CallSelectionDemo() {
    ItemSelected();
    LevelScript::isAnyTorchEnabled = 1;
    engine::scenes().load(scenes_list::SelectionDemo);
}

// ---- rewarded ads, press look, quit -----------------------------------------------------------------------

void MyMenuScript::Onclick_Call_VideoScript() {
    // Turns Onclick_WatchVideo off until start() sets the flag again.
    watchVidBool = false;
    keys::increment(engine::store(), keys::RewadedScore);
    show_rewarded_ad();
}

void MyMenuScript::Onclick_WatchVideo() {
    if (watchVidBool) show_rewarded_ad();
}

void MyMenuScript::OnPointer_Down(int getPressedVal) {
    isPressed = passPressed = getPressedVal;
}

void MyMenuScript::OnPointer_Up() {
    // passPressed keeps its value; the difference between the two is how show_press_look
    // recognises the release.
    isPressed = 0;
}

void MyMenuScript::Quit() {
    engine::platform::quit();
}

// ---- the intro camera loop --------------------------------------------------------------------------------

void MyMenuScript::set_focus(float distance) {
    if (engine::DepthOfField* dof = dofLayer.get()) dof->focus_distance = distance;
}

// A missing camera is not logged here, because play_intro_clip has run first in both callers and
// reports it.
void MyMenuScript::light_up_moving_cam() {
    engine::AnimationPlayer* cam = movingCam.get();
    engine::Light* light = cam ? cam->object().get_component_in_children<engine::Light>(true) : nullptr;
    if (light) {
        light->intensity = k_intro_light;
    } else if (cam && first_time(k_no_light)) {
        engine::log::warning("MyMenuScript: movingCam \"%s\" has no Light; the intro stays unlit",
                             cam->object().name().c_str());
    }
}

// Plays `clip` on the intro camera and schedules `next` after its length (at once without a camera).
void MyMenuScript::play_intro_clip(const char* clip, void (MyMenuScript::*next)()) {
    // Stays 0 when there is no camera, so the next step is still scheduled and the loop goes on
    // with its pauses alone.
    float length = 0;
    if (engine::AnimationPlayer* cam = movingCam.get()) {
        cam->play(clip);
        length = cam->clip_length(clip);
    } else if (first_time(k_no_moving_cam)) {
        engine::log::warning("MyMenuScript on \"%s\": movingCam is not set; the intro loop moves nothing",
                             object().name().c_str());
    }
    invoke(next, length);
}

// One round is this clip, a 3 s pause, the second clip and another 3 s pause, each with its own
// focus distance. Clips of 10 s and 8 s would make a round of 24 s.
void MyMenuScript::StartMoveCam() {
    play_intro_clip("Cam1Anim", &MyMenuScript::Whait4AWhile);
    set_focus(1);
    light_up_moving_cam();
}

void MyMenuScript::Whait4AWhile() {
    set_focus(2.5f);
    // The pause is counted from the end of the first clip, since this step was itself scheduled by
    // that clip's length.
    invoke(&MyMenuScript::StartCam1Anim2, k_intro_pause);
}

void MyMenuScript::StartCam1Anim2() {
    play_intro_clip("Cam1Anim2", &MyMenuScript::EndOfCam3);
    set_focus(0.45f);
    light_up_moving_cam();
}

// Closes the loop by scheduling its first step again, so start() needs to call StartMoveCam just
// once.
void MyMenuScript::EndOfCam3() {
    set_focus(12);
    invoke(&MyMenuScript::StartMoveCam, k_intro_pause);
}

// ---- the advertising controller ---------------------------------------------------------------------------

void MyMenuScript::show_interstitial() {
    // Without an advertising controller Instance() gives null and the call is skipped; the menu
    // goes on either way.
    if (GoogleAdMobControllerUpdate* ads = GoogleAdMobControllerUpdate::Instance()) ads->ShowInterstitialAd();
}

void MyMenuScript::show_rect_banner() {
    if (GoogleAdMobControllerUpdate* ads = GoogleAdMobControllerUpdate::Instance()) ads->ShowBannerRec();
}

void MyMenuScript::hide_rect_banner() {
    if (GoogleAdMobControllerUpdate* ads = GoogleAdMobControllerUpdate::Instance()) ads->HideBannerAdRec();
}

void MyMenuScript::show_rewarded_ad() {
    if (GoogleAdMobControllerUpdate* ads = GoogleAdMobControllerUpdate::Instance())
        ads->ShowRewardedAd_VexaAdPriority();
}

// ---- registration -----------------------------------------------------------------------------------------

void MyMenuScript::reflect(engine::TypeBuilder<MyMenuScript>& t) {
    // The quoted names are what scene data and bound controls refer to, so a member can be renamed
    // freely as long as its string stays the same.
    t.field("movingCam", &MyMenuScript::movingCam)
        .field("allScreens", &MyMenuScript::allScreens)
        .field("weaponLerpPoints", &MyMenuScript::weaponLerpPoints)
        .field("pressNreleaseBtns", &MyMenuScript::pressNreleaseBtns)
        .field("pressNreleaseSprites", &MyMenuScript::pressNreleaseSprites)
        .field("weapDescrion", &MyMenuScript::weapDescrion)
        .field("leftCharBtn", &MyMenuScript::leftCharBtn)
        .field("rightCharBtn", &MyMenuScript::rightCharBtn)
        .field("lock_", &MyMenuScript::lock_)
        .field("buyForCoinsBtn", &MyMenuScript::buyForCoinsBtn)
        .field("selectBtn", &MyMenuScript::selectBtn)
        .field("purchaseBtn", &MyMenuScript::purchaseBtn)
        .field("noLevelSavedYet", &MyMenuScript::noLevelSavedYet)
        .field("selectionCam", &MyMenuScript::selectionCam)
        .field("audSrc", &MyMenuScript::audSrc)
        .field("clickSound", &MyMenuScript::clickSound)
        .field("loadingFill", &MyMenuScript::loadingFill)
        .field("coinsText", &MyMenuScript::coinsText)
        .field("charCoinText", &MyMenuScript::charCoinText)
        .method("All_Screen", &MyMenuScript::All_Screen)
        .method("LoadAnyLevel", &MyMenuScript::LoadAnyLevel)
        .method("PlayNewLevel", &MyMenuScript::PlayNewLevel)
        .method("PlayResumeLevel", &MyMenuScript::PlayResumeLevel)
        .method("NewGame", &MyMenuScript::NewGame)
        .method("HideMsg", &MyMenuScript::HideMsg)
        .method("Minimum_Index", &MyMenuScript::Minimum_Index)
        .method("Maximum_Index", &MyMenuScript::Maximum_Index)
        .method("LEFT_Char", &MyMenuScript::LEFT_Char)
        .method("RIGHT_Char", &MyMenuScript::RIGHT_Char)
        .method("Weapon_Description", &MyMenuScript::Weapon_Description)
        .method("UnclockCharacter", &MyMenuScript::UnclockCharacter)
        .method("ItemSelected", &MyMenuScript::ItemSelected)
        .method("CallSelectionDemo", &MyMenuScript::CallSelectionDemo)
        .method("ResetItemFromDemoScene", &MyMenuScript::ResetItemFromDemoScene)
        .method("Onclick_Call_VideoScript", &MyMenuScript::Onclick_Call_VideoScript)
        .method("Onclick_WatchVideo", &MyMenuScript::Onclick_WatchVideo)
        .method("OnPointer_Down", &MyMenuScript::OnPointer_Down)
        .method("OnPointer_Up", &MyMenuScript::OnPointer_Up)
        .method("HideButtonSprites", &MyMenuScript::HideButtonSprites)
        .method("Quit", &MyMenuScript::Quit)
        .method("StartMoveCam", &MyMenuScript::StartMoveCam)
        .method("Whait4AWhile", &MyMenuScript::Whait4AWhile)
        .method("StartCam1Anim2", &MyMenuScript::StartCam1Anim2)
        .method("EndOfCam3", &MyMenuScript::EndOfCam3)
        .static_field("scrnContr", &scrnContr)
        .static_field("charContr", &charContr)
        .static_field("charCoinContr", &charCoinContr)
        .static_field("isPressed", &isPressed)
        .static_field("passPressed", &passPressed)
        .static_field("min_Index", &min_Index)
        .static_field("max_Index", &max_Index)
        .static_field("loadingContrler", &loadingContrler)
        .static_field("wichLvl", &wichLvl)
        .static_field("watchVidBool", &watchVidBool);
}
