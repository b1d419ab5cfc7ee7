// The animation step: the list of enabled players and their advance once a frame.
#include "engine/anim/AnimationService.h"

#include "engine/anim/AnimationPlayer.h"

namespace engine {

AnimationService::AnimationService() : library_(&ClipLibrary::shared()) {}

AnimationService::AnimationService(std::string clip_folder)
    : own_library_(std::make_unique<ClipLibrary>(std::move(clip_folder))), library_(own_library_.get()) {}

AnimationService::~AnimationService() = default;

size_t AnimationService::player_count() const {
    return players_.size();
}

void AnimationService::add(AnimationPlayer& player) {
    players_.add(player);
}

void AnimationService::remove(AnimationPlayer& player) {
    players_.remove(player);
}

void AnimationService::frame_step(float dt) {
    if (Engine* e = Engine::current()) players_.adopt_running(e->objects());
    // Players enabled during the step (by a float field's setter, say) start moving next frame.
    players_.for_each([dt](AnimationPlayer& p) { p.advance(dt); });
}

}  // namespace engine
