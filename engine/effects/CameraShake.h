// Shakes its object (usually the camera) while enabled: a smooth, seeded wobble of the local position and
// rotation added on top of wherever other code puts the object each frame, and taken off again when
// disabled. The EffectsService applies it after routines, so a follow camera moved in update() keeps it.
#pragma once

#include <array>

#include "engine/core/Component.h"
#include "engine/core/ComponentList.h"
#include "engine/core/Math.h"
#include "engine/core/TypeRegistry.h"

namespace engine {

class CameraShake : public Component {
  public:
    float amplitude_position = 0.1f;  // largest offset along each of the object's own axes
    float amplitude_rotation = 1.5f;  // largest turn about each axis, degrees
    float frequency = 12;             // Hz: how fast it wobbles
    int seed = 0;                     // picks the wobble; read when the shake is enabled

    // The pose the shake is applied on: the object's own pose without the wobble.
    Vec3 base_position() const { return base_position_; }
    Quat base_rotation() const { return base_rotation_; }

    // Adds this frame's wobble (called by the EffectsService with the scaled frame time).
    void step(float dt);

    void on_enable() override;
    void on_disable() override;

    static void reflect(TypeBuilder<CameraShake>& t);

  private:
    template <class>
    friend class ComponentList;
    static constexpr int k_channels = 6;  // position x y z, rotation x y z
    static constexpr int k_waves = 3;

    float wobble(int channel) const;

    std::array<float, k_channels * k_waves> ratios_{};
    std::array<float, k_channels * k_waves> phases_{};
    Vec3 base_position_;
    Quat base_rotation_;
    Vec3 applied_position_;
    Quat applied_rotation_;
    float elapsed_ = 0;
    double cycles_ = 0;
    ListSlot list_slot_;
};

}  // namespace engine
