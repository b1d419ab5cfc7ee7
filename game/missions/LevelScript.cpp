// The level's missions. Every frame: the task description in view, the camera ray that finds pickups and
// carries the torch's light to zombies and the monster, the current objective marker with its distance, and
// the walk-to check. Pressing the hand takes the pickup the ray saw last; the last task fades the level out
// and, three seconds later, pays 100 coins and shows the level-clear screen.
//
// Scene set-up faults (an unset reference, an index past an array's end) are skipped with a log line: once
// per cause in the per-frame step, once per call elsewhere.
#include "game/missions/LevelScript.h"

#include <cmath>
#include <cstdio>

#include "engine/audio/SoundSource.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/render/Light.h"
#include "engine/store/ProgressStore.h"
#include "game/ads/GoogleAdMobControllerUpdate.h"
#include "game/level/CommonScript.h"
#include "game/level/MyGamePlay.h"
#include "game/missions/Level4Script.h"
#include "game/missions/LightTrigerAction.h"
#include "game/state/ProgressKeys.h"

using engine::SceneObject;

namespace {

// One ray serves both pickups and the torch, so neither reaches an object more than 10 units from
// the camera.
constexpr float k_ray_length = 10;
// Six uses add up to 1.0002, just over a full bar, so rounding leaves no sliver of charge after
// the sixth.
constexpr float k_torch_use = 0.1667f;  // a sixth of a full charge
constexpr float k_effect_life = 12;
// Torch 7's burn effect is removed sooner than the 12 seconds given to the effects of torches 5
// and 6.
constexpr float k_vfx_burn_life = 5;
// The same 12 seconds as k_effect_life, so a stunned zombie comes back about when its stun effect
// is removed. Change the two together.
constexpr float k_restore_after = 12;
constexpr float k_completion_delay = 3;
constexpr float k_message_life = 3;
// The torch model 6 at its full size, as the level ships it; a spent torch shrinks it.
constexpr engine::Vec3 k_torch6_full_scale{0.05431935f, 0.05431935f, 0.1285631f};

// The entry at `i`, or null when `i` is outside the list or the entry is not set.
SceneObject* entry(const std::vector<engine::ObjectRef>& list, int i) {
    // The counters used as indices are signed and other scripts change them, so both ends are
    // tested before the cast. In a list of 3, both -1 and 3 give null.
    if (i < 0 || i >= static_cast<int>(list.size())) return nullptr;
    return list[static_cast<size_t>(i)].get();
}

engine::SoundSource* common_audio(const CommonScript* cmn, int i) {
    // A null CommonScript counts as a missing entry, so callers need one test for both cases.
    if (!cmn || i < 0 || i >= static_cast<int>(cmn->commonAudios.size())) return nullptr;
    return cmn->commonAudios[static_cast<size_t>(i)].get();
}

// The object `ref` names; an unset reference is logged (named `what`) and gives null.
SceneObject* need(const engine::ObjectRef& ref, const engine::Component& who, const char* what) {
    SceneObject* o = ref.get();
    if (!o)
        engine::log::warning("%s on \"%s\": %s is not set; skipped", who.type().name.c_str(),
                             who.object().name().c_str(), what);
    return o;
}

void set_text_enabled(SceneObject* o, bool enabled) {
    // Takes null so that callers can pass a lookup's result straight in; an object without a text
    // is passed over as well.
    if (!o) return;
    if (auto* text = o->get_component<engine::Text>()) text->set_enabled(enabled);
}

}  // namespace

bool LevelScript::first_warning(Warning w) {
    // True the first time a given warning is asked for. Callers put it last in their condition,
    // after the fault itself: asked earlier, it would use up the one message on a frame where
    // nothing was wrong.
    return warned_.first(w);
}

// --- level start ------------------------------------------------------------------------------------------

void LevelScript::start() {
    // The time scale belongs to the whole engine, so a slow motion begun before this level could
    // otherwise carry over into it.
    engine::set_time_scale(1);
    lghtAction = engine::find_object_of_type<LightTrigerAction>();
    mygp = engine::find_object_of_type<MyGamePlay>();
    cmnObj = engine::find_object_of_type<CommonScript>();

    // These counters are static and keep the last level's values until set here. Marker and
    // description start at index 1, so entry 0 of either list is not what a level opens with.
    turnLighTime = 8;
    objContr = 1;
    disContr = 1;
    engine::ProgressStore& store = engine::store();
    // On level 8 a player who already owns a weapon starts at description 2; one without a weapon
    // gets description 1 first.
    if (store.read(keys::MyLevel) == 8) disContr = store.read(keys::IsAnyWeaponPurchased) != 0 ? 2 : 1;

    CommonScript* cmn = cmnObj.get();
    // The fade and the monster are both reached through CommonScript, so nothing after this point
    // can run without it.
    if (!cmn) {
        engine::log::error("LevelScript on \"%s\": no CommonScript in the scene; the level does not fade in",
                           object().name().c_str());
        return;
    }
    cmn->FadeOut_Single();
    // Some levels have no monster: nothing to slow down there.
    if (SceneObject* mv = cmn->main_MV.get()) {
        if (auto* anim = mv->get_component<engine::AnimationPlayer>()) {
            // One second of the walk clip now lasts about 2.9 seconds, and one of the run clip
            // about 1.3.
            anim->set_speed("Walk", 0.35f);
            anim->set_speed("Run", 0.75f);
        }
    }
}

// --- per frame --------------------------------------------------------------------------------------------

void LevelScript::update() {
    // Looked up again only when the one found is gone or switched off: a scan of every object each frame
    // cost more than the rest of the frame's scripts together.
    if (!lghtAction || !lghtAction->is_active_and_enabled())
        lghtAction = engine::find_object_of_type<LightTrigerAction>();
    show_descriptions();
    cast_camera_ray();
    show_objective();
}

void LevelScript::show_descriptions() {
    const int n = static_cast<int>(AllDsic.size());
    // An empty list is accepted in silence; the warning is for a list that has entries, none of
    // which matches the counter.
    if (n > 0 && (disContr < 0 || disContr >= n) && first_warning(k_description_past_end))
        engine::log::warning(
            "LevelScript on \"%s\": disContr %d has no entry in AllDsic (%d entries); no task "
            "description is shown",
            object().name().c_str(), disContr, n);
    if (DiscPopups.size() < AllDsic.size() && first_warning(k_popups_short))
        engine::log::warning(
            "LevelScript on \"%s\": DiscPopups has %zu entries, fewer than AllDsic's %zu; the "
            "missing pop-ups are skipped",
            object().name().c_str(), DiscPopups.size(), AllDsic.size());
    for (int i = 0; i < n; ++i) {
        // The state is set anew every frame, so other scripts change the task by writing disContr
        // and nothing more. A counter outside the list hides all entries.
        const bool shown = i == disContr;
        if (SceneObject* d = entry(AllDsic, i)) d->set_active(shown);
        // entry() gives null past the end, so a shorter pop-up list costs the missing pop-ups and
        // not the descriptions.
        if (SceneObject* p = entry(DiscPopups, i)) p->set_active(shown);
    }
}

void LevelScript::cast_camera_ray() {
    SceneObject* cam = CommonScript::mainCam.get();
    if (!cam) {
        if (first_warning(k_no_camera))
            engine::log::error(
                "LevelScript on \"%s\": no main camera (CommonScript.mainCam); no pickups or torch "
                "ray",
                object().name().c_str());
        // Forgets the last object, so that PickUps cannot take something the camera no longer
        // points at.
        hit = {};
        return;
    }
    const engine::Transform& t = cam->transform();
    engine::RaycastHit ray;
    if (!engine::physics::raycast(t.position(), t.forward(), k_ray_length, ray)) {
        // If the hand is still showing from an earlier frame, pressing it finds no object: PickUps
        // hides the hand and returns.
        hit = {};
        return;  // the hand keeps its state
    }
    // Kept for PickUps and Call_TaskComplete, which run later and read the object through get(),
    // testing it for null. It holds whatever the ray met, whether or not that is a pickup.
    hit = engine::KeptRaycastHit(ray);
    SceneObject* target = ray.object;

    if (SceneObject* hand = handPickUp.get()) {
        // Showing the hand just for this tag is what ties a press to a pickup, since PickUps does
        // not look at the tag again.
        hand->set_active(target->compare_tag("PickUps"));
    } else if (first_warning(k_no_hand)) {
        engine::log::error("LevelScript on \"%s\": handPickUp is not set; pickups cannot be taken",
                           object().name().c_str());
    }

    // The hand is settled before this point, so pickups work with the torch off.
    if (isAnyTorchEnabled != 1) return;
    MyGamePlay* gp = mygp.get();
    engine::Image* bar = gp ? gp->torch_Health.get() : nullptr;
    if (!bar) {
        if (first_warning(k_no_torch_bar))
            engine::log::error(
                "LevelScript on \"%s\": no MyGamePlay with a torch_Health bar; the torch ray does "
                "nothing",
                object().name().c_str());
        return;
    }
    // An empty bar stops the torch here, before it can stun, burn or use charge; the reward that
    // refills the bar makes it work again.
    if (bar->fill_amount() > 0) torch_ray(*target);
}

void LevelScript::torch_ray(SceneObject& target) {
    engine::ProgressStore& store = engine::store();
    if (target.compare_tag("Zombie")) torch_on_zombie(target);
    // A zombie untagged above no longer matches: at most one of the two acts in a frame.
    if (target.compare_tag("Morvane") && store.read(keys::Torches) == 7) {
        // Not tested for null: cast_camera_ray gets here through this object's own charge bar. A
        // call from anywhere else would need a check of its own.
        MyGamePlay* gp = mygp.get();
        gp->TorchConsumption(k_torch_use);
        // LH_Looser::start reads this flag to choose the plain defeat sequence over the one that
        // depends on the weapon, so it is set before the stun call.
        MyGamePlay::isFromLit = 1;
        gp->CallLH_Stunned();
    }
}

void LevelScript::torch_on_zombie(SceneObject& zombie) {
    // Remembered for Enable_LH, which runs 12 seconds later and takes no argument. There is one
    // slot for all zombies.
    getZombieInfo = &zombie;

    LightTrigerAction* action = lghtAction.get();
    if (!action && first_warning(k_no_light_action))
        engine::log::warning(
            "LevelScript on \"%s\": no LightTrigerAction in the scene; torch hits show no effect",
            object().name().c_str());

    // Only a torch that acts on the zombie takes its tag (so the ray does not act on it again). The
    // starting torch does nothing to it: untagged, it would go on chasing and biting while shots passed
    // through it and the level's zombie list lost it, for good.
    const int torch = engine::store().read(keys::Torches);
    if (torch >= 5 && torch <= 7) zombie.set_tag("Untagged");
    MyGamePlay* gp = mygp.get();
    switch (torch) {
        case 5:  // stun: the zombie is away for a while
            spawn_torch_effect(action ? &action->ZombieStunned : nullptr, k_effect_life, zombie);
            // Switched off and not destroyed, because Enable_LH brings this same object back. The
            // waiting routine belongs to this component, so switching the zombie off does not stop
            // it.
            zombie.set_active(false);
            start_routine(Enable_LH());
            break;
        case 6:
        case 7: {  // burn: the zombie is gone and counts as removed
            // As in torch_ray, the object is known to be there because the charge bar was reached
            // through it.
            gp->TorchConsumption(k_torch_use);
            // Without a LightTrigerAction the effect is null and spawn_torch_effect does nothing,
            // but the zombie still burns and is still counted.
            const engine::TemplateRef* effect =
                action ? (torch == 6 ? &action->ZombieFireBurnt : &action->ZombieVFXBurnt) : nullptr;
            // The effect takes its place and rotation from the zombie, so it is made before the
            // zombie is destroyed.
            spawn_torch_effect(effect, torch == 6 ? k_effect_life : k_vfx_burn_life, zombie);
            engine::destroy(&zombie);
            if (CommonScript* cmn = cmnObj.get()) {
                // CommonScript has to hear of each burnt zombie, as this is where the removal is
                // counted.
                cmn->RespawnZombie();
            } else if (first_warning(k_no_common)) {
                engine::log::error("LevelScript on \"%s\": no CommonScript; burnt zombies are not counted",
                                   object().name().c_str());
            }
            break;
        }
        default:  // the starting torch lights the zombie, nothing more
            break;
    }
}

void LevelScript::spawn_torch_effect(const engine::TemplateRef* effect, float life, const SceneObject& at) {
    if (!effect) return;
    const engine::Transform& t = at.transform();
    // The copy stands on its own and does not hang on the zombie, so it outlasts a zombie that is
    // destroyed or switched off. The delayed destroy keeps spent effects from piling up.
    if (SceneObject* copy = engine::instantiate(*effect, t.position(), t.rotation()))
        engine::destroy(copy, life);
}

void LevelScript::show_objective() {
    const int n = static_cast<int>(objctives.size());
    // As with the descriptions, writing objContr is enough to move the marker; the change shows on
    // the next frame.
    for (int i = 0; i < n; ++i)
        if (SceneObject* o = entry(objctives, i)) o->set_active(i == objContr);

    SceneObject* current = entry(objctives, objContr);
    if (!current) {
        if (first_warning(k_objective_past_end))
            engine::log::warning(
                "LevelScript on \"%s\": objContr %d has no marker in objctives (%d entries); no "
                "objective is shown",
                object().name().c_str(), objContr, n);
        return;  // the distance text keeps its last value
    }
    SceneObject* player = CommonScript::mainPlayer.get();
    if (!player) {
        if (first_warning(k_no_player))
            engine::log::error(
                "LevelScript on \"%s\": no player (CommonScript.mainPlayer); no objective distance",
                object().name().c_str());
        return;
    }
    // Measured between the two positions in three dimensions, so a difference in height counts
    // towards the distance.
    const float d = engine::distance(player->transform().position(), current->transform().position());
    if (engine::Text* text = objDistText.get()) {
        // Room for the longest 64-bit number, 20 characters with its sign, and the closing zero.
        char digits[24];
        // Rounded to the nearest whole number and padded to two digits: 7.4 is shown as 07 and
        // 12.5 as 13.
        std::snprintf(digits, sizeof digits, "%02ld", std::lround(d));
        text->text.assign(digits);  // fits the string's own buffer: no allocation
    } else if (first_warning(k_no_dist_text)) {
        engine::log::error("LevelScript on \"%s\": objDistText is not set; the distance is not shown",
                           object().name().c_str());
    }
    // The exact distance is compared and not the rounded one on screen. With taskDist at 7, a
    // player 7.4 away reads 07 and still has a step to go.
    if (distStoperContr == 1 && d <= taskDist) {
        // A distance is at least 0, so -1 shuts the check and the following frames do not complete
        // the task again.
        taskDist = -1;
        Call_TaskComplete();
    }
}

// --- pickups and completion -------------------------------------------------------------------------------

void LevelScript::PickUps() {
    const char* me = object().name().c_str();
    // Hidden before anything else, so that even a press that finds no object leaves no hand on the
    // screen.
    if (SceneObject* hand = handPickUp.get()) hand->set_active(false);
    SceneObject* taken = hit.object.get();
    if (!taken) return;

    // This is the pointer of the objective being finished, so it has to be looked up before
    // objContr moves on.
    if (SceneObject* pointer = entry(objPointers, objContr)) {
        pointer->set_active(false);
    } else {
        engine::log::warning(
            "LevelScript on \"%s\": objPointers has no entry %d (%zu entries); no pointer hidden", me,
            objContr, objPointers.size());
    }
    // Together with the pointer, these two lines take back what a hint reward showed: the distance
    // display goes and the hint button returns for the next objective.
    if (SceneObject* o = need(objDistUper, *this, "objDistUper")) o->set_active(false);
    if (SceneObject* o = need(hintBtn, *this, "hintBtn")) o->set_active(true);

    // The tests further down use the new value. From the starting 1, the first pickup makes it 2
    // and the second 3, unless another script has moved it.
    ++objContr;
    ++disContr;

    CommonScript* cmn = cmnObj.get();
    MyGamePlay* gp = mygp.get();
    if (!cmn || !gp) {
        engine::log::error(
            "LevelScript on \"%s\": a pickup needs the scene's CommonScript and MyGamePlay; the rest "
            "of \"%s\" is skipped",
            me, taken->name().c_str());
        // The counters have already moved, so the object must still go: left in view, it could be
        // taken again and advance them twice.
        taken->set_active(false);
        return;
    }
    if (SceneObject* e = need(cmn->enemies, *this, "CommonScript.enemies")) e->set_active(false);
    if (!cmn->mvSounds.empty() && cmn->mvSounds[0]) {
        cmn->mvSounds[0]->play_one_shot(pickSound, 1);
    } else {
        engine::log::warning(
            "LevelScript on \"%s\": CommonScript.mvSounds has no first source; pickup sound "
            "skipped",
            me);
    }
    // Switched off and not destroyed, so its name can still be read below and Call_TaskComplete
    // can still find it through hit.
    taken->set_active(false);

    const std::string& name = taken->name();
    // Tested before the names, so the level's last pickup completes it whatever it is called. With
    // lvlContr at 3, an "Other" that brings objContr to 3 ends the level and leaves the fence lock
    // alone.
    if (objContr == lvlContr) {
        Call_TaskComplete();
    } else if (name == "Other" && objContr == 3) {
        gp->SelectScreen(4);
        if (SceneObject* lock =
                need(cmn->fenceLock, *this, "CommonScript.fenceLock")) {  // the lock becomes the next pickup
            // The tag makes the ray show the hand for the lock. The name leads its pickup to the
            // next branch, where objContr is 4 and the door opens.
            lock->set_tag("PickUps");
            lock->set_name("Other");
        }
    } else if (name == "Other" && objContr == 4) {
        gp->SelectScreen(4);
        if (SceneObject* door = need(cmn->femceDoor, *this, "CommonScript.femceDoor")) {
            if (auto* anim = door->get_component<engine::AnimationPlayer>()) anim->play("Open");
            if (auto* sound = door->get_component<engine::SoundSource>()) sound->set_enabled(true);
        }
    } else if (name == "Army Man") {
        gp->SelectScreen(4);
        if (SceneObject* e = need(cmn->enemies, *this, "CommonScript.enemies")) e->set_active(false);
        cmn->FadeIn_Single();
        // Switches on the walk-to check in show_objective: the task completes once the player is
        // within 7 units of the marker at the new objContr.
        distStoperContr = 1;
        taskDist = 7;
        if (SceneObject* army = need(armyFolowerL5, *this, "armyFolowerL5")) army->set_active(true);
    } else if (name == "Bullets") {
        // A fixed value that overrides the step made above, as does the battery's 4, so the text
        // fits the item whichever of the two is taken first.
        disContr = 3;
        gp->SelectScreen(4);
    } else if (name == "Battery") {
        disContr = 4;
        gp->SelectScreen(4);
    } else if (name == "Portal Destruction") {
        // The routine is the story script's own: it lives and dies with that component.
        if (Level4Script* story = engine::find_object_of_type<Level4Script>()) {
            // No screen is chosen here because the routine does so itself: screen 0 for the
            // planting shot and screen 1 for the defence.
            story->start_routine(story->BombPlanting());
        } else {
            engine::log::warning(
                "LevelScript on \"%s\": \"Portal Destruction\" taken, but the scene has no Level4Script to "
                "plant the bomb; skipped",
                me);
        }
    } else {
        // Other pickups also switch off the description texts, which stay off until something
        // calls HideDiscription with a value other than 0 or ShowAllDiscription.
        HideDiscription(0);
        gp->SelectScreen(4);
    }
}

void LevelScript::Call_TaskComplete() {
    const char* me = object().name().c_str();
    // Moves off the finished objective's marker. It also takes the counter past lvlContr, so the
    // test in PickUps does not match a second time.
    ++objContr;
    CommonScript* cmn = cmnObj.get();
    MyGamePlay* gp = mygp.get();
    if (gp) gp->SelectScreen(0);
    if (cmn) cmn->FadeIn_Single();
    if (!cmn || !gp)
        engine::log::error("LevelScript on \"%s\": completing without the scene's %s", me,
                           cmn ? "MyGamePlay" : "CommonScript");

    SceneObject* last = hit.object.get();
    // Called from PickUps, this is the object just taken. Called from the walk-to check, it is
    // whatever the camera ray met last, so the name decides between the two endings there as well.
    if (last && last->name() == "Other") {  // the final camera, the lights, then completion
        if (SceneObject* cam = need(CommonScript::mainCam, *this, "CommonScript.mainCam"))
            cam->set_active(false);
        if (cmn) {
            if (SceneObject* final_cam = need(cmn->l3FinalCam, *this, "CommonScript.l3FinalCam"))
                final_cam->set_active(true);
            if (engine::SoundSource* s = common_audio(cmn, 1)) {
                s->set_enabled(true);
            } else {
                engine::log::warning(
                    "LevelScript on \"%s\": CommonScript.commonAudios has no entry 1; skipped", me);
            }
        }
        // This route is the longer one: 3 seconds to LightON and then turnLighTime, so 11 seconds
        // in all with the starting value of 8. The other branch completes after 3.
        invoke(&LevelScript::LightON, k_completion_delay);
    } else {
        if (cmn) {
            if (SceneObject* e = need(cmn->enemies, *this, "CommonScript.enemies")) e->set_active(false);
        }
        invoke(&LevelScript::TaskComplete, k_completion_delay);
    }
}

void LevelScript::LightON() {
    // Levels above 7 keep their lights and their fade as they are and go straight to the delayed
    // completion. Level4Script uses that on level 8.
    if (engine::store().read(keys::MyLevel) <= 7) {
        if (CommonScript* cmn = cmnObj.get()) {
            if (SceneObject* lights = need(cmn->Lights, *this, "CommonScript.Lights"))
                lights->set_active(true);
            cmn->FadeOut_Single();
        }
    }
    // The delay is read at this moment; writing turnLighTime afterwards does not move a completion
    // already queued.
    invoke(&LevelScript::TaskComplete, static_cast<float>(turnLighTime));
}

void LevelScript::TaskComplete() {
    // All endings meet here: the plain delay, LightON and the cutscene. Each call pays the coins,
    // so a level's route must arrive just once.
    HideDiscription(0);
    MyGamePlay* gp = mygp.get();
    if (gp && gp->nonPlayModSond) gp->nonPlayModSond->set_enabled(true);
    keys::increment(engine::store(), keys::Coins, 100);
    // The coins are added before the clear screen is asked for, and they are paid even when there
    // is no CommonScript to show it.
    if (CommonScript* cmn = cmnObj.get()) {
        cmn->CommonLevelComplete();
    } else {
        engine::log::error("LevelScript on \"%s\": no CommonScript; the level-clear screen is not shown",
                           object().name().c_str());
    }
}

// --- the any-action cutscene
// --------------------------------------------------------------------------------

void LevelScript::CallAnyActionScene() {
    const char* me = object().name().c_str();
    if (engine::AnimationPlayer* anim = callAnyActionAnim.get()) {
        // The animation's object is switched on first, then slowed: at 0.15 one second of the clip
        // lasts about 6.7 seconds.
        anim->object().set_active(true);
        anim->set_speed("Any Action Animation", 0.15f);
    } else {
        engine::log::warning("LevelScript on \"%s\": callAnyActionAnim is not set; the cutscene is not shown",
                             me);
    }
    CommonScript* cmn = cmnObj.get();
    // common_audio takes a null CommonScript, so a scene without one ends in the log lines here
    // and not in a crash.
    if (engine::SoundSource* s = common_audio(cmn, 0)) {
        s->set_volume(0);
    } else {
        engine::log::warning("LevelScript on \"%s\": CommonScript.commonAudios has no entry 0; skipped", me);
    }
    if (engine::SoundSource* s = common_audio(cmn, 11)) {
        s->object().set_active(false);
    } else {
        engine::log::warning("LevelScript on \"%s\": CommonScript.commonAudios has no entry 11; skipped", me);
    }
    if (SceneObject* cam = need(CommonScript::mainCam, *this, "CommonScript.mainCam")) cam->set_active(false);
    if (MyGamePlay* gp = mygp.get()) gp->SelectScreen(0);
    // Started even if the animation, the sounds or the camera were missing, because the level's
    // completion hangs on this routine and not on the picture.
    start_routine(AnyActionScene());
}

engine::Routine LevelScript::AnyActionScene() {
    // callAnyActionTime is how long the cutscene stays in view. The fade then has one second, so
    // the level completes callAnyActionTime + 1 seconds after the call.
    co_await engine::wait(static_cast<float>(callAnyActionTime));
    if (CommonScript* cmn = cmnObj.get()) cmn->FadeIn_Single();
    co_await engine::wait(1);
    TaskComplete();
}

engine::Routine LevelScript::Enable_LH() {
    co_await engine::wait(k_restore_after);
    // The zombie remembered now, which a later stun may have replaced.
    if (SceneObject* zombie = getZombieInfo.get()) {
        zombie->set_active(true);
        // The stun removed the tag. Without it back, the torch ray would pass the zombie over from
        // then on.
        zombie->set_tag("Zombie");
    }
}

// --- descriptions, messages, hints, enemies
// ---------------------------------------------------------------------

void LevelScript::set_description_texts(bool enabled, bool popups) {
    // Shares its warning with show_descriptions, so a short pop-up list is logged once between
    // them.
    if (popups && DiscPopups.size() < AllDsic.size() && first_warning(k_popups_short))
        engine::log::warning(
            "LevelScript on \"%s\": DiscPopups has %zu entries, fewer than AllDsic's %zu; the "
            "missing pop-ups are skipped",
            object().name().c_str(), DiscPopups.size(), AllDsic.size());
    for (size_t i = 0; i < AllDsic.size(); ++i) {
        // Works on the text components because show_descriptions sets the objects' active state
        // every frame and would undo a change made there.
        set_text_enabled(AllDsic[i].get(), enabled);
        if (popups) set_text_enabled(entry(DiscPopups, static_cast<int>(i)), enabled);
    }
}

void LevelScript::HideDiscription(int pasVal) {
    // Despite the name, it works both ways: 0 hides the descriptions and any other value shows
    // them. Pop-ups are left alone.
    set_description_texts(pasVal != 0, false);
}
void LevelScript::HideAllDiscription() {
    set_description_texts(false, true);
}
void LevelScript::ShowAllDiscription() {
    set_description_texts(true, true);
}

void LevelScript::WatchVideoToGetHint(int num) {
    // Stored before the ad is asked for, since Reward_on_complete later reads it to tell which
    // reward was earned. A second request made before then replaces the first.
    Number_ads = num;
    if (GoogleAdMobControllerUpdate* ads = GoogleAdMobControllerUpdate::Instance())
        ads->ShowRewardedAd_VexaAdPriority();
}

// --- rewards ----------------------------------------------------------------------------------------------

void LevelScript::reward_counters(int kind, keys::Increments& add) {
    // Collects the changes without storing them; they count once the caller commits. A kind
    // outside 1 to 4 adds nothing.
    switch (kind) {
        case 1:
            add.add(keys::Coins, 50);
            add.add(keys::RewardOnCoins, 1);
            break;
        case 2:
            add.add(keys::RewardOnObjectiveHint, 1);
            break;
        case 3:
            add.add(keys::RewardOnToGetOneMoreAttempt, 1);
            break;
        case 4:
            add.add(keys::RewardOnToGetTorchHealth, 1);
            break;
        default:
            break;
    }
}

void LevelScript::show_message(int index) {
    if (SceneObject* m = entry(AllMsgs, index)) {
        m->set_active(true);
    } else {
        engine::log::warning("LevelScript on \"%s\": AllMsgs has no message %d; the reward shows none",
                             object().name().c_str(), index);
    }
}

void LevelScript::Reward_on_complete() {
    keys::Increments add;
    // The scene's side of the reward is carried out first and the counters are committed after it,
    // in one batch.
    Reward_on_complete(add);
    add.commit(engine::store());
}

void LevelScript::Reward_on_complete(keys::Increments& add) {
    // This form leaves the commit to its caller, who can add other counters to the same batch;
    // without that commit the reward shows on screen but is not stored.
    reward_counters(Number_ads, add);
    CommonScript* cmn = cmnObj.get();
    MyGamePlay* gp = mygp.get();
    switch (Number_ads) {
        case 1:
            show_message(0);
            break;
        case 2:
            // The pointer belongs to the objective current at this moment, which may have moved on
            // since the ad was asked for.
            if (SceneObject* pointer = entry(objPointers, objContr)) {
                pointer->set_active(true);
            } else {
                engine::log::warning(
                    "LevelScript on \"%s\": objPointers has no pointer %d; the hint shows none",
                    object().name().c_str(), objContr);
            }
            if (SceneObject* o = need(objDistUper, *this, "objDistUper")) o->set_active(true);
            if (SceneObject* o = need(hintBtn, *this, "hintBtn")) o->set_active(false);
            show_message(1);
            break;
        case 3:
            MyGamePlay::counDownCntroler = 0;
            MyGamePlay::countDown = 9;
            if (cmn) {
                cmn->GetOneMoreAttempt();
                // The gameplay cameras are switched on after the new attempt has been set going.
                if (SceneObject* o = need(cmn->camCollections, *this, "CommonScript.camCollections"))
                    o->set_active(true);
            } else {
                engine::log::error("LevelScript on \"%s\": no CommonScript; the other attempt cannot start",
                                   object().name().c_str());
            }
            show_message(2);
            break;
        case 4:
            if (gp && gp->torch_Health) {
                // Any fill above 0 lets the torch ray act again, so this line is what brings the
                // torch back to use.
                gp->torch_Health->set_fill_amount(1);
            } else {
                engine::log::warning(
                    "LevelScript on \"%s\": no MyGamePlay.torch_Health; the charge bar stays",
                    object().name().c_str());
            }
            if (cmn) {
                // Torch 7 has two lights that are switched opposite ways, so that one of them
                // shines at a time.
                if (SceneObject* o = need(cmn->torch7DeadOrig, *this, "CommonScript.torch7DeadOrig"))
                    if (auto* light = o->get_component<engine::Light>()) light->set_enabled(true);
                if (SceneObject* o = need(cmn->torch7Dead, *this, "CommonScript.torch7Dead"))
                    if (auto* light = o->get_component<engine::Light>()) light->set_enabled(false);
                // The scale is set outright and not multiplied, so a torch refilled before it was
                // spent ends at the same size.
                if (SceneObject* o = need(cmn->torch6Dead, *this, "CommonScript.torch6Dead"))
                    o->transform().set_local_scale(k_torch6_full_scale);
            }
            if (gp)
                if (SceneObject* o = need(gp->getTorchHealthBtn, *this, "MyGamePlay.getTorchHealthBtn"))
                    o->set_active(false);
            break;
        default:
            break;
    }
    // Queued for every kind, an unknown one included, where it finds nothing to hide.
    invoke(&LevelScript::HideMsg, k_message_life);
}

void LevelScript::HideMsg() {
    // Hides the whole list, so nobody has to remember which message was shown.
    for (auto& m : AllMsgs)
        if (SceneObject* o = m.get()) o->set_active(false);
}

void LevelScript::EnableEnemies() {
    if (CommonScript* cmn = cmnObj.get()) {
        if (SceneObject* e = need(cmn->enemies, *this, "CommonScript.enemies")) e->set_active(true);
        // Fading the view back in happens here alone: DisableEnemies reverses the enemies and the
        // sound but leaves the fade to its caller.
        cmn->FadeOut_Single();
    }
    MyGamePlay* gp = mygp.get();
    if (gp && gp->nonPlayModSond) gp->nonPlayModSond->set_enabled(false);
}

void LevelScript::DisableEnemies() {
    if (CommonScript* cmn = cmnObj.get()) {
        if (SceneObject* e = need(cmn->enemies, *this, "CommonScript.enemies")) e->set_active(false);
    }
    MyGamePlay* gp = mygp.get();
    // The same sound is switched on by TaskComplete and off by EnableEnemies, so it plays while
    // the enemies are away.
    if (gp && gp->nonPlayModSond) gp->nonPlayModSond->set_enabled(true);
}

// --- registration -----------------------------------------------------------------------------------------

void LevelScript::reflect(engine::TypeBuilder<LevelScript>& t) {
    // Reward_on_complete has two forms, so its registration below names the type outright to pick
    // the one without arguments, which commits its own counters.
    t.field("objctives", &LevelScript::objctives)
        .field("AllDsic", &LevelScript::AllDsic)
        .field("DiscPopups", &LevelScript::DiscPopups)
        .field("objPointers", &LevelScript::objPointers)
        .field("AllMsgs", &LevelScript::AllMsgs)
        .field("handPickUp", &LevelScript::handPickUp)
        .field("objDistUper", &LevelScript::objDistUper)
        .field("hintBtn", &LevelScript::hintBtn)
        .field("armyFolowerL5", &LevelScript::armyFolowerL5)
        .field("callAnyActionAnim", &LevelScript::callAnyActionAnim)
        .field("pickSound", &LevelScript::pickSound)
        .field("taskDist", &LevelScript::taskDist)
        .field("lvlContr", &LevelScript::lvlContr)
        .field("distStoperContr", &LevelScript::distStoperContr)
        .field("objDistText", &LevelScript::objDistText)
        .field("Number_ads", &LevelScript::Number_ads)
        .field("callAnyActionTime", &LevelScript::callAnyActionTime)
        .method("PickUps", &LevelScript::PickUps)
        .method("Call_TaskComplete", &LevelScript::Call_TaskComplete)
        .method("TaskComplete", &LevelScript::TaskComplete)
        .method("LightON", &LevelScript::LightON)
        .method("HideDiscription", &LevelScript::HideDiscription)
        .method("HideAllDiscription", &LevelScript::HideAllDiscription)
        .method("ShowAllDiscription", &LevelScript::ShowAllDiscription)
        .method("WatchVideoToGetHint", &LevelScript::WatchVideoToGetHint)
        .method("HideMsg", &LevelScript::HideMsg)
        .method("Reward_on_complete", static_cast<void (LevelScript::*)()>(&LevelScript::Reward_on_complete))
        .method("EnableEnemies", &LevelScript::EnableEnemies)
        .method("DisableEnemies", &LevelScript::DisableEnemies)
        .method("CallAnyActionScene", &LevelScript::CallAnyActionScene)
        .static_field("objContr", &objContr)
        .static_field("disContr", &disContr)
        .static_field("turnLighTime", &turnLighTime)
        .static_field("isAnyTorchEnabled", &isAnyTorchEnabled);
}
