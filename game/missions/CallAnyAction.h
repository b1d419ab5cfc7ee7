// A box trigger that starts the any-action cutscene (and with it the level's completion) when the player
// walks in; it fires once.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/TypeRegistry.h"

class CallAnyAction : public engine::Component {
  public:
    void on_trigger_enter(engine::Collider& other) override;

    static void reflect(engine::TypeBuilder<CallAnyAction>&) {}

  private:
    bool fired_ = false;  // also when the box could not be switched off
};
