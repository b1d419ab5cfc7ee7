// The intro's opening chain and its ending. Each step's delay is its clip's own length at normal speed, so
// the scene's clips set the pace; the ending loads whatever level the store holds, whatever step was running.
#include "game/menu/DemoScript.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/store/ProgressStore.h"
#include "engine/ui/Widgets.h"
#include "game/creatures/PatrolBehavior.h"
#include "game/level/CommonScript.h"
#include "game/menu/FadeManager.h"
#include "game/state/ProgressKeys.h"

namespace {

// Plays the intro as a chain in which each step schedules the next: FadeInOutFunc, Stand, Walk,
// FadeIOt, CamSwitches. A missing animation player leaves its length at 0, so the chain goes on
// instead of stopping there. Skip stands outside the chain: it asks the fader for black and
// schedules LetsPlay, without cancelling the steps still due.
constexpr size_t k_first_cam = 0;
constexpr size_t k_second_cam = 1;
constexpr size_t k_sound_fade = 2;
constexpr size_t k_idle = 11;
constexpr size_t k_running_sign = 14;
constexpr float k_first_move_speed = 0.1f;
constexpr float k_fade_lead = 12;  // FadeInOutFunc comes this long before the end of "FirstMove"
constexpr float k_to_stand = 3;
constexpr float k_sound_fade_lead = 1;
constexpr float k_behind_fade = 3;
constexpr float k_to_level = 3;

}  // namespace

CommonScript* DemoScript::common() {
    return refs_.scene_one(cmnScpt);
}

engine::AnimationPlayer* DemoScript::cam_anim(size_t index) {
    return refs_.component_at<engine::AnimationPlayer>(demoCam, index, "demoCam");
}

void DemoScript::start() {
    // The time scale is global, and the fader runs on scaled time: a 0 left by an earlier scene
    // would freeze the fade.
    engine::set_time_scale(1);
    refs_.set_active(demoCam, k_running_sign, "demoCam", true);
    engine::store().write(keys::StopBlinks, 0);
    PatrolBehavior::switcherContr = 0;
    cmnScpt = engine::find_object_of_type<CommonScript>();
    float first_move = 0;
    if (engine::AnimationPlayer* anim = cam_anim(k_first_cam)) {
        anim->set_speed("FirstMove", k_first_move_speed);
        first_move = anim->clip_length("FirstMove");
    }
    if (first_move < k_fade_lead)
        engine::log::warning(
            "DemoScript on \"%s\": \"FirstMove\" lasts %.2f s, under %.0f s; the fade comes at once",
            object().name().c_str(), static_cast<double>(first_move), static_cast<double>(k_fade_lead));
    // The length is that of normal speed, not stretched by the 0.1 set above: a 20 s clip puts
    // this call at 20 - 12 = 8 s.
    invoke(&DemoScript::FadeInOutFunc, first_move - k_fade_lead);
    if (engine::AnimationPlayer* anim = cam_anim(k_idle)) anim->set_wrap_mode("Idle", engine::WrapMode::once);
}

// Adds a 3 s pause and nothing else; the fade itself is asked for in FadeIOt.
void DemoScript::FadeInOutFunc() {
    invoke(&DemoScript::Stand, k_to_stand);
}

void DemoScript::Stand() {
    float length = 0;
    if (engine::AnimationPlayer* anim = refs_.get(playerDemo, "playerDemo")) {
        anim->play("Sit To Stand");
        length = anim->clip_length("Sit To Stand");
    }
    invoke(&DemoScript::Walk, length);
}

void DemoScript::Walk() {
    if (engine::AnimationPlayer* anim = refs_.get(playerDemo, "playerDemo")) {
        // The patrol sits on the animated object and is switched on once the character is up;
        // without it the chain still goes on.
        if (auto* walker = anim->object().get_component<PatrolBehavior>()) {
            walker->set_enabled(true);
        } else {
            engine::log::warning(
                "DemoScript on \"%s\": playerDemo \"%s\" has no PatrolBehavior; it does not walk",
                object().name().c_str(), anim->object().name().c_str());
        }
    }
    float length = 0;
    if (engine::AnimationPlayer* anim = cam_anim(k_sound_fade)) {
        anim->play("Volum down");
        length = anim->clip_length("Volum down");
    }
    // Starts the fade 1 s before the sound clip ends: a 4 s clip gives a delay of 3 s.
    invoke(&DemoScript::FadeIOt, length - k_sound_fade_lead);
}

void DemoScript::FadeIOt() {
    if (CommonScript* c = common()) c->FadeInOut();
    invoke(&DemoScript::CamSwitches, k_behind_fade);
}

// Comes 3 s after the fade is asked for, so that the change of camera happens behind it.
void DemoScript::CamSwitches() {
    refs_.set_active(demoCam, k_first_cam, "demoCam", false);
    refs_.set_active(demoCam, k_second_cam, "demoCam", true);
}

// Looks the fader up by type when the class-wide Instance is empty. The image has to be made
// active here, because FadeManager changes its colour and nothing else.
void DemoScript::Skip() {
    if (!FadeManager::Instance) FadeManager::Instance = engine::find_object_of_type<FadeManager>();
    if (FadeManager* f = refs_.scene_one(FadeManager::Instance))
        if (engine::Image* image = refs_.get(f->fadeImage, "FadeManager.fadeImage"))
            image->object().set_active(true);
    refs_.set_active(demoCam, k_running_sign, "demoCam", false);
    FadeManager::fadeIn = 1;
    // The fade to black takes 1.25 s, which leaves about 1.75 s of darkness before the load.
    invoke(&DemoScript::LetsPlay, k_to_level);
    show_interstitial();
}

// The level is read when this runs, not when it was scheduled.
void DemoScript::LetsPlay() {
    engine::scenes().load(engine::store().read(keys::MyLevel));
}

void DemoScript::show_interstitial() {}

void DemoScript::reflect(engine::TypeBuilder<DemoScript>& t) {
    t.field("demoCam", &DemoScript::demoCam)
        .field("crowd", &DemoScript::crowd)
        .field("playerDemo", &DemoScript::playerDemo)
        .method("FadeInOutFunc", &DemoScript::FadeInOutFunc)
        .method("Stand", &DemoScript::Stand)
        .method("Walk", &DemoScript::Walk)
        .method("FadeIOt", &DemoScript::FadeIOt)
        .method("CamSwitches", &DemoScript::CamSwitches)
        .method("Skip", &DemoScript::Skip)
        .method("LetsPlay", &DemoScript::LetsPlay);
}
