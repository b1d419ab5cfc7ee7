// The story levels' events. The level is told apart by the store's "MyLevel", read at each decision: 7, 8
// and 10 have their own branches, every other level the common one. Bomb planting, its defence and the final
// scene are routines of this component; the trigger's branches and the zombie-attack timer run on delayed
// calls and the per-frame step.
#include "game/missions/Level4Script.h"

#include "engine/anim/AnimationPlayer.h"
#include "engine/audio/SoundSource.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/physics/Colliders.h"
#include "engine/store/ProgressStore.h"
#include "engine/ui/Button.h"
#include "game/creatures/AnimalsTurn.h"
#include "game/cutscenes/SoundAmbiensecScript.h"
#include "game/level/CommonScript.h"
#include "game/level/MyGamePlay.h"
#include "game/missions/L10_CarScript.h"
#include "game/missions/LevelScript.h"
#include "game/player/MyPlayer.h"
#include "game/state/ProgressKeys.h"

namespace {

constexpr int k_interlude_level = 7;
constexpr int k_light_level = 8;
constexpr int k_last_level = 10;
constexpr int k_fades_back_up_to = 6;  // FadeOutSingle fades the screen back only up to this level

constexpr size_t k_cue_sound = 1;     // the interlude's sound cue (also the crash's)
constexpr size_t k_level_sound = 10;  // silenced during the cue
// Entries of zombiesL7 that WeaponPurchasedOrNot turns into pickups; the list needs at least 20
// entries for both to be found.
constexpr size_t k_pickup_zombie_a = 18;
constexpr size_t k_pickup_zombie_b = 19;

// Shared by the camera swaps and by the routines that start DeactivatePlayerStuff and then wait
// beside it. They resume together because both sides use this same value.
constexpr float k_behind_fade = 3;
constexpr float k_cue_after = 3;
constexpr float k_interlude = 15;
constexpr float k_attack_timer = 10;
constexpr float k_attack_clip_lead = 2;
constexpr float k_bar_rate = 0.01f;  // per second: the bar fills in 100 s
constexpr float k_planting_shot = 20;
constexpr float k_portal_shot = 60;
constexpr float k_disc_box_after = 25;
constexpr float k_disc_box_fade = 1;
// The defence runs with this value; BombPlanting and FinalScene set 2 while their shots play.
constexpr int k_chasers_attack_planter = 1;

int stored_level() {
    return engine::store().read(keys::MyLevel);
}

}  // namespace

// May give null, so callers test the result. The routines ask again after a wait and do not keep
// the pointer across it, as the object may be gone by then.
CommonScript* Level4Script::common() {
    return refs_.scene_one(common_);
}

LevelScript* Level4Script::level() {
    return refs_.scene_one(level_);
}

MyGamePlay* Level4Script::gameplay() {
    return refs_.scene_one(mygply);
}

void Level4Script::select_screen(int n) {
    if (MyGamePlay* gp = gameplay()) gp->SelectScreen(n);
}

void Level4Script::set_common_audio(size_t index, bool on) {
    if (CommonScript* c = common())
        if (engine::SoundSource* s = refs_.entry(c->commonAudios, index, "CommonScript.commonAudios"))
            s->set_enabled(on);
}

void Level4Script::set_stab_controls_enabled(bool on) {
    MyGamePlay* gp = gameplay();
    if (!gp) return;
    if (engine::SceneObject* btn = refs_.object(gp->stabStabBtn, "MyGamePlay.stabStabBtn")) {
        if (auto* image = refs_.component<engine::Image>(gp->stabStabBtn, "MyGamePlay.stabStabBtn"))
            image->set_enabled(on);
        if (auto* button = refs_.component<engine::Button>(gp->stabStabBtn, "MyGamePlay.stabStabBtn"))
            button->set_enabled(on);
        // The icon is taken from the first child. The empty test comes first because front() on an
        // empty list is undefined; a button without children ends up in the report below.
        const auto& children = btn->transform().children();
        engine::Image* icon =
            children.empty() ? nullptr : children.front()->object().get_component<engine::Image>();
        if (icon) {
            icon->set_enabled(on);
        } else {
            refs_.report_missing("image on the stab button's child");
        }
    }
    if (auto* image = refs_.component<engine::Image>(gp->stabStabTxt, "MyGamePlay.stabStabTxt"))
        image->set_enabled(on);
}

// ---- level start and every frame ------------------------------------------------------------------------

void Level4Script::start() {
    // Looked up before WeaponPurchasedOrNot, which reaches the stab button through gameplay().
    mygply = engine::find_object_of_type<MyGamePlay>();
    WeaponPurchasedOrNot();
    // Both counters are static and outlive the scene. A bar counter left at 1 would start filling
    // in a level where no bomb has been planted.
    progressBarConter = 0;
    // A timer left running by the scene before would fire at once here, with no time of its own left.
    zombAtckrConter = 0;
    // The bar, the slowed clips and the disc box below belong to level 10; other levels are done
    // here.
    if (stored_level() != k_last_level) return;
    // Both copies of the progress are cleared: step_progress_bar goes by the image's fill when
    // there is an image and by bar_ when there is none.
    bar_ = 0;
    if (engine::Image* bar = refs_.get(progressBarL9, "progressBarL9")) bar->set_fill_amount(0);
    if (auto* anim = refs_.component<engine::AnimationPlayer>(portalViewDemoL9, "portalViewDemoL9"))
        anim->set_speed("Portal View", 0.2f);
    // At 0.13 the 20-second planting shot covers 2.6 seconds of the clip. Changing this speed or
    // k_planting_shot alone moves the point where the shot cuts off.
    if (auto* anim = refs_.component<engine::AnimationPlayer>(bombPlantingParent, "bombPlantingParent"))
        anim->set_speed("Bomb Planting", 0.13f);
    // Runs beside the rest of the level from its first moment; nothing waits for it.
    start_routine(FinalSceneStart());
}

void Level4Script::update() {
    const float dt = engine::time().delta();
    if (zombAtckrConter == 1) {
        zombAtckrTime -= dt;
        if (zombAtckrTime <= 0) {
            // Cleared before the routine starts, or the following frames would each start another
            // attack.
            zombAtckrConter = 0;
            start_routine(CallLevel7Failed());
        }
    }
    if (progressBarConter == 1) step_progress_bar(dt);
}

void Level4Script::step_progress_bar(float dt) {
    // The planter fell: the chasers have begun the bite duel that ends the attempt, and a bar filling on
    // would go on to the final scene and clear the level all the same.
    const engine::Image* health = bombPlantingManHealthL9.get();
    // A health image that is not set counts as a planter still standing, so the defence can still
    // be finished without it.
    if (health && health->fill_amount() <= 0) {
        progressBarConter = 0;
        engine::log::info("Level4Script: the bomb planter fell; the defence is lost and its bar stops");
        return;
    }
    engine::Image* bar = refs_.get(progressBarL9, "progressBarL9");
    // At a fill of 0.25 and a frame of 0.02 s the bar moves to 0.2502. The clamp keeps a long
    // frame from going past 1.
    bar_ = engine::clamp01((bar ? bar->fill_amount() : bar_) + k_bar_rate * dt);
    if (bar) bar->set_fill_amount(bar_);
    // The counter is cleared before FinalScene starts, so a full bar starts the scene once and is
    // not stepped again.
    if (bar_ >= 1) {
        progressBarConter = 0;
        start_routine(FinalScene());
    }
}

// ---- the trigger ----------------------------------------------------------------------------------------

void Level4Script::on_trigger_enter(engine::Collider& other) {
    if (triggered_ || !other.object().compare_tag("Player")) return;
    // Set before the event's steps, so a second entry cannot advance the task counters twice or
    // queue the delayed calls again.
    triggered_ = true;
    CommonScript* c = common();
    LevelScript* ls = level();

    MyPlayer::runContr = 0;
    if (c) refs_.set_active(c->enemies, "CommonScript.enemies", false);
    if (ls) {
        refs_.set_active(ls->objDistUper, "LevelScript.objDistUper", false);
        // This switches off the text components and not their objects, because LevelScript
        // activates the current description's object again every frame. FadeOutSingle switches the
        // texts back on with 1.
        ls->HideDiscription(0);
    }
    if (auto* sphere = object().get_component<engine::SphereCollider>()) {
        sphere->set_enabled(false);
    } else {
        refs_.report_missing("SphereCollider to switch off (the event still runs once)");
    }
    if (c) c->FadeIn_Single();
    select_screen(0);

    switch (stored_level()) {
        // Level 7 goes to the next task after 3 seconds behind the fade. It has no sound cue, and
        // FadeOutSingle does not fade its screen back.
        case k_interlude_level:
            invoke(&Level4Script::FadeOutSingle, k_behind_fade);
            break;
        // On level 8 LightON skips the lights and the fade, which it handles up to level 7. It
        // just queues the completion, turnLighTime seconds ahead: 8 as LevelScript::start sets it.
        case k_light_level:
            select_screen(0);
            // LightON takes the completion delay as it stands now; the shorter one is for a later LightON.
            if (ls) ls->LightON();
            LevelScript::turnLighTime = 3;
            break;
        case k_last_level:
            if (c) {
                refs_.set_active(c->enemies, "CommonScript.enemies", false);
                refs_.set_active(c->l3FinalCam, "CommonScript.l3FinalCam", true);
            }
            // The ambience is muted by volume and its sources stay enabled. Entries that are not
            // set are passed over.
            if (auto* ambience = refs_.scene_one(ambience_))
                for (auto& s : ambience->ambienceSounds)
                    if (s) s->set_volume(0);
            select_screen(0);
            // The main camera is swapped for the car after the fade has had 3 seconds to cover the
            // view.
            invoke(&Level4Script::DriveCarScene, k_behind_fade);
            break;
        default:
            // Both calls count from the trigger: the cue starts at 3 s and the next task at 15 s,
            // so the cue has the sound to itself for 12 seconds.
            invoke(&Level4Script::Dialip, k_cue_after);
            invoke(&Level4Script::FadeOutSingle, k_interlude);
            break;
    }
}

// FadeOutSingle reverses both switches; a change to the sounds here needs its counterpart there.
void Level4Script::Dialip() {
    set_common_audio(k_cue_sound, true);
    set_common_audio(k_level_sound, false);
}

void Level4Script::FadeOutSingle() {
    CommonScript* c = common();
    // Level 6 still fades back, while level 7 comes through here with its screen left as it is.
    if (c && stored_level() <= k_fades_back_up_to) c->FadeOut_Single();
    // The two counters move together: LevelScript uses one to pick the marker and the other to
    // pick the description, and shows both from its next frame on.
    LevelScript::objContr += 1;
    LevelScript::disContr += 1;
    if (c) refs_.set_active(c->enemies, "CommonScript.enemies", true);
    set_common_audio(k_level_sound, true);
    LevelScript* ls = level();
    if (ls) ls->HideDiscription(1);
    set_common_audio(k_cue_sound, false);
    select_screen(4);
    if (ls) {
        // A hint reward hides this button and shows the pointer at objContr. Here the button comes
        // back and pointer 1, the one for the level's starting objective, goes away.
        refs_.set_active(ls->hintBtn, "LevelScript.hintBtn", true);
        refs_.set_active(ls->objPointers, 1, "LevelScript.objPointers", false);
    }
}

// ---- level 10's car drive --------------------------------------------------------------------------------

void Level4Script::DriveCarScene() {
    // The fade is lifted in the same call that switches the main camera off and the car on, so the
    // player's own view is not seen in between. The car brings its own child camera.
    if (CommonScript* c = common()) c->FadeOut_Single();
    refs_.set_active(CommonScript::mainCam, "CommonScript.mainCam", false);
    if (L10_CarScript* car = refs_.scene_one(car_)) refs_.set_active(car->car, "L10_CarScript.car", true);
}

void Level4Script::CarAccident() {
    // The call works without a CommonScript too: crash takes null and leaves out the crash sound.
    if (L10_CarScript* car = refs_.scene_one(car_)) car->crash(common());
}

// ---- the duel's stab controls and the weapon-dependent set-up ---------------------------------------------

void Level4Script::DisableZombieBiteButtons() {
    set_stab_controls_enabled(false);
}

void Level4Script::WeaponPurchasedOrNot() {
    // Without a purchased weapon the tags, the bullets and the stab controls keep the state the
    // scene gave them.
    if (engine::store().read(keys::IsAnyWeaponPurchased) != 1) return;
    for (auto& z : zombiesL7)
        if (z) z->set_tag("Zombie");
    // Must follow the loop above: run first, it would have its two pickups tagged as zombies
    // again.
    for (size_t i : {k_pickup_zombie_a, k_pickup_zombie_b})
        if (engine::SceneObject* z = refs_.entry(zombiesL7, i, "zombiesL7")) z->set_tag("PickUps");
    // A fixed value and not an addition, so a repeated call sets the count back to 12 whatever was
    // left.
    CommonScript::bullCounter = 12;
    set_stab_controls_enabled(true);
}

// ---- the timed zombie attack ----------------------------------------------------------------------------

void Level4Script::EnableZombiesForL8() {
    // A call while the timer is running starts the 10 seconds over. The attack then needs the
    // clip's lead of 2 seconds, so the attacker appears about 12 seconds after the last call.
    zombAtckrConter = 1;
    zombAtckrTime = k_attack_timer;
}

engine::Routine Level4Script::CallLevel7Failed() {
    if (LevelScript* ls = level()) {
        if (engine::AnimationPlayer* anim =
                refs_.get(ls->callAnyActionAnim, "LevelScript.callAnyActionAnim")) {
            anim->set_enabled(true);
            anim->play("Any Action");
        }
    }
    // The clip gets a 2-second lead before the enemies appear. A missing animation skips the clip
    // and leaves this wait and the attack in place.
    co_await engine::wait(k_attack_clip_lead);
    if (CommonScript* c = common()) refs_.set_active(c->enemies, "CommonScript.enemies", true);
    // The attacker is optional, so it is read directly and an empty reference is not reported.
    if (engine::SceneObject* attacker = l7ZombAttckr.get()) attacker->set_active(true);
}

// ---- bomb planting, the defence and the final scene -----------------------------------------------------

void Level4Script::CallBombPlanting() {
    start_routine(BombPlanting());
}

engine::Routine Level4Script::DeactivatePlayerStuff() {
    CommonScript* c = common();
    // The follower is hidden here and BombPlanting does not bring it back, unlike the fog, the
    // enemies and the main camera.
    if (LevelScript* ls = level()) refs_.set_active(ls->armyFolowerL5, "LevelScript.armyFolowerL5", false);
    select_screen(0);
    if (c) {
        c->FadeInOut();
        refs_.set_active(c->enemies, "CommonScript.enemies", false);
    }
    // What comes before the wait hides the controls and starts the fade. The fog and the main
    // camera go after it, when the caller resumes and puts its own view in place.
    co_await engine::wait(k_behind_fade);
    if ((c = common())) {
        refs_.set_active(c->heightFogObj1, "CommonScript.heightFogObj1", false);
        refs_.set_active(c->heightFogObj2, "CommonScript.heightFogObj2", false);
    }
    refs_.set_active(CommonScript::mainCam, "CommonScript.mainCam", false);
}

engine::Routine Level4Script::BombPlanting() {
    AnimalsTurn::isBombPlanting = 2;
    // Started and not awaited: it runs alongside and waits the same 3 seconds, so the player's
    // camera goes off as the planting view comes on. Awaiting it and then waiting again would
    // double the pause.
    start_routine(DeactivatePlayerStuff());
    co_await engine::wait(k_behind_fade);
    refs_.set_active(bombPlantingParent, "bombPlantingParent", true);
    co_await engine::wait(k_planting_shot);
    if (CommonScript* c = common()) c->FadeInOut();
    // The second fade covers the way back. Counted from the call, play resumes after 3 + 20 + 3 =
    // 26 seconds.
    co_await engine::wait(k_behind_fade);

    refs_.set_active(bombPlantingParent, "bombPlantingParent", false);
    select_screen(1);
    // Undoes what DeactivatePlayerStuff switched off, so an object added there needs its line here
    // as well.
    if (CommonScript* c = common()) {
        refs_.set_active(c->heightFogObj1, "CommonScript.heightFogObj1", true);
        refs_.set_active(c->heightFogObj2, "CommonScript.heightFogObj2", true);
        refs_.set_active(CommonScript::mainCam, "CommonScript.mainCam", true);
        refs_.set_active(c->enemies, "CommonScript.enemies", true);
    }
    if (engine::Image* frame = refs_.get(progressBarL9Uppr, "progressBarL9Uppr"))
        frame->object().set_active(true);
    // From here update() steps the bar, which takes about 100 seconds to fill and then starts
    // FinalScene.
    progressBarConter = 1;
    AnimalsTurn::isBombPlanting = k_chasers_attack_planter;
    if (engine::SceneObject* planter = refs_.object(bombPlantingManL9, "bombPlantingManL9")) {
        planter->set_active(true);
        if (auto* anim = planter->get_component<engine::AnimationPlayer>()) {
            // The clip has to loop because the planter stays at work for as long as the bar fills.
            anim->set_wrap_mode("Planting Bomb", engine::WrapMode::loop);
        } else {
            refs_.report_missing("AnimationPlayer on the bomb planter");
        }
    }
}

engine::Routine Level4Script::FinalScene() {
    AnimalsTurn::isBombPlanting = 2;
    // The planter goes first, ahead of the fade; the portal views are swapped once the 3 seconds
    // have passed.
    refs_.set_active(bombPlantingManL9, "bombPlantingManL9", false);
    start_routine(DeactivatePlayerStuff());
    co_await engine::wait(k_behind_fade);
    refs_.set_active(portalViewStartL9, "portalViewStartL9", false);
    refs_.set_active(PortalDestructionViewL9, "PortalDestructionViewL9", true);
    refs_.set_active(portalL9, "portalL9", false);
    if (auto* anim =
            refs_.component<engine::AnimationPlayer>(PortalDestructionViewL9, "PortalDestructionViewL9")) {
        // At half speed the 60-second shot covers 30 seconds of the clip.
        anim->set_speed("PortalDestructionViewL9", 0.5f);
        anim->play("PortalDestructionViewL9");
    }
    co_await engine::wait(k_portal_shot);
    // Hands over to LevelScript, whose cutscene routine ends in TaskComplete and so clears the
    // level. Without a LevelScript the portal shot is the end of it.
    if (LevelScript* ls = level()) ls->CallAnyActionScene();
}

engine::Routine Level4Script::FinalSceneStart() {
    co_await engine::wait(k_disc_box_after);
    if (CommonScript* c = common()) c->FadeIn_Single();
    // The fade gets one second before the box appears, 26 seconds after the level's start.
    co_await engine::wait(k_disc_box_fade);
    refs_.set_active(discBoxChildL9, "discBoxChildL9", true);
}

void Level4Script::reflect(engine::TypeBuilder<Level4Script>& t) {
    // The quoted names are kept apart from the C++ ones: renaming a member leaves its registered
    // name alone, while changing a string changes the name it is registered under.
    t.field("l7ZombAttckr", &Level4Script::l7ZombAttckr)
        .field("portalViewDemoL9", &Level4Script::portalViewDemoL9)
        .field("discBoxChildL9", &Level4Script::discBoxChildL9)
        .field("portalL9", &Level4Script::portalL9)
        .field("portalViewStartL9", &Level4Script::portalViewStartL9)
        .field("PortalDestructionViewL9", &Level4Script::PortalDestructionViewL9)
        .field("bombPlantingParent", &Level4Script::bombPlantingParent)
        .field("bombPlantingManL9", &Level4Script::bombPlantingManL9)
        .field("zombiesL7", &Level4Script::zombiesL7)
        .field("progressBarL9", &Level4Script::progressBarL9)
        .field("progressBarL9Uppr", &Level4Script::progressBarL9Uppr)
        .field("bombPlantingManHealthL9", &Level4Script::bombPlantingManHealthL9)
        .method("WeaponPurchasedOrNot", &Level4Script::WeaponPurchasedOrNot)
        .method("Dialip", &Level4Script::Dialip)
        .method("FadeOutSingle", &Level4Script::FadeOutSingle)
        .method("DriveCarScene", &Level4Script::DriveCarScene)
        .method("CarAccident", &Level4Script::CarAccident)
        .method("DisableZombieBiteButtons", &Level4Script::DisableZombieBiteButtons)
        .method("EnableZombiesForL8", &Level4Script::EnableZombiesForL8)
        .method("CallBombPlanting", &Level4Script::CallBombPlanting)
        .static_field("zombAtckrConter", &zombAtckrConter)
        .static_field("progressBarConter", &progressBarConter);
}
