// The animation step: the list of enabled players and their advance once a frame.
#include "engine/anim/AnimationService.h"

#include <algorithm>

#include "engine/anim/AnimationPlayer.h"

namespace engine {

AnimationService::AnimationService() : library_(&ClipLibrary::shared()) {
    players_.reserve(256);
}

AnimationService::AnimationService(std::string clip_folder)
    : own_library_(std::make_unique<ClipLibrary>(std::move(clip_folder))), library_(own_library_.get()) {
    players_.reserve(256);
}

AnimationService::~AnimationService() {
    for (AnimationPlayer* p : players_)
        if (p) p->registered_ = false;
}

size_t AnimationService::player_count() const {
    return static_cast<size_t>(std::count_if(players_.begin(), players_.end(), [](auto* p) { return p; }));
}

void AnimationService::add(AnimationPlayer& player) {
    if (player.registered_) return;
    player.registered_ = true;
    players_.push_back(&player);
}

void AnimationService::remove(AnimationPlayer& player) {
    if (!player.registered_) return;
    player.registered_ = false;
    auto it = std::find(players_.begin(), players_.end(), &player);
    if (it == players_.end()) return;
    // While stepping, the list is walked by index: leave a hole and close it afterwards.
    if (stepping_) {
        *it = nullptr;
        holes_ = true;
    } else {
        players_.erase(it);
    }
}

// Players enabled before this service was added to the engine registered nowhere: pick them up once.
void AnimationService::adopt_running_players() {
    adopted_ = true;
    Engine* e = Engine::current();
    if (!e) return;
    e->find_objects_of_type<AnimationPlayer>(scratch_);
    for (AnimationPlayer* p : scratch_)
        if (p->is_active_and_enabled()) add(*p);
    scratch_.clear();
}

void AnimationService::frame_step(float dt) {
    if (!adopted_) adopt_running_players();
    stepping_ = true;
    // Players enabled during the step (by a float field's setter, say) start moving next frame.
    const size_t n = players_.size();
    for (size_t i = 0; i < n; ++i)
        if (AnimationPlayer* p = players_[i]) p->advance(dt);
    stepping_ = false;
    if (holes_) {
        players_.erase(std::remove(players_.begin(), players_.end(), nullptr), players_.end());
        holes_ = false;
    }
}

}  // namespace engine
