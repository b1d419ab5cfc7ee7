// Input axes: a short list of named values, searched linearly (there are two or three).
#include "engine/ui/InputAxes.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/ui/UiInput.h"

namespace engine {

void InputAxes::set(std::string_view name, float value) {
    value = std::isnan(value) ? 0 : std::clamp(value, -1.0f, 1.0f);
    for (auto& [n, v] : values_)
        if (n == name) {
            v = value;
            return;
        }
    values_.emplace_back(std::string(name), value);
}

float InputAxes::get(std::string_view name) const {
    for (const auto& [n, v] : values_)
        if (n == name) return v;
    return 0;
}

namespace input {
float axis(std::string_view name) {
    const Engine* e = Engine::current();
    const UiInput* ui = e ? e->find_service<UiInput>() : nullptr;
    return ui ? ui->axis(name) : 0;
}
}  // namespace input

}  // namespace engine
