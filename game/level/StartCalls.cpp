// Running a scene's start calls once.
#include "game/level/StartCalls.h"

// Parses the bound calls at creation and fires them at start, so awake() has to run before
// start().
void StartCalls::awake() {
    bindings_.parse(*this, "on_start", on_start, on_start_targets);
}

void StartCalls::start() {
    bindings_.fire(*this);
}

void StartCalls::reflect(engine::TypeBuilder<StartCalls>& t) {
    t.calls("on_start", &StartCalls::on_start, "on_start_targets", &StartCalls::on_start_targets);
}
