// Writing the duel's tap count into its text only when the count changes.
#include "game/level/DuelTapCounter.h"

#include <cstdio>

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "game/level/CommonScript.h"

void DuelTapCounter::awake() {
    if (!text) text = object().get_component<engine::Text>();
    if (!text)
        engine::log::warning("DuelTapCounter on \"%s\": no Text to write the taps into; nothing is shown",
                             object().name().c_str());
}

void DuelTapCounter::on_enable() {
    show();
}

void DuelTapCounter::update() {
    if (CommonScript::tabTabCounter != shown_) show();
}

void DuelTapCounter::show() {
    engine::Text* t = text.get();
    if (!t) return;
    shown_ = CommonScript::tabTabCounter;
    char line[32];
    std::snprintf(line, sizeof line, "%d / %d", shown_, CommonScript::k_taps_to_win);
    t->text.assign(line);  // short enough for the string's own buffer: no allocation
}

void DuelTapCounter::reflect(engine::TypeBuilder<DuelTapCounter>& t) {
    t.field("text", &DuelTapCounter::text);
}
