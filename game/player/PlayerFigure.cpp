// Choosing the body's gait every frame from the rigid body's ground speed and the player's run state.
#include "game/player/PlayerFigure.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/RigidBody.h"
#include "game/player/MyPlayer.h"

namespace {

// Below this ground speed the body stands, as MyPlayer's own footsteps stop below it.
constexpr float k_moving = 0.02f;
// A gait plays no slower than this share of its pace, so a creeping body still shows its steps.
constexpr float k_slowest = 0.3f;

}  // namespace

void PlayerFigure::update() {
    engine::AnimationPlayer* anim = figure.get();
    engine::RigidBody* body = MyPlayer::_rigidBody.get();
    if (!anim || !body) {
        if (warned_.first())
            engine::log::warning("PlayerFigure on \"%s\": no %s; the body's gait is not shown",
                                 object().name().c_str(), anim ? "player rigid body" : "figure to animate");
        return;
    }
    const engine::Vec3 v = body->velocity();
    const float ground = std::hypot(v.x, v.z);
    std::string_view gait = "Idle";
    if (ground > k_moving) {
        gait = MyPlayer::runContr == 1 ? "Run" : "Walk";
        // The gait's clip is timed for the full pace of that gait, MyPlayer's speed.
        const float share = MyPlayer::speed > 0 ? ground / MyPlayer::speed : 1;
        anim->set_speed(gait, std::clamp(share, k_slowest, 1.5f));
    }
    if (anim->playing_clip() != gait) anim->cross_fade(gait, fade_seconds);
}

void PlayerFigure::reflect(engine::TypeBuilder<PlayerFigure>& t) {
    t.field("figure", &PlayerFigure::figure).field("fade_seconds", &PlayerFigure::fade_seconds);
}
