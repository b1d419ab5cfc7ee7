// The helicopter cutscene's chain. Each step switches what the shot shows and schedules the next by name;
// fading steps are followed three seconds later by the next step, behind the black. Clip speeds are set once
// at the start, so every clip runs slowed whenever it plays, also the ones that start on their own when
// their object comes on.
#include "game/cutscenes/HeliCopterScene.h"

#include "engine/anim/AnimationPlayer.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/SoundSource.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/effects/CameraShake.h"
#include "engine/render/Camera.h"
#include "engine/render/HeightFog.h"
#include "engine/render/Light.h"
#include "engine/ui/Widgets.h"
#include "game/level/CommonScript.h"
#include "game/level/MyGamePlay.h"
#include "game/menu/FadeManager.h"
#include "game/missions/LevelScript.h"

namespace {

// At 30 degrees a frame the rotor makes a full turn every 12 frames.
constexpr float k_rotor_step = 30;         // degrees per frame
constexpr float k_sky_orbit_step = 0.13f;  // units along the sky camera's own x, per frame
constexpr float k_fog_intensity = 0.26f;
constexpr float k_search_fov = 60;

// Seconds from each step to the next.
constexpr float k_to_scene2_call = 10;
// Must match the time CommonScript::FadeInOut waits before it fades back, also 3 s: the next step
// then changes the shot just as the picture is about to return.
constexpr float k_behind_fade = 3;
constexpr float k_to_scene3_call = 15;
// This delay and the next two all count from Scene3, not from one another. With Scene3 at 0,
// EnableMV comes at 15, the attack at 23 and Scene4 at 25, so the attack gets 2 s.
constexpr float k_to_enable_mv = 15;
constexpr float k_to_attack = 23;
constexpr float k_to_scene4 = 25;
constexpr float k_to_scene5 = 12;
constexpr float k_to_sky = 3;
constexpr float k_to_play_call = 13;
constexpr float k_zombies_shot = 10;

// Sounds of the level's shared set this cutscene switches.
constexpr size_t k_tension_sound = 1;
// These values are positions in CommonScript's commonAudios, so reordering that list in the scene
// changes which sound a step switches.
constexpr size_t k_crash_sound = 2;
constexpr size_t k_impact_sound = 4;
constexpr size_t k_wreck_sound = 5;
constexpr size_t k_attack_sound = 6;

}  // namespace

CommonScript* HeliCopterScene::common() {
    return refs_.scene_one(common_);
}

MyGamePlay* HeliCopterScene::gameplay() {
    return refs_.scene_one(gameplay_);
}

// Gives the manager only when its fade image is set too, so callers may use fadeImage without a
// check of their own.
FadeManager* HeliCopterScene::fader() {
    FadeManager* f = refs_.scene_one(FadeManager::Instance);
    return f && refs_.get(f->fadeImage, "FadeManager.fadeImage") ? f : nullptr;
}

// A missing CommonScript or an empty entry leaves the sound unswitched, and the calling step goes
// on to schedule its successor.
void HeliCopterScene::set_common_audio(size_t index, bool on) {
    if (CommonScript* c = common())
        if (engine::SoundSource* s = refs_.entry(c->commonAudios, index, "CommonScript.commonAudios"))
            s->set_enabled(on);
}

void HeliCopterScene::play(const engine::ObjectRef& ref, const char* field, const char* clip) {
    if (auto* anim = refs_.component<engine::AnimationPlayer>(ref, field)) anim->play(clip);
}

void HeliCopterScene::aim(const engine::ObjectRef& who, const char* who_field,
                          const engine::ObjectRef& target, const char* target_field) {
    engine::SceneObject* w = refs_.object(who, who_field);
    engine::SceneObject* t = refs_.object(target, target_field);
    if (w && t) w->transform().look_at(t->transform().position());
}

// ---- start and every frame ------------------------------------------------------------------------------

void HeliCopterScene::start() {
    // Both counters are static and outlive the component, so they are set again here rather than
    // trusted to still hold their first values.
    zombieLookCounter = 0;
    if (MyGamePlay* gp = gameplay()) gp->SelectScreen(0);
    if (auto* anim = refs_.component<engine::AnimationPlayer>(chopper, "chopper")) {
        // Speeds belong to the clip names, so they can be set before anything plays. At 0.1, one
        // second of clip lasts ten seconds on screen.
        anim->set_speed("Chopper Flies", 0.1f);
        anim->set_speed("Choper Searching", 0.07f);
        anim->set_speed("Chopper InLook", 0.07f);
        anim->set_speed("Chopper Crash", 0.03f);
    }
    if (auto* anim = refs_.component<engine::AnimationPlayer>(heliCam1, "heliCam1"))
        anim->set_speed("HeliCamZoomInOut", 0.07f);
    if (auto* anim = refs_.component<engine::AnimationPlayer>(skyCam, "skyCam"))
        anim->set_speed("SkyCamView", 0.03f);
    if (auto* anim = refs_.component<engine::AnimationPlayer>(mv_ChopAtck, "mv_ChopAtck"))
        anim->set_speed("Chopper Attack", 0.7f);
    // From the first update on, the first camera follows the helicopter and the sky camera is
    // already turned towards the wreck.
    choperConter = 1;
    // Starts the chain. From here each step schedules its successor, so a step that returned early
    // would strand the player in the cutscene; that is why missing objects are skipped one by one.
    invoke(&HeliCopterScene::CallScene2, k_to_scene2_call);
}

void HeliCopterScene::update() {
    // The counter is 1 only from ZombieComingAnimation to PlayGame, the time in which the zombie
    // shot is on.
    if (zombieLookCounter == 1) aim(zombiesComingCam, "zombiesComingCam", zombieLookPoint, "zombieLookPoint");
    if (engine::SceneObject* blades = refs_.object(choperBlades, "choperBlades"))
        blades->transform().rotate({0, k_rotor_step, 0});
    if (choperConter == 1) {
        aim(heliCam1, "heliCam1", chopper, "chopper");
        aim(skyCam, "skyCam", chopperDestroyed, "chopperDestroyed");
    } else if (choperConter == 2) {
        // Aiming before moving makes the sideways step an orbit: each frame the camera faces the
        // wreck, then slides 0.13 units across its line of sight, and the next frame turns it
        // back. Without the aim it would drift past in a straight line.
        aim(skyCam, "skyCam", chopperDestroyed, "chopperDestroyed");
        if (engine::SceneObject* sky = skyCam.get()) sky->transform().translate({k_sky_orbit_step, 0, 0});
    }
}

// ---- the chain ------------------------------------------------------------------------------------------

void HeliCopterScene::CallScene2() {
    // FadeInOut darkens the picture and fades it back 3 s later. Scene2 is due after the same 3 s,
    // so its changes fall at the darkest moment.
    if (CommonScript* c = common()) c->FadeInOut();
    invoke(&HeliCopterScene::Scene2, k_behind_fade);
}

void HeliCopterScene::Scene2() {
    if (auto* fog = refs_.component_at<engine::HeightFog>(fogHeightsL5_Only, 0, "fogHeightsL5_Only"))
        fog->intensity = k_fog_intensity;
    // The helicopter's own sound runs from here until Scene5 switches it off.
    if (auto* sound = refs_.component<engine::SoundSource>(chopper, "chopper")) sound->set_enabled(true);
    play(chopper, "chopper", "Choper Searching");
    play(heliCam1, "heliCam1", "HeliCamZoomInOut");
    if (auto* cam = refs_.component<engine::Camera>(heliCam1, "heliCam1")) cam->field_of_view = k_search_fov;
    invoke(&HeliCopterScene::CallScene3, k_to_scene3_call);
}

void HeliCopterScene::CallScene3() {
    if (CommonScript* c = common()) c->FadeInOut();
    invoke(&HeliCopterScene::Scene3, k_behind_fade);
}

void HeliCopterScene::Scene3() {
    set_common_audio(k_tension_sound, true);
    // Stops the tracking in update, since the first camera is switched off just below and the
    // second is not aimed by code.
    choperConter = 0;
    play(chopper, "chopper", "Chopper InLook");
    refs_.set_active(heliCam1, "heliCam1", false);
    refs_.set_active(heliCam2, "heliCam2", true);
    // Three steps are scheduled side by side. EnableMV and MV_ChpperAttack schedule nothing
    // themselves; only Scene4 carries the chain on.
    invoke(&HeliCopterScene::EnableMV, k_to_enable_mv);
    invoke(&HeliCopterScene::MV_ChpperAttack, k_to_attack);
    invoke(&HeliCopterScene::Scene4, k_to_scene4);
}

void HeliCopterScene::EnableMV() {
    // Raises the clip from the 0.07 set in start to 0.3, a little over four times as fast. The new
    // speed stays with the clip name afterwards.
    if (auto* anim = refs_.component<engine::AnimationPlayer>(chopper, "chopper"))
        anim->set_speed("Chopper InLook", 0.3f);
    // The object comes on 8 s before MV_ChpperAttack plays its clip, so it is active by the time
    // the clip is asked for.
    refs_.set_active(mv_ChopAtck, "mv_ChopAtck", true);
    set_common_audio(k_tension_sound, false);
}

void HeliCopterScene::MV_ChpperAttack() {
    set_common_audio(k_attack_sound, true);
    // Scene4 switches this object off 2 s later. At speed 0.7 that leaves about 1.4 s of the clip
    // to be seen.
    play(mv_ChopAtck, "mv_ChopAtck", "Chopper Attack");
}

void HeliCopterScene::Scene4() {
    // The attacking figure and the idle one change places within one call, so no frame shows both
    // or neither.
    refs_.set_active(mv_ChopAtck, "mv_ChopAtck", false);
    refs_.set_active(MV_JuxtIdle, "MV_JuxtIdle", true);
    set_common_audio(k_impact_sound, true);
    if (auto* light = refs_.component<engine::Light>(redLight, "redLight")) light->color = {1, 0, 0, 1};
    set_common_audio(k_crash_sound, true);
    // No later step disables the shake; it ends when SkyScene6 switches the whole second camera
    // off.
    if (auto* shake = refs_.component<engine::CameraShake>(heliCam2, "heliCam2")) shake->set_enabled(true);
    // At speed 0.03 the 15 s until SkyScene6 hides the helicopter cover only about 0.45 s of the
    // clip.
    play(chopper, "chopper", "Chopper Crash");
    invoke(&HeliCopterScene::Scene5, k_to_scene5);
}

void HeliCopterScene::Scene5() {
    refs_.set_active(MV_JuxtIdle, "MV_JuxtIdle", false);
    if (FadeManager* f = fader()) {
        // The image is switched on directly instead of through CommonScript's fades, so this step
        // schedules no switching off. It stays up for the 3 s until SkyScene6 fades it out.
        f->fadeImage->object().set_active(true);
        f->fadeImage->set_color({1, 1, 1, 1});  // the blast: the image shown fully
    }
    if (auto* sound = refs_.component<engine::SoundSource>(chopper, "chopper")) sound->set_enabled(false);
    set_common_audio(k_crash_sound, false);
    invoke(&HeliCopterScene::SkyScene6, k_to_sky);
}

void HeliCopterScene::SkyScene6() {
    // Only the fade out is needed, as Scene5 has already covered the picture. This call also has
    // the image switched off 3 s later.
    if (CommonScript* c = common()) c->FadeOut_Single();
    set_common_audio(k_wreck_sound, true);
    // Changes update from tracking to the orbit in the same call that brings the sky camera on, so
    // its first frame is already aimed.
    choperConter = 2;
    refs_.set_active(heliCam2, "heliCam2", false);
    refs_.set_active(chopper, "chopper", false);
    refs_.set_active(skyCam, "skyCam", true);
    refs_.set_active(chopperDestroyed, "chopperDestroyed", true);
    invoke(&HeliCopterScene::CallPlayGame, k_to_play_call);
}

void HeliCopterScene::CallPlayGame() {
    // The wreck's sound stops as the fade begins, 3 s before the shot itself changes.
    set_common_audio(k_wreck_sound, false);
    if (CommonScript* c = common()) c->FadeInOut();
    invoke(&HeliCopterScene::ZombieComingAnimation, k_behind_fade);
}

void HeliCopterScene::ZombieComingAnimation() {
    refs_.set_active(skyCam, "skyCam", false);
    refs_.set_active(zombiesComingStuff, "zombiesComingStuff", true);
    play(zombiesComingCam, "zombiesComingCam", "ZoomingToZombies");
    // Lets update aim the camera while its clip plays, so the clip need not keep the look point in
    // view.
    zombieLookCounter = 1;
    // The fade starts after 10 s and PlayGame follows 3 s later, so the zombie objects are on for
    // 13 s in all.
    invoke(&HeliCopterScene::FadeInOutToPlayGame, k_zombies_shot);
}

void HeliCopterScene::FadeInOutToPlayGame() {
    if (CommonScript* c = common()) c->FadeInOut();
    invoke(&HeliCopterScene::PlayGame, k_behind_fade);
}

// Hands over to the player at about 100 s, behind the black of the last fade. It schedules nothing
// more, so the chain ends here.
void HeliCopterScene::PlayGame() {
    MyGamePlay* gp = gameplay();
    if (gp)
        for (size_t i = 0; i < gp->joyStick.size(); ++i)
            if (auto* image = refs_.component_at<engine::Image>(gp->joyStick, i, "MyGamePlay.joyStick"))
                image->set_enabled(true);
    CommonScript* c = common();
    // The CommonScript is looked up once and tested at each use, so without it the camera, the
    // screen and the joystick are still handed over.
    if (c) {
        refs_.set_active(c->heightFogObj1, "CommonScript.heightFogObj1", true);
        refs_.set_active(c->heightFogObj2, "CommonScript.heightFogObj2", true);
    }
    choperConter = 0;
    LevelScript::objContr = 1;
    // The main camera and its listener come on before the zombie objects go off, all in one call,
    // so no frame falls between the two views.
    if (auto* cam = refs_.component<engine::Camera>(CommonScript::mainCam, "CommonScript.mainCam"))
        cam->set_enabled(true);
    if (auto* ear = refs_.component<engine::AudioListener>(CommonScript::mainCam, "CommonScript.mainCam"))
        ear->set_enabled(true);
    refs_.set_active(zombiesComingStuff, "zombiesComingStuff", false);
    if (c) {
        refs_.set_active(c->rainStorm, "CommonScript.rainStorm", true);
        refs_.set_active(c->enemies, "CommonScript.enemies", true);
    }
    if (LevelScript* level = engine::find_object_of_type<LevelScript>()) {
        level->HideDiscription(1);
    } else {
        engine::log::warning(
            "HeliCopterScene on \"%s\": no LevelScript in the scene; descriptions stay hidden",
            object().name().c_str());
    }
    // Ends the hiding begun by SelectScreen(0) in start; without it the play panel would not come
    // back.
    if (gp) gp->SelectScreen(1);
    refs_.set_active(ambienceSounds, "ambienceSounds", true);
    if (c)
        if (engine::SoundSource* s = refs_.entry(c->commonAudios, 0, "CommonScript.commonAudios"))
            s->set_volume(1);
    // Stops the aiming in update, now that the zombie camera's shot is over.
    zombieLookCounter = 0;
}

void HeliCopterScene::BlastSound() {
    // Only switches the image on and keeps whatever colour it has, unlike Scene5, which also sets
    // it to full white.
    if (FadeManager* f = fader()) f->fadeImage->object().set_active(true);
}

void HeliCopterScene::reflect(engine::TypeBuilder<HeliCopterScene>& t) {
    // Fields are registered under the same names that are passed to refs_. The strings do not
    // follow a rename of the C++ member, so keep both places in step.
    t.field("chopper", &HeliCopterScene::chopper)
        .field("chopperDestroyed", &HeliCopterScene::chopperDestroyed)
        .field("choperBlades", &HeliCopterScene::choperBlades)
        .field("heliCam1", &HeliCopterScene::heliCam1)
        .field("heliCam2", &HeliCopterScene::heliCam2)
        .field("redLight", &HeliCopterScene::redLight)
        .field("skyCam", &HeliCopterScene::skyCam)
        .field("zombiesComingStuff", &HeliCopterScene::zombiesComingStuff)
        .field("zombiesComingCam", &HeliCopterScene::zombiesComingCam)
        .field("zombieLookPoint", &HeliCopterScene::zombieLookPoint)
        .field("mv_ChopAtck", &HeliCopterScene::mv_ChopAtck)
        .field("ambienceSounds", &HeliCopterScene::ambienceSounds)
        .field("MV_JuxtIdle", &HeliCopterScene::MV_JuxtIdle)
        .field("fogHeightsL5_Only", &HeliCopterScene::fogHeightsL5_Only)
        .method("CallScene2", &HeliCopterScene::CallScene2)
        .method("Scene2", &HeliCopterScene::Scene2)
        .method("CallScene3", &HeliCopterScene::CallScene3)
        .method("Scene3", &HeliCopterScene::Scene3)
        .method("EnableMV", &HeliCopterScene::EnableMV)
        .method("MV_ChpperAttack", &HeliCopterScene::MV_ChpperAttack)
        .method("Scene4", &HeliCopterScene::Scene4)
        .method("Scene5", &HeliCopterScene::Scene5)
        .method("SkyScene6", &HeliCopterScene::SkyScene6)
        .method("CallPlayGame", &HeliCopterScene::CallPlayGame)
        .method("ZombieComingAnimation", &HeliCopterScene::ZombieComingAnimation)
        .method("FadeInOutToPlayGame", &HeliCopterScene::FadeInOutToPlayGame)
        .method("PlayGame", &HeliCopterScene::PlayGame)
        .method("BlastSound", &HeliCopterScene::BlastSound)
        .static_field("choperConter", &choperConter)
        .static_field("zombieLookCounter", &zombieLookCounter);
}
