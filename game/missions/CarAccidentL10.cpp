// The crash is a one-shot distance trigger on a class-wide arming distance.
#include "game/missions/CarAccidentL10.h"

#include "engine/core/Engine.h"
#include "game/level/CommonScript.h"
#include "game/missions/L10_CarScript.h"
#include "game/missions/LevelScript.h"
#include "game/state/SceneIndices.h"

namespace {

constexpr float k_armed = 5;
constexpr float k_to_end = 7;
constexpr float k_to_menu = 6;

}  // namespace

void CarAccidentL10::start() {
    // The distance is static and may still hold the -1 of an earlier crash, so the start arms it
    // again.
    AcidentDist = k_armed;
}

void CarAccidentL10::update() {
    L10_CarScript* script = refs_.scene_one(car_);
    if (!script) return;
    engine::SceneObject* car = refs_.object(script->car, "L10_CarScript.car");
    // With 5 armed, a car 6 units away returns here and one at exactly 5 goes on.
    if (!car || AcidentDist < engine::distance(transform().position(), car->transform().position())) return;
    // Disarmed before the crash, so that the next frame cannot crash the car again and queue a
    // second End.
    AcidentDist = -1;
    script->crash(refs_.scene_one(common_));
    invoke(&CarAccidentL10::End, k_to_end);
}

void CarAccidentL10::End() {
    // LevelScript shows the description whose index equals disContr, so this step brings up the
    // next one.
    LevelScript::disContr += 1;
    invoke(&CarAccidentL10::BackToMenu, k_to_menu);
}

void CarAccidentL10::BackToMenu() {
    engine::scenes().load(scenes_list::Menu);
}

void CarAccidentL10::reflect(engine::TypeBuilder<CarAccidentL10>& t) {
    t.method("End", &CarAccidentL10::End)
        .method("BackToMenu", &CarAccidentL10::BackToMenu)
        .static_field("AcidentDist", &AcidentDist);
}
