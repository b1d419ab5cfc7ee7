// Fading back in from black on a control, only when the screen was left dark.
#include "game/level/FadeBack.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "game/level/CommonScript.h"
#include "game/menu/FadeManager.h"

void FadeBack::from_black() {
    const FadeManager* fader = FadeManager::Instance.get();
    if (!fader || !fader->dark()) return;
    if (CommonScript* common = engine::find_object_of_type<CommonScript>()) {
        common->FadeOut_Single();
    } else if (warned_.first()) {
        engine::log::warning("FadeBack on \"%s\": no CommonScript in the scene; the screen stays black",
                             object().name().c_str());
    }
}

void FadeBack::reflect(engine::TypeBuilder<FadeBack>& t) {
    t.method("from_black", &FadeBack::from_black);
}
