// The drive clip runs slowed, from the level's start, whenever the car comes on.
#include "game/missions/L10_CarScript.h"

#include "engine/anim/AnimationPlayer.h"
#include "engine/audio/SoundSource.h"
#include "engine/effects/CameraShake.h"
#include "game/level/CommonScript.h"

namespace {

constexpr float k_drive_speed = 0.075f;
constexpr size_t k_crash_sound = 1;

}  // namespace

void L10_CarScript::start() {
    // At 0.075 one second of the clip lasts about 13.3 seconds on screen.
    if (auto* anim = refs_.component<engine::AnimationPlayer>(car, "car"))
        anim->set_speed("Car Drive", k_drive_speed);
}

void L10_CarScript::crash(CommonScript* common) {
    // The car's parts are looked up one by one, so a missing player, sound or camera shake costs
    // its own effect and not the rest of the crash.
    if (auto* anim = refs_.component<engine::AnimationPlayer>(car, "car")) anim->stop("Car Drive");
    if (auto* sound = refs_.component<engine::SoundSource>(car, "car")) sound->set_enabled(false);
    // Level4Script and CarAccidentL10 pass on whatever their scene lookup gave, which may be null;
    // the crash then runs without its sound.
    if (common)
        if (engine::SoundSource* s =
                refs_.entry(common->commonAudios, k_crash_sound, "CommonScript.commonAudios"))
            s->set_enabled(true);
    if (engine::SceneObject* c = refs_.object(car, "car")) {
        if (auto* shake = c->get_component_in_children<engine::CameraShake>(true)) {
            shake->set_enabled(true);
        } else {
            refs_.report_missing("CameraShake on the car's camera");
        }
    }
}

void L10_CarScript::reflect(engine::TypeBuilder<L10_CarScript>& t) {
    t.field("car", &L10_CarScript::car);
}
