// Registration of the input controls: Button, PointerEvents, TouchField, Joystick, HoldButton, and the
// ActionControl behind buttons that engine code builds.
#pragma once

namespace engine {
// Registers the control types once (the canvas widgets are registered with the engine types).
void register_ui_input_types();
}  // namespace engine
