// The level's flow and HUD (screens, countdown, loading bar, restart, click sound) and the items in hand
// (switching between weapon and torch, shots and what they do to zombies and the monster, torch charge).
#include "game/level/MyGamePlay.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/effects/CameraShake.h"
#include "engine/platform/PlatformSettings.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/ParticleSystem.h"
#include "engine/store/ProgressStore.h"
#include "engine/ui/Button.h"
#include "game/ads/GoogleAdMobControllerUpdate.h"
#include "game/creatures/ReturnToThePlayer.h"
#include "game/level/CommonScript.h"
#include "game/level/ZombieStrike.h"
#include "game/menu/SelectionDemoScript.h"
#include "game/missions/LH_Looser.h"
#include "game/missions/LevelScript.h"
#include "game/player/Controller.h"
#include "game/player/MyPlayer.h"
#include "game/state/LoadingBar.h"
#include "game/state/ProgressKeys.h"
#include "game/state/SceneIndices.h"

using engine::Quat;
using engine::SceneObject;
using engine::Vec3;

namespace {

// The countdown falls by 0.6 per unit of frame time, so from its start value 9 it reaches zero
// after 9 / 0.6 = 15 units, not 9.
constexpr float k_countdown_rate = 0.6f;
constexpr float k_countdown_start = 9;
constexpr float k_defeat_time_scale = 0.15f;
// Multiplied by the frame time this gives the share of the remaining way covered in one frame; at
// 0.02 per frame that is 0.064, or 6.4 %.
constexpr float k_defeat_camera_rate = 3.2f;
// The starting value of hitDistance: the defeat flight counts as finished once the camera is this
// close to camLerPoint.
constexpr float k_hit_distance = 9;
constexpr float k_tracer_life = 3;
// Added to the length of the "Fire" clip before the next shot is allowed.
constexpr float k_after_fire = 0.2f;
constexpr int k_last_bullet_images = 6;  // images 0-6 stand for the last seven bullets
constexpr int k_monster_hit_sound = 9;
constexpr int k_empty_click_sound = 13;
constexpr const char* k_shake_clip = "CamShakeOnFire";
// Replaces the part's local scale and doesn't multiply it, so applying it again on a later drain
// changes nothing.
constexpr Vec3 k_torch6_spent_scale{0.03267948f, 0.03267948f, 0.0365544f};

// Bounds-checked lookup for lists filled from outside the code. An index below 0 or past the end
// gives null, as does an entry whose reference holds nothing, so callers need a single null test.
template <class T>
T* at(const std::vector<engine::Ref<T>>& list, int index) {
    if (index < 0 || index >= static_cast<int>(list.size())) return nullptr;
    return list[static_cast<size_t>(index)].get();
}

SceneObject* at(const std::vector<engine::ObjectRef>& list, int index) {
    if (index < 0 || index >= static_cast<int>(list.size())) return nullptr;
    return list[static_cast<size_t>(index)].get();
}

}  // namespace

// Warnings are keyed by flag and not by call site. Several places share a flag, for example
// k_no_monster in step_defeat_camera() and CallLH_Stunned(), so the first one to raise it silences
// the others.
bool MyGamePlay::first_time(Warning w) {
    return warned_.first(w);
}

// Reads the store on each call. The result is within 4-7 whatever the store holds, because it is
// used as an index into weaponSelected, where torches follow the weapons 0-3. A bad stored value
// is left as it is: a stored 9 gives 4 here and stays 9 in the store.
int MyGamePlay::chosen_torch() {
    const int t = engine::store().read(keys::Torches);
    if (t >= 4 && t <= 7) return t;
    if (first_time(k_not_a_torch))
        engine::log::warning(
            "MyGamePlay: \"Torches\" holds %d, which is not a torch (4-7); the starting torch 4 is used", t);
    return 4;
}

// The weapon counterpart of chosen_torch(), with results 0-3. hit_monster() also branches on this
// number, so it is both a model index and the choice of what a hit does.
int MyGamePlay::chosen_weapon() {
    const int w = engine::store().read(keys::Weapons);
    if (w >= 0 && w <= 3) return w;
    if (first_time(k_not_a_weapon))
        engine::log::warning(
            "MyGamePlay: \"Weapons\" holds %d, which is not a weapon (0-3); the first weapon is used", w);
    return 0;
}

// Returns the reference that awake() looked up, or null. The absence is logged here once, so
// callers only need to skip their work and test c before logging a problem of their own.
CommonScript* MyGamePlay::common() {
    CommonScript* c = cmnObj.get();
    if (!c && first_time(k_no_common))
        engine::log::error(
            "MyGamePlay on \"%s\": no CommonScript in the scene; bullets images, shared sounds "
            "and the monster are skipped",
            object().name().c_str());
    return c;
}

// Null when weaponSelected is too short or the entry is empty. Unlike the first_time() warnings,
// this error is logged on each failing call.
engine::AnimationPlayer* MyGamePlay::item_model(int index) {
    engine::AnimationPlayer* model = at(weaponSelected, index);
    if (!model)
        engine::log::error(
            "MyGamePlay on \"%s\": weaponSelected has no item model for index %d (%zu entries); "
            "skipped",
            object().name().c_str(), index, weaponSelected.size());
    return model;
}

// ---- creation and level start -----------------------------------------------------------------------------

void MyGamePlay::awake() {
    engine::Engine& world = engine::world();
    cntler = world.find_object_of_type<Controller>();
    cmnObj = world.find_object_of_type<CommonScript>();
    click_source_ = object().get_component<engine::SoundSource>();

    // Both models are fetched whichever one is shown first, since the shot code uses weaponFetched
    // even when the level opens with the torch.
    torchFetched = item_model(chosen_torch());
    weaponFetched = item_model(chosen_weapon());

    const int demo = SelectionDemoScript::isWeaponDemo;
    if (demo == 0 || demo == 1) {
        // The model has to be active before the two tag lookups below, which find active objects
        // only; a muzzle flash or tracer point sitting under an inactive weapon would be missed.
        if (engine::AnimationPlayer* weapon = weaponFetched.get()) weapon->object().set_active(true);
        muzzleFlash = engine::find_with_tag("MuzzleFlash");
        engine::ParticleSystem* flash =
            muzzleFlash ? muzzleFlash->get_component<engine::ParticleSystem>() : nullptr;
        if (flash)
            flash->stop();
        else
            engine::log::warning(
                "MyGamePlay: no active object tagged \"MuzzleFlash\" with a ParticleSystem; shots "
                "show no flash");
        tracerPoint = engine::find_with_tag("TracerPoint");
        if (!tracerPoint)
            engine::log::warning(
                "MyGamePlay: no active object tagged \"TracerPoint\"; shots leave no tracer");
    } else if (demo == 2) {
        if (engine::AnimationPlayer* torch = torchFetched.get()) torch->object().set_active(true);
    }
}

// Puts the level's state back to its opening values. Most of it is static and outlives a scene
// load, so without these lines a restarted level would carry on with the old countdown, locks and
// defeat state.
void MyGamePlay::start() {
    // hit_monster() may have left the game in slow motion, and a reload doesn't undo that by
    // itself.
    engine::set_time_scale(1);
    counDownCntroler = 0;
    countDown = k_countdown_start;
    loadingContrler = 0;
    loading_fill_ = 0;
    if (engine::Image* fill = loadingFill.get()) fill->set_fill_amount(0);
    engine::platform::set_screen_sleep_never();

    hitDistance = k_hit_distance;
    firingContrlr = 1;
    // Must come before the switch below: OnClickWeaponSwitch() returns at once unless rukoZra is
    // 1, and a switch cut short by a scene load would have left it at 0.
    rukoZra = 1;
    weaponCounter = 0;
    torchCounter = 1;

    switch (SelectionDemoScript::isWeaponDemo) {
        case 0:
            set_joystick_images(false);
            OnClickWeaponSwitch(1);
            screenConter = 4;  // no click and no counter, unlike SelectScreen(4)
            break;
        case 1:
            OnClickWeaponSwitch(0);
            break;
        case 2:
            OnClickWeaponSwitch(1);
            break;
        default:
            break;
    }
    hide_rect_banner();

    // The recharge button is offered only when the charge is below full; with no charge image it
    // stays hidden.
    if (engine::SceneObject* btn = getTorchHealthBtn.get()) {
        const engine::Image* charge = torch_Health.get();
        btn->set_active(charge && charge->fill_amount() < 1);
    }
}

// ---- level flow -------------------------------------------------------------------------------------------

void MyGamePlay::play_click() {
    engine::SoundSource* source = click_source_.get();
    if (!source) {
        if (first_time(k_no_click_source))
            engine::log::warning(
                "MyGamePlay on \"%s\": no SoundSource on its object; the click sound is skipped",
                object().name().c_str());
        return;
    }
    source->play_one_shot(clickSound, 1);
}

// Switches the Image components and leaves the joystick objects active, so whatever else sits on
// them keeps running.
void MyGamePlay::set_joystick_images(bool on) {
    for (const engine::ObjectRef& ref : joyStick)
        if (SceneObject* stick = ref.get())
            if (engine::Image* image = stick->get_component<engine::Image>()) image->set_enabled(on);
}

// Records the screen to show; the objects themselves are switched by show_current_screen() in
// update(). Cases 2, 6 and 7 also raise a stored counter on each call, so calling this twice for
// one level end counts it twice.
void MyGamePlay::SelectScreen(int pasScrnCotr) {
    play_click();
    screenConter = pasScrnCotr;
    // Screen 1 is the one with the joysticks on and the banner hidden; every other number turns
    // the joystick images off.
    if (pasScrnCotr == 1) {
        set_joystick_images(true);
        hide_rect_banner();
        return;
    }
    set_joystick_images(false);
    switch (pasScrnCotr) {
        case 2:
            show_interstitial();
            show_rect_banner();
            keys::increment(engine::store(), keys::LevelClear);
            break;
        case 3:
            show_interstitial();
            show_rect_banner();
            break;
        case 6:
            show_rect_banner();
            show_interstitial();
            keys::increment(engine::store(), keys::LevelFailed);
            break;
        case 7:
            hide_rect_banner();
            keys::increment(engine::store(), keys::Loading);
            break;
        default:
            break;
    }
}

void MyGamePlay::BackToMenuScene() {
    play_click();
    show_interstitial();
    start_routine(loadlevel());
}

// Delays the move to the menu by 2 after the interstitial request, then starts the loading bar.
// The 1 in lvlLoadCntrolr makes step_loading_bar() load the menu when the bar is full, and screen
// 7 is selected while it fills.
engine::Routine MyGamePlay::loadlevel() {
    co_await engine::wait(2);
    loadingContrler = 1;
    lvlLoadCntrolr = 1;
    SelectScreen(7);
}

void MyGamePlay::Restart() {
    play_click();
    engine::scenes().load(engine::scenes().active_build_index());
}

// ---- the per-frame step -----------------------------------------------------------------------------------

void MyGamePlay::update() {
    step_loading_bar();
    write_hud_texts();
    show_current_screen();
    if (MyPlayer::camBoundFromMyPlayer == 0) step_defeat_camera();
    step_countdown();
}

// Runs only while loadingContrler is 1. The fill is kept in loading_fill_, so the bar still
// completes and the scene still changes when no image is set.
void MyGamePlay::step_loading_bar() {
    if (loadingContrler != 1) return;
    if (!loadingFill && first_time(k_no_loading_fill))
        engine::log::warning("MyGamePlay on \"%s\": loadingFill is not set; the bar fills unseen",
                             object().name().c_str());
    if (!loading_bar::step(loading_fill_, loadingFill.get())) return;
    // Cleared before the load, so that a finished bar asks for one scene load and not another on
    // the next frame.
    loadingContrler = 0;
    if (lvlLoadCntrolr == 2) {
        // The next level's number is stored first and then read back as the scene index to load,
        // so the saved progress and the loaded scene agree.
        engine::store().write(keys::MyLevel, onNextLvlConter);
        engine::scenes().load(engine::store().read(keys::MyLevel));
    } else if (lvlLoadCntrolr == 1) {
        engine::scenes().load(scenes_list::MenuName);
    }
}

// Runs every frame, so the ammunition and coin texts follow their values without anyone having to
// announce a change. One shared buffer is enough because each text takes its characters before the
// next number is formatted.
void MyGamePlay::write_hud_texts() {
    engine::Text* bullets = bullNumberTxt.get();
    engine::Text* coins = coinsGmply.get();
    if (bullets) {
        const auto r =
            std::to_chars(text_buffer_, text_buffer_ + sizeof text_buffer_, CommonScript::bullCounter);
        // to_chars writes no terminating zero; r.ptr marks the end of the digits and has to be
        // passed along.
        bullets->text.assign(text_buffer_, r.ptr);
    }
    if (coins) {
        const auto r = std::to_chars(text_buffer_, text_buffer_ + sizeof text_buffer_,
                                     engine::store().read(keys::Coins));
        coins->text.assign(text_buffer_, r.ptr);
    }
    if ((!bullets || !coins || !countDownText) && first_time(k_no_hud_text))
        engine::log::warning(
            "MyGamePlay on \"%s\": bullNumberTxt, coinsGmply or countDownText is not set; that "
            "text is not written",
            object().name().c_str());
}

// Applied to the whole list every frame, so screenConter decides alone: a listed screen switched
// elsewhere is set back on the next update. A number with no entry in the list hides all of them.
void MyGamePlay::show_current_screen() {
    const int count = static_cast<int>(allScreens.size());
    for (int i = 0; i < count; ++i)
        if (SceneObject* screen = allScreens[static_cast<size_t>(i)].get())
            screen->set_active(i == screenConter);
}

// Idle until counDownCntroler is set to 1 from elsewhere. The value isn't refilled when it runs
// out; start() is what sets it to 9.
void MyGamePlay::step_countdown() {
    if (counDownCntroler != 1) return;
    countDown -= k_countdown_rate * engine::time().delta();
    if (engine::Text* text = countDownText.get()) {
        const auto r =
            std::to_chars(text_buffer_, text_buffer_ + sizeof text_buffer_, std::lround(countDown));
        text->text.assign(text_buffer_, r.ptr);
    }
    if (countDown <= 0) {
        // Stops the count before choosing screen 6, so that the failure is added to the store once
        // and not on every following frame.
        counDownCntroler = 0;
        SelectScreen(6);
    }
}

// Called every frame while MyPlayer::camBoundFromMyPlayer is 0. It eases the camera towards
// camLerPoint and, once near enough, swaps the monster for the defeat figure. hitDistance doubles
// as the state: positive while the figure is still to come, -1 once that has been dealt with.
void MyGamePlay::step_defeat_camera() {
    SceneObject* cam = cntler ? cntler->_camera.get() : nullptr;
    SceneObject* end = camLerPoint.get();
    if (cam && end) {
        engine::Transform& t = cam->transform();
        // Clamped to 1 so a long frame lands on the end point and doesn't overshoot; that happens
        // from a frame time of 1 / 3.2 = 0.3125 upwards.
        const float step = engine::clamp01(engine::time().delta() * k_defeat_camera_rate);
        t.set_position(engine::lerp(t.position(), end->transform().position(), step));
        if (SceneObject* head = lookAtHead.get()) t.look_at(head->transform().position());
        // With hitDistance at -1 this test holds for any distance, so later frames keep moving the
        // camera but never reach the swap again.
        if (engine::distance(t.position(), end->transform().position()) > hitDistance) return;
    } else {
        // No flight to wait for: the figure goes in at once, and with it the way back to normal play.
        if (hitDistance < 0) return;
        if (first_time(k_no_defeat_camera))
            engine::log::error(
                "MyGamePlay on \"%s\": the defeat camera needs Controller._camera and camLerPoint; "
                "its flight is skipped",
                object().name().c_str());
    }
    // Set before the swap is tried, so a missing monster or figure leads to one attempt and not
    // one per frame.
    hitDistance = -1;
    CommonScript* c = common();
    SceneObject* monster = c ? c->main_MV.get() : nullptr;
    if (!monster) {
        if (first_time(k_no_monster))
            engine::log::error("MyGamePlay: CommonScript.main_MV is not set; no defeat figure is placed");
        // With no monster to replace, no figure will arrive to end the defeat, so play is handed
        // back here. c is passed on as it is and may be null.
        LH_Looser::restore_play(c);
        return;
    }
    swap_in_defeat_figure(*monster);
}

// Hides the monster and places the figure at its exact pose; the pose can still be read from the
// inactive object. In instantiate() LH_Looser is this class's template field, while in front of
// "::" the same name means the class, because that lookup ignores data members.
void MyGamePlay::swap_in_defeat_figure(SceneObject& monster) {
    monster.set_active(false);
    if (engine::instantiate(LH_Looser, monster.transform().position(), monster.transform().rotation()))
        return;
    // Nothing would ever bring the monster back or end the slow motion: undo the swap.
    engine::log::error("MyGamePlay: no defeat figure could be placed (LH_Looser); the monster stays");
    monster.set_active(true);
    LH_Looser::restore_play(cmnObj.get());
}

// ---- items in hand ----------------------------------------------------------------------------------------

void MyGamePlay::set_button_interactable(const engine::ObjectRef& button, const char* name, bool on) {
    SceneObject* o = button.get();
    engine::Button* b = o ? o->get_component<engine::Button>() : nullptr;
    if (b) {
        b->set_interactable(on);
    } else if (first_time(k_no_button)) {
        engine::log::warning("MyGamePlay on \"%s\": %s has no Button; its interactable flag is skipped",
                             object().name().c_str(), name);
    }
}

// Takes 1 to bring out the torch and anything else for the weapon. rukoZra is the lock: it drops
// to 0 here and returns to 1 when WeaponSwitch() has finished drawing, so taps in between are
// ignored.
void MyGamePlay::OnClickWeaponSwitch(int pasWEAPONoRtORCH) {
    if (rukoZra != 1) return;
    rukoZra = 0;
    WEAPONoRtORCH = pasWEAPONoRtORCH;
    set_button_interactable(torchBtn, "torchBtn", false);
    set_button_interactable(weaponBtn, "weaponBtn", false);
    if (SceneObject* fire = fireBtn.get()) fire->set_active(false);
    // No torch counts as enabled during the change; WeaponSwitch() sets this again once a torch is
    // fully drawn.
    LevelScript::isAnyTorchEnabled = 0;
    if (pasWEAPONoRtORCH == 1) {
        // Despite their names, weaponCounter is the model to put away and torchCounter the one to
        // bring out. With weapon 2 and torch 5 chosen, argument 1 gives 2 and 5, argument 0 gives
        // 5 and 2.
        weaponCounter = chosen_weapon();
        torchCounter = chosen_torch();
    } else {
        weaponCounter = chosen_torch();
        torchCounter = chosen_weapon();
    }
    start_routine(WeaponSwitch());
}

// Holsters one model, waits for the clip, then draws the other and waits again. The models are
// held as Ref and looked up anew after each wait, since either could be gone by then. A missing
// model counts as a clip of length 0, so the routine still reaches the end and releases the lock.
engine::Routine MyGamePlay::WeaponSwitch() {
    engine::Ref<engine::AnimationPlayer> away = item_model(weaponCounter);
    engine::Ref<engine::AnimationPlayer> in = item_model(torchCounter);

    float holster = 0;
    if (engine::AnimationPlayer* a = away.get()) {
        a->play("Holster");
        holster = a->clip_length("Holster");
    }
    co_await engine::wait(holster);

    if (engine::AnimationPlayer* a = away.get()) a->object().set_active(false);
    float draw = 0;
    if (engine::AnimationPlayer* b = in.get()) {
        // Activated before "Draw" is started, as the incoming model is normally inactive until
        // this point.
        b->object().set_active(true);
        b->play("Draw");
        draw = b->clip_length("Draw");
    }
    co_await engine::wait(draw);

    if (engine::AnimationPlayer* b = in.get()) b->play("Idle");
    rukoZra = 1;
    // Only the button for the item not in hand becomes usable, and the fire button comes back only
    // with the weapon.
    if (WEAPONoRtORCH == 1) {
        LevelScript::isAnyTorchEnabled = 1;
        set_button_interactable(weaponBtn, "weaponBtn", true);
        set_button_interactable(torchBtn, "torchBtn", false);
    } else {
        if (SceneObject* fire = fireBtn.get()) fire->set_active(true);
        set_button_interactable(weaponBtn, "weaponBtn", false);
        set_button_interactable(torchBtn, "torchBtn", true);
    }
}

// ---- firing -----------------------------------------------------------------------------------------------

void MyGamePlay::OnClickFire() {
    if (firingContrlr != 1) return;
    firingContrlr = 0;
    start_routine(ShootFire());
}

// The shot itself runs in shoot(), so that no pointer it looks up lives on in the routine across the wait.
engine::Routine MyGamePlay::ShootFire() {
    // On false there is nothing to wait for, and shoot() has already reopened the lock.
    if (!shoot()) co_return;
    float fire_length = 0;
    if (engine::AnimationPlayer* weapon = weaponFetched.get()) fire_length = weapon->clip_length("Fire");
    // A "Fire" clip of length 0.8 would hold the next shot back for 0.8 + 0.2 = 1. Without a
    // weapon model only the 0.2 remains.
    co_await engine::wait(fire_length + k_after_fire);

    firingContrlr = 1;
    if (engine::AnimationPlayer* weapon = weaponFetched.get()) weapon->play("Idle");
}

// Fires one bullet: shake, count, ray, hit, effects. Returns false only when no bullet was left,
// in which case nothing but the empty click happens. A missing camera, image or sound drops its
// own part and the bullet is still spent.
bool MyGamePlay::shoot() {
    CommonScript* c = common();
    if (CommonScript::bullCounter < 1) {
        // Needed here because ShootFire() leaves early on false; otherwise the fire button would
        // stay dead after the first empty click.
        firingContrlr = 1;
        engine::SoundSource* empty = c ? at(c->commonAudios, k_empty_click_sound) : nullptr;
        if (empty) {
            empty->set_enabled(true);
            empty->play();
        } else if (c && first_time(k_no_shared_sound)) {
            engine::log::warning(
                "MyGamePlay: CommonScript.commonAudios has no entry %d; the empty click is "
                "skipped",
                k_empty_click_sound);
        }
        return false;
    }

    SceneObject* cam = CommonScript::mainCam.get();
    engine::AnimationPlayer* shake = cam ? cam->get_component<engine::AnimationPlayer>() : nullptr;
    if (shake) {
        shake->play(k_shake_clip);
    } else if (first_time(k_no_main_camera)) {
        engine::log::error(
            "MyGamePlay: CommonScript.mainCam is missing or has no AnimationPlayer; shots neither "
            "shake it nor cast from it");
    }

    // Counted down first, so the new count is also the index of the image to hide: going from 7 to
    // 6 hides image 6, and the last bullet hides image 0. From 12 down to 7 no image changes.
    const int left = --CommonScript::bullCounter;
    if (left <= k_last_bullet_images && c) {
        if (SceneObject* image = at(c->bulletsUpperImgs, left)) {
            image->set_active(false);
        } else if (first_time(k_no_bullet_image)) {
            engine::log::warning("MyGamePlay: CommonScript.bulletsUpperImgs has no entry %d; skipped", left);
        }
    }

    engine::RaycastHit ray;
    const bool got = cam && engine::physics::raycast(cam->transform().position(), cam->transform().forward(),
                                                     engine::PhysicsWorld::k_unlimited, ray);
    // Overwritten on a miss too, so an earlier shot's hit never lingers. The kept form is stored
    // because strike_zombie() is given it later through hit_zombie().
    hit = got ? engine::KeptRaycastHit(ray) : engine::KeptRaycastHit();
    if (got && ray.object) {
        SceneObject& target = *ray.object;
        if (target.compare_tag("Morvane")) {
            hit_monster(chosen_weapon());
        } else if (shake) {
            // hit_monster() runs the shake clip at speed 4; a shot that lands on something else
            // returns it to normal.
            shake->set_speed(k_shake_clip, 1);
        }
        if (target.compare_tag("Zombie")) hit_zombie(target);
    }

    play_shot_effects();
    return true;
}

// The weapon decides the outcome. Weapon 0 does nothing to the monster, weapon 1 swaps in the
// defeat figure at once, and weapons 2 and 3 start the slow-motion defeat, where update() flies
// the camera before the swap.
void MyGamePlay::hit_monster(int weapon) {
    if (weapon < 1) return;
    CommonScript* c = common();
    if (weapon == 1) {
        isFromLit = 0;
        CallLH_Stunned();
    } else {
        screenConter = 0;
        // This zero is what makes update() call step_defeat_camera() from the next frame on.
        MyPlayer::camBoundFromMyPlayer = 0;
        Controller::camBoundFromContrlor = 0;
        engine::set_time_scale(k_defeat_time_scale);
        if (SceneObject* cams = c ? c->camCollections.get() : nullptr) cams->set_active(false);
    }
    if (SceneObject* cam = CommonScript::mainCam.get())
        if (auto* shake = cam->get_component<engine::AnimationPlayer>()) shake->set_speed(k_shake_clip, 4);
    if (engine::SoundSource* sound = c ? at(c->commonAudios, k_monster_hit_sound) : nullptr) {
        sound->set_enabled(true);
    } else if (c && first_time(k_no_shared_sound)) {
        engine::log::warning(
            "MyGamePlay: CommonScript.commonAudios has no entry %d; the monster-hit sound is "
            "skipped",
            k_monster_hit_sound);
    }
    ReturnToThePlayer::resetDist = 3;
    // This is the Controller's camera reference, separate from CommonScript::mainCam whose clip
    // was sped up above. Its shake effect is turned off and its field of view fixed at 60 for
    // weapons 1 to 3 alike.
    if (SceneObject* follow = cntler ? cntler->_camera.get() : nullptr) {
        if (auto* effect = follow->get_component<engine::CameraShake>()) effect->set_enabled(false);
        if (auto* camera = follow->get_component<engine::Camera>()) camera->field_of_view = 60;
    }
}

// strike_zombie() does the work and reports the result. Only a zombie that was knocked down gets
// the routine that brings it back; that routine takes its target from getZombieInfo, so the field
// must be set first.
void MyGamePlay::hit_zombie(SceneObject& zombie) {
    getZombieInfo = &zombie;
    if (strike_zombie(zombie, hit, this, common(), warned_uncounted_, "MyGamePlay") ==
        ZombieStrike::knocked_down)
        start_routine(ReactvateZombie());
}

// The weapon clip and sound, the flash and the tracer are independent: each missing piece is
// logged once and the others still play.
void MyGamePlay::play_shot_effects() {
    if (engine::AnimationPlayer* weapon = weaponFetched.get()) {
        weapon->play("Fire");
        if (auto* sound = weapon->object().get_component<engine::SoundSource>()) {
            sound->play();
        } else if (first_time(k_no_sound)) {
            engine::log::warning("MyGamePlay: the weapon model \"%s\" has no SoundSource; the shot is silent",
                                 weapon->object().name().c_str());
        }
    } else if (first_time(k_no_weapon)) {
        engine::log::error("MyGamePlay: no weapon model in hand; shots play no clip");
    }
    if (engine::ParticleSystem* flash =
            muzzleFlash ? muzzleFlash->get_component<engine::ParticleSystem>() : nullptr) {
        flash->play();
    } else if (first_time(k_no_muzzle_flash)) {
        engine::log::warning("MyGamePlay: no muzzle flash; skipped");
    }
    if (SceneObject* point = tracerPoint.get()) {
        if (SceneObject* copy =
                engine::instantiate(tracer, point->transform().position(), point->transform().rotation()))
            engine::destroy(copy, k_tracer_life);
    } else if (first_time(k_no_tracer_point)) {
        engine::log::warning("MyGamePlay: no tracer point; shots leave no tracer");
    }
}

engine::Routine MyGamePlay::ReactvateZombie() {
    co_await engine::wait(k_knocked_down_seconds);
    // Checked again after the wait, since the zombie may have been destroyed in the meantime.
    if (SceneObject* zombie = getZombieInfo.get()) zombie->set_active(true);
}

// The direct way to the defeat figure, without the camera flight or the slow motion. It is used
// for weapon 1 and is also registered for calls by name.
void MyGamePlay::CallLH_Stunned() {
    CommonScript* c = common();
    SceneObject* monster = c ? c->main_MV.get() : nullptr;
    if (!monster) {
        // A missing CommonScript was already logged by common(), so only a missing monster is
        // reported here.
        if (c && first_time(k_no_monster))
            engine::log::error("MyGamePlay: CommonScript.main_MV is not set; no defeat figure is placed");
        return;
    }
    swap_in_defeat_figure(*monster);
}

// ---- torch charge -----------------------------------------------------------------------------------------

void MyGamePlay::TorchConsumption(float consumptionVal) {
    engine::Image* charge = torch_Health.get();
    if (!charge) {
        if (first_time(k_no_torch_health))
            engine::log::error("MyGamePlay on \"%s\": torch_Health is not set; the torch does not drain",
                               object().name().c_str());
        return;
    }
    charge->set_fill_amount(charge->fill_amount() - consumptionVal);
    if (charge->fill_amount() > 0) return;
    if (SceneObject* btn = getTorchHealthBtn.get()) btn->set_active(true);
    const int torch = chosen_torch();
    // Only torches 6 and 7 have a spent look. For 4 and 5 common() isn't even asked, so a scene
    // without a CommonScript logs no error on their account.
    CommonScript* c = (torch == 6 || torch == 7) ? common() : nullptr;
    if (!c) return;
    if (torch == 7) {
        // Torch 7 shows its spent state by exchanging two lights, the original one off and the
        // dead one on.
        set_light(c->torch7DeadOrig, "torch7DeadOrig", false);
        set_light(c->torch7Dead, "torch7Dead", true);
    } else if (SceneObject* part = c->torch6Dead.get()) {
        part->transform().set_local_scale(k_torch6_spent_scale);
    }
}

// The missing-light warning is shared by both parts of torch 7, so if both are absent only the
// first is named in the log.
void MyGamePlay::set_light(const engine::ObjectRef& part, const char* name, bool on) {
    engine::Light* light = part ? part->get_component<engine::Light>() : nullptr;
    if (light) {
        light->set_enabled(on);
    } else if (first_time(k_no_light)) {
        engine::log::warning(
            "MyGamePlay: CommonScript.%s is not set or has no Light; the torch's spent look is "
            "skipped",
            name);
    }
}

// Passes the request to the LevelScript with the code 4; the charge itself isn't touched in this
// method.
void MyGamePlay::WatchVideoToGetTorchHealth() {
    if (LevelScript* level = engine::find_object_of_type<LevelScript>()) {
        level->WatchVideoToGetHint(4);
    } else if (first_time(k_no_level_script)) {
        engine::log::error("MyGamePlay: no LevelScript in the scene; the torch recharge offer is skipped");
    }
}

// ---- the advertising controller ---------------------------------------------------------------------------

void MyGamePlay::show_interstitial() {
    if (GoogleAdMobControllerUpdate* ads = GoogleAdMobControllerUpdate::Instance()) ads->ShowInterstitialAd();
}
void MyGamePlay::show_rect_banner() {
    if (GoogleAdMobControllerUpdate* ads = GoogleAdMobControllerUpdate::Instance()) ads->ShowBannerRec();
}
void MyGamePlay::hide_rect_banner() {
    if (GoogleAdMobControllerUpdate* ads = GoogleAdMobControllerUpdate::Instance()) ads->HideBannerAdRec();
}

// ---- registration -----------------------------------------------------------------------------------------

void MyGamePlay::reflect(engine::TypeBuilder<MyGamePlay>& t) {
    t.field("allScreens", &MyGamePlay::allScreens)
        .field("joyStick", &MyGamePlay::joyStick)
        .field("clickSound", &MyGamePlay::clickSound)
        .field("nonPlayModSond", &MyGamePlay::nonPlayModSond)
        .field("coinsGmply", &MyGamePlay::coinsGmply)
        .field("bullNumberTxt", &MyGamePlay::bullNumberTxt)
        .field("countDownText", &MyGamePlay::countDownText)
        .field("loadingFill", &MyGamePlay::loadingFill)
        .field("stabStabBtn", &MyGamePlay::stabStabBtn)
        .field("stabStabTxt", &MyGamePlay::stabStabTxt)
        .field("weaponSelected", &MyGamePlay::weaponSelected)
        .field("weaponBtn", &MyGamePlay::weaponBtn)
        .field("torchBtn", &MyGamePlay::torchBtn)
        .field("fireBtn", &MyGamePlay::fireBtn)
        .field("tracer", &MyGamePlay::tracer)
        .field("zombieHitImpact", &MyGamePlay::zombieHitImpact)
        .field("zombieRagDol", &MyGamePlay::zombieRagDol)
        .field("zombieDead", &MyGamePlay::zombieDead)
        .field("LH_Looser", &MyGamePlay::LH_Looser)
        .field("camLerPoint", &MyGamePlay::camLerPoint)
        .field("lookAtHead", &MyGamePlay::lookAtHead)
        .field("torch_Health", &MyGamePlay::torch_Health)
        .field("getTorchHealthBtn", &MyGamePlay::getTorchHealthBtn)
        .method("SelectScreen", &MyGamePlay::SelectScreen)
        .method("BackToMenuScene", &MyGamePlay::BackToMenuScene)
        .method("Restart", &MyGamePlay::Restart)
        .method("OnClickWeaponSwitch", &MyGamePlay::OnClickWeaponSwitch)
        .method("OnClickFire", &MyGamePlay::OnClickFire)
        .method("CallLH_Stunned", &MyGamePlay::CallLH_Stunned)
        .method("TorchConsumption", &MyGamePlay::TorchConsumption)
        .method("WatchVideoToGetTorchHealth", &MyGamePlay::WatchVideoToGetTorchHealth)
        .static_field("screenConter", &screenConter)
        .static_field("rukoZra", &rukoZra)
        .static_field("weaponCounter", &weaponCounter)
        .static_field("torchCounter", &torchCounter)
        .static_field("WEAPONoRtORCH", &WEAPONoRtORCH)
        .static_field("firingContrlr", &firingContrlr)
        .static_field("isFromLit", &isFromLit)
        .static_field("counDownCntroler", &counDownCntroler)
        .static_field("countDown", &countDown)
        .static_field("loadingContrler", &loadingContrler)
        .static_field("lvlLoadCntrolr", &lvlLoadCntrolr)
        .static_field("onNextLvlConter", &onNextLvlConter)
        .static_field("weaponFetched", &weaponFetched)
        .static_field("torchFetched", &torchFetched)
        .static_field("hitDistance", &hitDistance)
        .static_field("getZombieInfo", &getZombieInfo);
}
