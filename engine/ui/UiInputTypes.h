// Registration of the input controls: Button, PointerEvents, TouchField, Joystick, HoldButton.
#pragma once

namespace engine {
// Registers the control types once (the canvas widgets are registered with the engine types).
void register_ui_input_types();
}  // namespace engine
