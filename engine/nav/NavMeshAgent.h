// NavMeshAgent: moves its object over the scene's navigation mesh toward a destination, steering around
// walls and other agents. The NavWorld service moves every agent once a frame, after the routines.
#pragma once

#include "engine/core/ComponentList.h"
#include "engine/core/Engine.h"

namespace engine::nav {

class NavWorld;

class NavMeshAgent : public Component {
  public:
    // Scene-data fields; changes take effect on the next frame step.
    float speed = 3.5f;  // metres per second
    float radius = 0.5f;
    float height = 2.0f;
    float acceleration = 8.0f;       // metres per second squared
    float stopping_distance = 0.0f;  // the agent stops this far (along its path) from the destination
    float angular_speed = 120.0f;    // degrees per second, when turning to face its motion
    float base_offset = 0.0f;        // height of the object's origin above the surface it walks on
    bool update_rotation = true;     // turn the object to face where it moves
    bool avoidance = true;           // steer around other agents and keep apart from them

    // Heads for the walkable point nearest `target` (within the world's destination search box). False, with
    // the current path kept, when no walkable point is near, when the agent is disabled or there is no mesh.
    bool set_destination(Vec3 target);
    // The point on the mesh the agent is heading for (its object's position when it has none).
    Vec3 destination() const;
    // A destination is set, not yet reached (within the stopping distance, or 0.1 m without one), and a
    // route toward it is known or being looked for.
    bool has_path() const;
    // The route is still being looked for.
    bool path_pending() const;
    // Metres left along the path; infinite while the path is pending, 0 without a destination.
    float remaining_distance() const;
    // Forgets the destination; the agent slows to a halt.
    void reset_path();

    bool is_stopped() const { return stopped_; }
    void set_stopped(bool stopped);
    void stop() { set_stopped(true); }
    void resume() { set_stopped(false); }

    // Moves the agent (and its object) to the walkable point nearest `position` at once, keeping its
    // destination. False when no walkable point is near.
    bool warp(Vec3 position);
    // On the mesh and moved by the crowd (false when disabled, off the mesh or without a mesh).
    bool is_on_mesh() const;
    Vec3 velocity() const;

    void on_enable() override;
    void on_disable() override;

    static void reflect(TypeBuilder<NavMeshAgent>& t);

  private:
    friend class NavWorld;
    template <class>
    friend class ::engine::ComponentList;

    struct Pushed {  // the crowd parameters last handed to the crowd
        float speed = -1, radius = -1, height = -1, acceleration = -1;
        bool avoidance = false, stopped = false;
        bool operator==(const Pushed&) const = default;
    };

    NavWorld* world_ = nullptr;
    int crowd_index_ = -1;  // slot in the world's crowd, -1 when not in it
    ListSlot list_slot_;
    Vec3 destination_;
    bool has_destination_ = false;
    bool arrived_ = false;  // stopped within stopping_distance; the crowd's target is cleared
    bool stopped_ = false;
    Vec3 last_position_;  // the object's position as the agent last left it
    Pushed pushed_;
};

}  // namespace engine::nav
