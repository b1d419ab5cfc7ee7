// The input control types in the type registry.
#include "engine/ui/UiInputTypes.h"

#include "engine/core/TypeRegistry.h"
#include "engine/ui/ActionControl.h"
#include "engine/ui/Button.h"
#include "engine/ui/HoldButton.h"
#include "engine/ui/Joystick.h"
#include "engine/ui/PointerEvents.h"
#include "engine/ui/TouchField.h"

namespace engine {

// Adds the six input control types to the shared registry; finding "Button" there already is taken
// to mean all six are, so repeated calls, such as the one in every make_button(), change nothing.
void register_ui_input_types() {
    TypeRegistry& r = registry();
    if (r.find("Button")) return;
    r.add<Button>("Button");
    r.add<PointerEvents>("PointerEvents");
    r.add<TouchField>("TouchField");
    r.add<Joystick>("Joystick");
    r.add<HoldButton>("HoldButton");
    r.add<ActionControl>("ActionControl");
}

}  // namespace engine
