// Marks the transform sound is heard from (usually on the camera): spatial sources are attenuated and
// panned relative to the first enabled listener.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/ComponentList.h"
#include "engine/core/TypeRegistry.h"

namespace engine {

class AudioListener : public Component {
  public:
    void on_enable() override;
    void on_disable() override;
    static void reflect(TypeBuilder<AudioListener>&) {}

  private:
    template <class>
    friend class ComponentList;
    ListSlot list_slot_;
};

}  // namespace engine
