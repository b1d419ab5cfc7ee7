// Keeps the items in hand at one place of the view whatever the window's shape: the hand, a child of the
// camera, is moved so that the items' rest point shows at a chosen point of the picture, clear of the
// on-screen controls (which sit in other places in landscape and in portrait), and at one size against the
// picture's shorter side.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/WarnOnce.h"

class HandInView : public engine::Component {
  public:
    // Where the items rest in the hand's own space (the item clips move them about this point).
    engine::Vec3 rest{0.35f, -0.35f, 0.6f};
    // Where that point shows: -1..1 across the picture, x right, y up; in landscape and in portrait.
    engine::Vec2 landscape{0.35f, -0.55f};
    engine::Vec2 portrait{0.25f, -0.25f};

    // Every frame: the window and the camera's field of view may change.
    void update() override;

    static void reflect(engine::TypeBuilder<HandInView>& t);

  private:
    engine::WarnOnce warned_;
};
