// NavMeshAgent: its scene-data fields, and the calls game code makes, handed to the NavWorld that moves it.
#include "engine/nav/NavMeshAgent.h"

#include "engine/nav/NavWorld.h"

namespace engine::nav {

// The agent holds scene-data fields and a few flags, while path finding and movement belong to the
// NavWorld it is attached to. Enabling looks up that service and attaches, which sets world_;
// disabling detaches and clears it again. Calls that need the mesh or crowd are forwarded through
// world_, and without one they return false, zero or nothing happens.
void NavMeshAgent::reflect(TypeBuilder<NavMeshAgent>& t) {
    t.field("speed", &NavMeshAgent::speed)
        .field("radius", &NavMeshAgent::radius)
        .field("height", &NavMeshAgent::height)
        .field("acceleration", &NavMeshAgent::acceleration)
        .field("stopping_distance", &NavMeshAgent::stopping_distance)
        .field("angular_speed", &NavMeshAgent::angular_speed)
        .field("base_offset", &NavMeshAgent::base_offset)
        .field("update_rotation", &NavMeshAgent::update_rotation)
        .field("avoidance", &NavMeshAgent::avoidance)
        .method("stop", &NavMeshAgent::stop)
        .method("resume", &NavMeshAgent::resume)
        .method("reset_path", &NavMeshAgent::reset_path);
}

void NavMeshAgent::on_enable() {
    if (NavWorld* w = Engine::current()->find_service<NavWorld>()) w->attach(*this);
}

void NavMeshAgent::on_disable() {
    if (world_) world_->detach(*this);
}

bool NavMeshAgent::set_destination(Vec3 target) {
    return world_ && world_->set_destination(*this, target);
}

// The flag decides, because destination_ keeps its old value after a path is reset.
Vec3 NavMeshAgent::destination() const {
    return has_destination_ ? destination_ : transform().position();
}

bool NavMeshAgent::has_path() const {
    return world_ && world_->has_path(*this);
}

bool NavMeshAgent::path_pending() const {
    return world_ && world_->path_pending(*this);
}

float NavMeshAgent::remaining_distance() const {
    return world_ ? world_->remaining_distance(*this) : 0.0f;
}

void NavMeshAgent::reset_path() {
    if (world_) world_->reset_path(*this);
}

// Only the flag changes here; NavWorld's next frame step sees the difference and gives the crowd a
// top speed of 0, so the destination survives until resume.
void NavMeshAgent::set_stopped(bool stopped) {
    stopped_ = stopped;
}

bool NavMeshAgent::warp(Vec3 position) {
    return world_ && world_->warp(*this, position);
}

// Slot 0 is a valid crowd index; -1 marks an agent outside the crowd.
bool NavMeshAgent::is_on_mesh() const {
    return world_ && crowd_index_ >= 0;
}

Vec3 NavMeshAgent::velocity() const {
    return world_ ? world_->velocity(*this) : Vec3{};
}

}  // namespace engine::nav
