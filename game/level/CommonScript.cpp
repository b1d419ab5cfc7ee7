// The level's common services: level start, the zombie list, fades through the screen fader, the monster's
// sounds, the zombie bite duel (tapping, won, lost), respawn waves and the another-attempt restore.
#include "game/level/CommonScript.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/effects/CameraShake.h"
#include "engine/render/Camera.h"
#include "engine/ui/Widgets.h"
#include "game/creatures/AnimalsTurn.h"
#include "game/creatures/randommove.h"
#include "game/level/MyGamePlay.h"
#include "game/menu/FadeManager.h"
#include "game/missions/LevelScript.h"
#include "game/player/MyPlayer.h"

namespace {

// The duel: tapping time, the wait before the check, the fade before the mission-failed screen.
constexpr float k_tap_seconds = 4;
// Added to the tapping time, this puts the check 8 s after the duel starts. A lost duel shows its
// screen after the fade, at 11 s.
constexpr float k_wait_seconds = 4;
constexpr float k_fade_seconds = 3;
// From the sixth tap to the play screen (the knife clip's length).
constexpr float k_reset_seconds = 2.75f;
// ResetPlayer compares the count from before the tap is added, hence one less: with six taps to
// win, this is 5.
constexpr int k_winning_tap = CommonScript::k_taps_to_win - 1;  // the count before the winning tap
// FadeOut_Single switches the image off after this time, so it must be no shorter than the fade
// itself or the picture would jump clear.
constexpr float k_image_off_seconds = 3;
// HeliCopterScene changes its shots 3 s after calling FadeInOut and relies on this delay being the
// same.
constexpr float k_fade_back_seconds = 3;
constexpr float k_restore_seconds = 3;
constexpr int k_removals_to_complete = 12;
constexpr size_t k_duel_sound = 10;
constexpr size_t k_restore_sound = 8;

// An empty reference is skipped without a message, so scene fields that some levels leave unset
// can be passed unchecked.
void set_active(const engine::ObjectRef& o, bool on) {
    if (o) o->set_active(on);
}

}  // namespace

bool CommonScript::first_warning(Warning w) {
    // True the first time for each kind of warning, which keeps code that runs again and again
    // from filling the log.
    return warned_.first(w);
}

MyGamePlay* CommonScript::gameplay() {
    // Searches again on each call while nothing is found, so a MyGamePlay that appears later is
    // still picked up. The result can be null, and callers test it.
    if (!mygps) mygps = engine::find_object_of_type<MyGamePlay>();
    if (!mygps && first_warning(warn_no_gameplay))
        engine::log::warning(
            "CommonScript: no MyGamePlay in the scene; screens and duel controls are skipped");
    return mygps.get();
}

engine::SoundSource* CommonScript::common_audio(size_t index) {
    // An index past the end and an empty entry both give null. The warning is kept per index, so a
    // missing entry 8 does not silence one for entry 10.
    engine::SoundSource* s = index < commonAudios.size() ? commonAudios[index].get() : nullptr;
    if (!s && warned_audio_.first(index))
        engine::log::warning("CommonScript: commonAudios has no sound at entry %zu (of %zu); skipped", index,
                             commonAudios.size());
    return s;
}

void CommonScript::set_camera_enabled(engine::SceneObject* cam, bool on) {
    // Null is accepted on purpose: EnableEnemies passes it to have the missing camera logged.
    if (!cam) {
        if (first_warning(warn_no_camera))
            engine::log::warning(
                "CommonScript: no main camera (tag \"MainCamera\"); its camera is not switched");
        return;
    }
    // Only the Camera component is switched. The object stays active, so its transform can still
    // place the duel copy.
    if (auto* camera = cam->get_component<engine::Camera>()) {
        camera->set_enabled(on);
    } else if (first_warning(warn_no_camera_component)) {
        engine::log::warning("CommonScript: \"%s\" has no Camera component; not switched",
                             cam->name().c_str());
    }
}

void CommonScript::place_duel_copy() {
    engine::SceneObject* cam = mainCam.get();
    if (!zombieBiteAttck || !cam) {
        if (first_warning(warn_no_duel_template))
            engine::log::warning(
                "CommonScript: no duel template (zombieBiteAttck) or no main camera; no duel copy");
        return;
    }
    const engine::Transform& t = cam->transform();
    // Overwrites the only handle to the copy, so an earlier copy has to be destroyed first, as
    // ResetPlayer does.
    getInfoZombieBiteAttck = engine::instantiate(zombieBiteAttck, t.position(), t.rotation());
}

void CommonScript::set_stab_controls_active(bool on) {
    if (MyGamePlay* gp = gameplay()) {
        set_active(gp->stabStabBtn, on);
        set_active(gp->stabStabTxt, on);
    }
}

// ---- level start and the per-frame list -------------------------------------------------------------------

void CommonScript::awake() {
    // Found at creation: other components' level starts fade through this one before its own start runs.
    if (FadeManager* f = engine::find_object_of_type<FadeManager>()) fdManager = f;
    // Assigned only when found, so a reference already set in the scene is not replaced by an
    // empty one.
    if (MyGamePlay* gp = engine::find_object_of_type<MyGamePlay>()) mygps = gp;
}

void CommonScript::start() {
    // The time scale is global and not tied to this component, so a level cannot count on finding
    // it at 1.
    engine::set_time_scale(1);
    // These two are static and other classes read them, for instance HeliCopterScene at its end.
    // They are found afresh for each level because the earlier level's objects are gone.
    mainPlayer = engine::find_with_tag("Player");
    mainCam = engine::find_with_tag("MainCamera");
    tabTabCounter = 0;
    // 1 means the duel is not won. A winning tap sets 0, and the check in ZombieBiteAttackPause
    // puts it back to 1.
    inerCheck = 1;
    isPlayerAttack = 0;
    bullCounter = 12;
    zomRespawnCounter = 0;
    // A second search for what did not exist yet when awake ran.
    if (!mygps) mygps = engine::find_object_of_type<MyGamePlay>();
    if (!fdManager) fdManager = engine::find_object_of_type<FadeManager>();
}

void CommonScript::update() {
    // The shared list is rebuilt every frame, so an entry added or removed elsewhere lasts only
    // until the next update. Whatever must be remembered longer needs its own list, as taken_away_
    // does.
    engine::find_all_with_tag("Zombie", enemy);
}

// ---- screens and scenes
// -------------------------------------------------------------------------------------

void CommonScript::CommonPlay() {
    if (MyGamePlay* gp = gameplay()) gp->SelectScreen(1);
}

void CommonScript::CommonLevelComplete() {
    if (MyGamePlay* gp = gameplay()) gp->SelectScreen(2);
}

void CommonScript::NextLevelScene(int lvlContr) {
    // The three values are written before the screen is selected, so they are in place for
    // whatever reads them as it opens.
    MyGamePlay::onNextLvlConter = lvlContr;
    MyGamePlay::loadingContrler = 1;
    MyGamePlay::lvlLoadCntrolr = 2;
    if (MyGamePlay* gp = gameplay()) gp->SelectScreen(7);
}

// ---- fades
// --------------------------------------------------------------------------------------------------

void CommonScript::FadeIn_Single() {
    if (fdManager && fdManager->fadeImage) {
        fdManager->fadeImage->object().set_active(true);
    } else if (first_warning(warn_no_fader)) {
        engine::log::warning(
            "CommonScript: no FadeManager with a fade image; the fade is requested but not shown");
    }
    // The request is made even when no image could be switched on.
    FadeManager::fadeIn = 1;
}

void CommonScript::FadeOut_Single() {
    if (fdManager && fdManager->fadeImage) {
        fdManager->fadeImage->object().set_active(true);
    } else if (first_warning(warn_no_fader)) {
        engine::log::warning(
            "CommonScript: no FadeManager with a fade image; the fade is requested but not shown");
    }
    FadeManager::fadeOut = 1;
    // The image stays on during the fade and is switched off afterwards by a delayed call.
    invoke(&CommonScript::FadeImageOFF, k_image_off_seconds);
}

void CommonScript::FadeInOut() {
    // The whole run takes 6 s: darkening from 0, fading back from 3, image off at 6. Leave that
    // long between two calls: with a second one at 4 s, the first call's FadeImageOFF would take
    // its image away at 6.
    FadeIn_Single();
    invoke(&CommonScript::FadeOut_Single, k_fade_back_seconds);
}

void CommonScript::FadeImageOFF() {
    if (fdManager && fdManager->fadeImage) fdManager->fadeImage->object().set_active(false);
}

// ---- the monster's sounds
// -----------------------------------------------------------------------------------

void CommonScript::AllMVSoundsOFF() {
    // Empty entries are passed over, so the list may have gaps.
    for (auto& s : mvSounds)
        if (s) s->set_enabled(false);
}

void CommonScript::AllMVSoundsON() {
    for (auto& s : mvSounds)
        if (s) s->set_enabled(true);
}

// ---- the zombie bite duel
// -------------------------------------------------------------------------------------

engine::Routine CommonScript::ZombieBiteAttackPause() {
    // Tapping.
    set_stab_controls_active(true);
    // Tells the duel copy placed below that the bite is not yet beaten; ResetPlayer sets 1 before
    // it places the second copy.
    isPlayerAttack = 0;
    // Lowered for the duel; PlayerIsReset brings it back to 1 after a win.
    if (engine::SoundSource* s = common_audio(k_duel_sound)) s->set_volume(0.1f);
    set_active(enemies, false);
    set_active(camCollections, false);
    if (MyGamePlay* gp = gameplay()) gp->SelectScreen(0);
    // Must come before or after the copy only in the sense of this same frame: the copy takes its
    // place from the camera's transform, which stays valid while the component is off.
    set_camera_enabled(mainCam.get(), false);
    place_duel_copy();
    // The routine is suspended here while the game runs on, and ResetPlayer counts the taps in the
    // meantime.
    co_await engine::wait(k_tap_seconds);

    // Waiting.
    set_stab_controls_active(false);
    // A winning tap counts until this wait is over, since ResetPlayer does not ask which phase the
    // duel is in.
    co_await engine::wait(k_wait_seconds);

    // The check: a sixth tap in the meantime won the duel.
    if (inerCheck != 1) {
        // Made ready for the next duel. Nothing else is left to do, because PlayerIsReset restores
        // the game: with the sixth tap at 3 s it runs at 5.75 s, before this check at 8 s.
        inerCheck = 1;
        co_return;
    }
    FadeIn_Single();
    co_await engine::wait(k_fade_seconds);

    // Lost.
    if (MyGamePlay* gp = gameplay()) {
        gp->SelectScreen(5);
        if (gp->nonPlayModSond) gp->nonPlayModSond->set_enabled(true);
    }
    MyGamePlay::counDownCntroler = 1;
    // The zombies are switched off one by one as well as through their parent, so EnableEnemies
    // has to undo both.
    take_enemies_away();
    inerCheck = 1;
}

void CommonScript::take_enemies_away() {
    for (const engine::ObjectRef& z : enemy) {
        // Zombies already off are not recorded, so the restore does not bring them back. Of three
        // listed with one off, two are remembered.
        if (!z || !z->active_self()) continue;
        z->set_active(false);
        taken_away_.push_back(z);
    }
}

void CommonScript::CallZombieBiteAction() {
    // Returns at once; the duel then runs on its own over the following seconds.
    start_routine(ZombieBiteAttackPause());
}

void CommonScript::ResetPlayer() {
    // Taps one to five find 0 to 4 here and leave; the sixth finds 5 and goes on to win.
    const int before = tabTabCounter;
    tabTabCounter += 1;
    if (before != k_winning_tap) return;
    set_stab_controls_active(false);
    tabTabCounter = 0;
    // This is how the waiting ZombieBiteAttackPause learns of the win. Without it the mission
    // would fail although the duel was won.
    inerCheck = 0;
    isPlayerAttack = 1;
    // The first copy goes before the second is made, while the handle still points to it.
    engine::destroy(getInfoZombieBiteAttck);
    place_duel_copy();
    start_routine(PlayerIsReset());
}

engine::Routine CommonScript::PlayerIsReset() {
    // Leaves the second copy on screen for 2.75 s before the game view returns.
    co_await engine::wait(k_reset_seconds);
    if (LevelScript* ls = engine::find_object_of_type<LevelScript>()) {
        ls->ShowAllDiscription();
    } else if (first_warning(warn_no_level_script)) {
        engine::log::warning(
            "CommonScript: no LevelScript in the scene; task descriptions are not shown again");
    }
    if (engine::SoundSource* s = common_audio(k_duel_sound)) s->set_volume(1);
    // This and the next lines undo the opening of the duel: enemies, cameras, play screen and main
    // camera.
    set_active(enemies, true);
    set_active(camCollections, true);
    if (MyGamePlay* gp = gameplay()) gp->SelectScreen(1);
    set_camera_enabled(mainCam.get(), true);
    engine::destroy(getInfoZombieBiteAttck);
    // A won duel counts as one zombie removed, towards both the next wave and the end of the
    // level.
    RespawnZombie();
}

// ---- respawn waves
// ----------------------------------------------------------------------------------------------

void CommonScript::RespawnZombie() {
    // Two counts run side by side: this one starts again with each wave, while the next keeps
    // growing towards the 12 removals that complete the level.
    zomRespawnCounter += 1;
    lvl8ZombieLenght += 1;

    if (zomRespawnCounter >= whenToRespnZom) {
        // Reset before the points are looked at, so a wave without any is dropped, not tried again
        // at the next removal. With whenToRespnZom at 3, waves fall due at removals 3, 6, 9 and so
        // on.
        zomRespawnCounter = 0;
        const int points = static_cast<int>(zombieRespawnPoints.size());
        if (points == 0) {
            engine::log::warning(
                "CommonScript: a respawn wave is due but zombieRespawnPoints is empty; wave skipped");
        } else {
            // The upper end has to be exclusive for the result to be an index: four points give 0
            // to 3. The draws are independent, so both zombies may get the same point.
            const int first = engine::random::range(0, points);
            const int second = engine::random::range(0, points);
            bool placed = false;
            for (const int i : {first, second}) {
                const engine::ObjectRef& point = zombieRespawnPoints[static_cast<size_t>(i)];
                if (!point) {
                    engine::log::warning("CommonScript: respawn point %d is empty; no zombie placed there",
                                         i);
                    continue;
                }
                const engine::Transform& t = point->transform();
                // The call stands to the left of the || so that it runs for the second point too;
                // with placed first, a success would skip it.
                placed = engine::instantiate(zombieRespawn, t.position(), t.rotation()) != nullptr || placed;
            }
            if (placed) engine::log::info("Zombie Clone Instantiated");
        }
    }

    // The count completes the level once, the way every last task does: Call_TaskComplete fades out and
    // pays three seconds later. Paying at once as well paid twice and showed two level clears, and every
    // later removal (still past the count) would have completed the level again.
    if (lvl8ZombieLenght >= k_removals_to_complete && !completed_by_count_) {
        if (LevelScript* ls = engine::find_object_of_type<LevelScript>()) {
            // Set only once a LevelScript is found, so without one the next removal tries again.
            completed_by_count_ = true;
            ls->Call_TaskComplete();
        } else if (first_warning(warn_no_level_script)) {
            engine::log::warning("CommonScript: no LevelScript in the scene; the level cannot be completed");
        }
    }
}

// ---- another attempt
// ----------------------------------------------------------------------------------------------

void CommonScript::GetOneMoreAttempt() {
    if (MyGamePlay* gp = gameplay()) gp->SelectScreen(1);
    // The play screen shows at once, but the level is put back 3 s later.
    invoke(&CommonScript::EnableEnemies, k_restore_seconds);
}

void CommonScript::EnableEnemies() {
    MyGamePlay* gp = gameplay();
    if (gp && gp->nonPlayModSond) gp->nonPlayModSond->set_enabled(false);

    if (engine::SceneObject* mv = main_MV.get()) {
        mv->set_active(true);
        // The component is enabled separately, since activating the object does not switch on a
        // component that was disabled.
        if (auto* wanderer = mv->get_component<randommove>()) wanderer->set_enabled(true);
    }

    if (engine::SceneObject* cam = mainCam.get()) {
        // The object comes on first, as its Camera cannot draw while the object is inactive.
        cam->set_active(true);
        set_camera_enabled(cam, true);
        if (auto* shake = cam->get_component<engine::CameraShake>()) {
            shake->set_enabled(false);
        } else if (first_warning(warn_no_shake)) {
            engine::log::warning("CommonScript: the main camera has no CameraShake; nothing to switch off");
        }
    } else {
        set_camera_enabled(nullptr, true);  // logs the missing camera once
    }

    AllMVSoundsON();
    // Clears the black left by the lost duel. The moves below happen in this same call, so the
    // jump to the respawn points is not seen in the open.
    FadeOut_Single();

    randommove::randScrptControlr = 1;
    if (engine::SoundSource* s = common_audio(k_restore_sound)) s->set_enabled(false);

    // Each is moved only when both it and its respawn point exist; otherwise it stays where it is.
    if (main_MV && mv_RespawnPoint)
        main_MV->transform().set_position(mv_RespawnPoint->transform().position());
    if (mainPlayer && player_RespawnPoint)
        mainPlayer->transform().set_position(player_RespawnPoint->transform().position());

    if (AnimalsTurn::mvClonCntrolr == 1) set_active(MV_Clone, false);

    if (mainPlayer) {
        // A fill of 1 shows the health image full.
        if (auto* body = mainPlayer->get_component<MyPlayer>(); body && body->playerHealth)
            body->playerHealth->set_fill_amount(1);
    }

    set_active(enemies, true);
    // Needed besides the parent above: a child switched off by itself stays off when its parent
    // comes on.
    for (const engine::ObjectRef& z : taken_away_)
        set_active(z, true);
    // Emptied so that a later attempt restores only the zombies taken away by its own lost duel.
    taken_away_.clear();
    // The copy from the lost duel is hidden, not destroyed, and its handle is kept.
    set_active(getInfoZombieBiteAttck, false);
}

// ---- registration
// -----------------------------------------------------------------------------------------------

void CommonScript::reflect(engine::TypeBuilder<CommonScript>& t) {
    // The two duel routines are not registered by name; CallZombieBiteAction is the registered way
    // in.
    t.field("fdManager", &CommonScript::fdManager)
        .field("bulletsUpperImgs", &CommonScript::bulletsUpperImgs)
        .field("zombieRespawnPoints", &CommonScript::zombieRespawnPoints)
        .field("mvSounds", &CommonScript::mvSounds)
        .field("commonAudios", &CommonScript::commonAudios)
        .field("main_MV", &CommonScript::main_MV)
        .field("mv_RespawnPoint", &CommonScript::mv_RespawnPoint)
        .field("player_RespawnPoint", &CommonScript::player_RespawnPoint)
        .field("MV_Clone", &CommonScript::MV_Clone)
        .field("enemies", &CommonScript::enemies)
        .field("camCollections", &CommonScript::camCollections)
        .field("zombieBiteAttck", &CommonScript::zombieBiteAttck)
        .field("zombieRespawn", &CommonScript::zombieRespawn)
        .field("getInfoZombieBiteAttck", &CommonScript::getInfoZombieBiteAttck)
        .field("whenToRespnZom", &CommonScript::whenToRespnZom)
        .field("lvl8ZombieLenght", &CommonScript::lvl8ZombieLenght)
        .field("mygps", &CommonScript::mygps)
        .field("rainStorm", &CommonScript::rainStorm)
        .field("femceDoor", &CommonScript::femceDoor)
        .field("fenceLock", &CommonScript::fenceLock)
        .field("l3FinalCam", &CommonScript::l3FinalCam)
        .field("Lights", &CommonScript::Lights)
        .field("heightFogObj1", &CommonScript::heightFogObj1)
        .field("heightFogObj2", &CommonScript::heightFogObj2)
        .field("torch7DeadOrig", &CommonScript::torch7DeadOrig)
        .field("torch7Dead", &CommonScript::torch7Dead)
        .field("torch6Dead", &CommonScript::torch6Dead)
        .method("CommonPlay", &CommonScript::CommonPlay)
        .method("CommonLevelComplete", &CommonScript::CommonLevelComplete)
        .method("NextLevelScene", &CommonScript::NextLevelScene)
        .method("GetOneMoreAttempt", &CommonScript::GetOneMoreAttempt)
        .method("EnableEnemies", &CommonScript::EnableEnemies)
        .method("FadeIn_Single", &CommonScript::FadeIn_Single)
        .method("FadeOut_Single", &CommonScript::FadeOut_Single)
        .method("FadeInOut", &CommonScript::FadeInOut)
        .method("FadeImageOFF", &CommonScript::FadeImageOFF)
        .method("AllMVSoundsOFF", &CommonScript::AllMVSoundsOFF)
        .method("AllMVSoundsON", &CommonScript::AllMVSoundsON)
        .method("CallZombieBiteAction", &CommonScript::CallZombieBiteAction)
        .method("ResetPlayer", &CommonScript::ResetPlayer)
        .method("RespawnZombie", &CommonScript::RespawnZombie)
        .static_field("mainPlayer", &mainPlayer)
        .static_field("mainCam", &mainCam)
        .static_field("tabTabCounter", &tabTabCounter)
        .static_field("inerCheck", &inerCheck)
        .static_field("isPlayerAttack", &isPlayerAttack)
        .static_field("bullCounter", &bullCounter)
        .static_field("zomRespawnCounter", &zomRespawnCounter)
        .static_field("enemy", &enemy);
}
