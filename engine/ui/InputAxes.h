// Named input axes ("Horizontal", "Vertical"): values in -1..1 that the keyboard or a gamepad feeds and
// game code reads with engine::input::axis(name).
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

// The axes the game reads (the keys feed them); setting any other name would change nothing.
inline constexpr std::string_view k_input_axes[] = {"Horizontal", "Vertical"};
inline bool is_input_axis(std::string_view name) {
    for (std::string_view n : k_input_axes)
        if (n == name) return true;
    return false;
}

class InputAxes {
  public:
    // Clamped to -1..1. The first write of a name stores it; later writes allocate nothing.
    void set(std::string_view name, float value);
    // 0 for a name never set.
    float get(std::string_view name) const;
    void clear() { values_.clear(); }

  private:
    std::vector<std::pair<std::string, float>> values_;
};

namespace input {
// The axis of the current engine's UiInput service; 0 without an engine or service.
float axis(std::string_view name);
}  // namespace input

}  // namespace engine
