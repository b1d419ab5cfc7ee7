// The engine step that advances every enabled AnimationPlayer once a frame, after routines, in game time
// (a time scale of 0 freezes animation).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/anim/ClipLibrary.h"
#include "engine/core/ComponentList.h"
#include "engine/core/Engine.h"

namespace engine {

class AnimationPlayer;

class AnimationService : public EngineService {
  public:
    // Clips come from the shared library (MORVANE_DATA_DIR/assets/anim).
    AnimationService();
    // Clips come from `clip_folder` (tests, tools, another data folder).
    explicit AnimationService(std::string clip_folder);
    ~AnimationService() override;
    AnimationService(const AnimationService&) = delete;
    AnimationService& operator=(const AnimationService&) = delete;

    ClipLibrary& clips() { return *library_; }
    size_t player_count() const;

    void frame_step(float dt) override;

    // Kept up to date by the players' on_enable() and on_disable().
    void add(AnimationPlayer& player);
    void remove(AnimationPlayer& player);

  private:
    static constexpr size_t k_reserved_players = 256;

    std::unique_ptr<ClipLibrary> own_library_;
    ClipLibrary* library_;
    ComponentList<AnimationPlayer> players_{k_reserved_players};
};

}  // namespace engine
