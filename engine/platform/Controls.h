// The desktop's controls: keys, the mouse and a game controller for everything the on-screen controls do.
//
// A key or a controller button presses the on-screen control of the same action by its object's name,
// through the same pointer path a finger takes, so the scene's own bindings run and a control that is
// hidden, covered or switched off cannot be pressed from the keyboard either. Mouse look and the right
// stick move the drag area as a finger's drag would; the left stick joins the keys on the "Horizontal"
// and "Vertical" axes. The one table of keys and buttons is in detail/DesktopControls.cpp.
#pragma once

#include <string>

namespace engine::platform {

// Drag pixels per frame the right stick gives at full deflection.
inline constexpr float k_stick_look_pixels = 18;
// Stick deflections shorter than this read as none; longer ones are rescaled to start from zero.
inline constexpr float k_stick_dead_zone = 0.2f;

// One line per action: its keys and mouse, then its controller buttons (for --help and the README).
std::string controls_text();

}  // namespace engine::platform
