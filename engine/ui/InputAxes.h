// Named input axes ("Horizontal", "Vertical"): values in -1..1 that the keyboard or a gamepad feeds and
// game code reads with engine::input::axis(name).
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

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
