// Marks the transform sound is heard from (usually on the camera): spatial sources are attenuated and
// panned relative to the first enabled listener.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/TypeRegistry.h"

namespace engine {

class AudioListener : public Component {
  public:
    void on_enable() override;
    void on_disable() override;
    static void reflect(TypeBuilder<AudioListener>&) {}

  private:
    friend class AudioService;
    bool registered_ = false;
};

}  // namespace engine
