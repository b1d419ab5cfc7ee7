// The bomb-planting cutscene's camera: the camera among its children keeps looking at a point.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/TypeRegistry.h"
#include "game/state/SceneRefs.h"

namespace engine {
class Camera;
}

class PlantingBomb : public engine::Component {
  public:
    engine::ObjectRef camLookPoint;

    void start() override;
    void update() override;

    static void reflect(engine::TypeBuilder<PlantingBomb>& t);

  private:
    engine::Ref<engine::Camera> camera_;
    SceneRefs refs_{*this};
};
