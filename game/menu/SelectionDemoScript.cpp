// The selection demo's start (200 bullets a second in, after the level start's 12), the change of stand
// behind a fade (one at a time), and the way back to the menu.
#include "game/menu/SelectionDemoScript.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/ui/Button.h"
#include "game/level/CommonScript.h"
#include "game/level/MyGamePlay.h"
#include "game/missions/LevelScript.h"
#include "game/state/SceneIndices.h"

using engine::SceneObject;

namespace {

constexpr float k_before_bullets = 1;
constexpr float k_before_move = 1;
constexpr int k_demo_bullets = 200;
constexpr int k_play_screen = 1;
constexpr int k_stand_count = 2;
constexpr int k_first_buttons = 2;  // setPlayerPos entries 2, 3: the buttons of stand 0, stand 1
constexpr int k_first_marker = 4;   // entries 4, 5: what shows at stand 0, stand 1

}  // namespace

CommonScript* SelectionDemoScript::common() {
    // A stand's button pressed in the demo's first frame is handled before start() has looked.
    if (!cmnScrpt) cmnScrpt = engine::find_object_of_type<CommonScript>();
    CommonScript* c = cmnScrpt.get();
    if (!c && warned_no_common_.first()) {
        engine::log::error(
            "SelectionDemoScript on \"%s\": no CommonScript in the scene; stands change unfaded",
            object().name().c_str());
    }
    return c;
}

void SelectionDemoScript::start() {
    resetItemFromDemoScene = 1;
    cmnScrpt = engine::find_object_of_type<CommonScript>();
    waitForASecond = 1;
    MyGamePlay::screenConter = k_play_screen;
    start_routine(CallToAction());
}

engine::Routine SelectionDemoScript::CallToAction() {
    co_await engine::wait(k_before_bullets);
    CommonScript::bullCounter = k_demo_bullets;
}

void SelectionDemoScript::SwitchDemoPlayerPosition(int pasPosition) {
    if (waitForASecond != 1) return;
    if (pasPosition < 0 || pasPosition >= k_stand_count) {
        engine::log::warning("SelectionDemoScript: there is no stand %d (0 or 1); the player stays",
                             pasPosition);
        return;
    }
    waitForASecond = 0;
    if (CommonScript* c = common()) c->FadeIn_Single();
    posCounter = pasPosition;
    start_routine(SetPlayerPosition());
}

engine::Routine SelectionDemoScript::SetPlayerPosition() {
    co_await engine::wait(k_before_move);
    if (CommonScript* c = common()) c->FadeOut_Single();
    const auto stand = static_cast<size_t>(posCounter);
    if (SceneObject* to = stand < setPlayerPos.size() ? setPlayerPos[stand].get() : nullptr) {
        transform().set_position(to->transform().position());
    } else {
        engine::log::warning("SelectionDemoScript on \"%s\": setPlayerPos has no stand %d; the player stays",
                             object().name().c_str(), posCounter);
    }
    waitForASecond = 1;
    const bool at_first = posCounter == 0;
    set_interactable(k_first_buttons, !at_first);
    set_interactable(k_first_buttons + 1, at_first);
    set_shown(k_first_marker, at_first);
    set_shown(k_first_marker + 1, !at_first);
}

// The button on a setPlayerPos entry; an entry missing or without a Button is a set-up fault, logged.
void SelectionDemoScript::set_interactable(int entry, bool on) {
    const auto i = static_cast<size_t>(entry);
    SceneObject* o = i < setPlayerPos.size() ? setPlayerPos[i].get() : nullptr;
    engine::Button* button = o ? o->get_component<engine::Button>() : nullptr;
    if (button)
        button->set_interactable(on);
    else
        engine::log::warning("SelectionDemoScript on \"%s\": setPlayerPos %d holds no Button; skipped",
                             object().name().c_str(), entry);
}

// Entries 4 and 5 are optional: an empty one is simply left out.
void SelectionDemoScript::set_shown(int entry, bool on) {
    const auto i = static_cast<size_t>(entry);
    if (SceneObject* o = i < setPlayerPos.size() ? setPlayerPos[i].get() : nullptr) o->set_active(on);
}

void SelectionDemoScript::BacToMenu() {
    LevelScript::isAnyTorchEnabled = 0;
    engine::scenes().load(scenes_list::Menu);
}

void SelectionDemoScript::reflect(engine::TypeBuilder<SelectionDemoScript>& t) {
    t.field("setPlayerPos", &SelectionDemoScript::setPlayerPos)
        .method("SwitchDemoPlayerPosition", &SelectionDemoScript::SwitchDemoPlayerPosition)
        .method("BacToMenu", &SelectionDemoScript::BacToMenu)
        .static_field("isWeaponDemo", &isWeaponDemo)
        .static_field("posCounter", &posCounter)
        .static_field("waitForASecond", &waitForASecond)
        .static_field("resetItemFromDemoScene", &resetItemFromDemoScene);
}
