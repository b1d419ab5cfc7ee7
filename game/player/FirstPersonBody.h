// Keeps the player's own figure out of the follow camera's picture while the camera sits inside the body
// (the eye-level view, which pulls the camera back by nothing), and in it for the views from behind.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/WarnOnce.h"

class Controller;

class FirstPersonBody : public engine::Component {
  public:
    // The controller whose camera and pull-back decide; the figure is every object below this one.
    engine::Ref<Controller> controller;

    // Puts every object below its own on its own object's layer, the layer the camera leaves out.
    void awake() override;
    // The camera draws that layer exactly when it is pulled back from the body.
    void update() override;

    // A camera pulled back by less than this is inside the body.
    static constexpr float k_inside_distance = 0.5f;

    static void reflect(engine::TypeBuilder<FirstPersonBody>& t);

  private:
    engine::WarnOnce warned_;
};
