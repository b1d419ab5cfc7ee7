// The player's visible body, paced by how the player really moves: it stands, walks or runs as the rigid
// body does, its gait slowed for a light push of the stick. It reads MyPlayer's state and changes none of it.
#pragma once

#include "engine/anim/AnimationPlayer.h"
#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/WarnOnce.h"

class PlayerFigure : public engine::Component {
  public:
    engine::Ref<engine::AnimationPlayer> figure;  // holds "Idle", "Walk" and "Run"
    float fade_seconds = 0.2f;                    // cross-fade between gaits

    void update() override;

    static void reflect(engine::TypeBuilder<PlayerFigure>& t);

  private:
    engine::WarnOnce warned_;
};
