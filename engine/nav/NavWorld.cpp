// The navigation service: baking on scene load, the crowd that moves the agents, and the agent queries
// that need the crowd (path state, remaining distance, warps).
#include "engine/nav/NavWorld.h"

#include <recastnavigation/DetourCommon.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>

#include "engine/core/Log.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/nav/detail/NavDetour.h"
#include "engine/physics/StaticGeometry.h"

namespace engine::nav {

namespace detail {

// Keeps a Detour crowd in step with the scene's agents and carries its results back to their
// objects. A loaded scene or a supplied mesh makes the mesh live, builds a crowd over it and
// places the listed agents, each holding its slot in crowd_index_. From then on frame_step notices
// moved objects, pushes changed parameters, tests arrival, advances the crowd and writes positions
// and facing back. The crowd refers to the mesh, so it has to be dropped before the mesh changes,
// and stored slots must be forgotten along with it.
void configure_crowd(dtCrowd& crowd) {
    // Starts from the values the crowd's init filled in, so the fields not set below keep the
    // library defaults; this has to run after init.
    dtObstacleAvoidanceParams p = *crowd.getObstacleAvoidanceParams(0);
    struct Preset {
        unsigned char divs, rings, depth;
    };
    // Sampling gets denser from preset 0 to 3, trading time for smoother avoidance.
    constexpr Preset presets[4] = {{5, 2, 1}, {5, 2, 2}, {7, 2, 3}, {7, 3, 3}};
    for (int i = 0; i < 4; ++i) {
        p.velBias = 0.5f;
        p.adaptiveDivs = presets[i].divs;
        p.adaptiveRings = presets[i].rings;
        p.adaptiveDepth = presets[i].depth;
        crowd.setObstacleAvoidanceParams(i, &p);
    }
}

dtCrowdAgentParams agent_params(const AgentShape& shape) {
    dtCrowdAgentParams p;
    // Detour's struct has no initialisers, so fields not assigned below, such as the user data
    // pointer, would otherwise hold garbage.
    std::memset(&p, 0, sizeof p);
    p.radius = shape.radius;
    p.height = shape.height;
    p.maxAcceleration = shape.acceleration;
    p.maxSpeed = shape.speed;
    // Both ranges scale with the agent's size: a radius of 0.5 gives 15 m for path optimisation
    // and, with avoidance on, 6 m for looking at neighbours.
    p.pathOptimizationRange = shape.radius * 30.0f;
    p.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO;
    if (shape.avoidance) {
        p.collisionQueryRange = shape.radius * 12.0f;
        p.separationWeight = 2.0f;
        p.updateFlags |= DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION;
    } else {
        // Sees no neighbours: it neither steers around others nor is pushed by them.
        p.collisionQueryRange = 0.01f;
    }
    p.obstacleAvoidanceType = k_avoidance_preset;
    p.queryFilterType = 0;
    return p;
}

}  // namespace detail

namespace {

constexpr float k_target_extents[3] = {0.5f, 1.0f, 0.5f};  // re-finding a destination that is on the mesh
constexpr int k_max_straight = 256;
constexpr float k_arrival_distance = 0.1f;  // an agent this close to the end of its path has arrived

// These are the states in which a target has been accepted but no route is ready. A failed or
// absent target is not pending, so callers can tell waiting from having nothing to wait for.
bool pending_state(unsigned char s) {
    return s == DT_CROWDAGENT_TARGET_REQUESTING || s == DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE ||
           s == DT_CROWDAGENT_TARGET_WAITING_FOR_PATH;
}

Vec3 vec(const float* v) {
    return {v[0], v[1], v[2]};
}

// Brings an angle into [-180, 180), so that a turn takes the short way round. For -340: adding 180
// gives -160, fmod keeps it, adding 360 gives 200, and the result is 20. The extra 360 is needed
// because fmod keeps the sign of its first argument.
float wrap_degrees(float a) {
    a = std::fmod(a + 180.0f, 360.0f);
    if (a < 0) a += 360.0f;
    return a - 180.0f;
}

}  // namespace

struct NavWorld::Crowd {
    dtCrowd* crowd = nullptr;
    dtQueryFilter filter;  // destinations and placements: every area
    // Scratch space for remaining_distance: up to 256 points of three floats. The contents are
    // overwritten by the next query that needs them.
    mutable std::array<float, k_max_straight * 3> straight{};
    mutable std::array<unsigned char, k_max_straight> straight_flags{};

    // The crowd comes from dtAllocCrowd, so it must go back through Detour's own free function,
    // also when init failed halfway.
    ~Crowd() { dtFreeCrowd(crowd); }
};

NavWorld::NavWorld(Engine& engine, std::string cache_dir)
    : engine_(&engine), cache_dir_(std::move(cache_dir)) {
    // Agents enabled before the service existed; there is no crowd to join yet.
    agents_.adopt_running(engine_->objects());
    // The adopted agents get their service pointer now and their slots later, when
    // after_mesh_changed places the whole list.
    agents_.for_each([this](NavMeshAgent& a) {
        a.world_ = this;
        a.crowd_index_ = -1;
    });
}

// Agents can outlive the service; with world_ null their calls fall back to the defaults instead
// of reaching a destroyed object.
NavWorld::~NavWorld() {
    agents_.for_each([](NavMeshAgent& a) {
        a.world_ = nullptr;
        a.crowd_index_ = -1;
    });
}

// Two conditions, because a mesh may be held in memory between scenes without being live; queries
// must not answer from it then.
bool NavWorld::has_mesh() const {
    return mesh_live_ && !mesh_.empty();
}

int NavWorld::crowd_agent_count() const {
    int n = 0;
    agents_.for_each([&n](const NavMeshAgent& a) { n += a.crowd_index_ >= 0 ? 1 : 0; });
    return n;
}

bool NavWorld::nearest_point(Vec3 p, float max_distance, Vec3& out, uint32_t area_mask) const {
    return has_mesh() && mesh_.nearest_point(p, max_distance, out, area_mask);
}

// Goes through the current engine's service; false also covers having no engine or no navigation
// service.
bool nearest_point(Vec3 p, float max_distance, Vec3& out, uint32_t area_mask) {
    Engine* e = Engine::current();
    NavWorld* w = e ? e->find_service<NavWorld>() : nullptr;
    return w && w->nearest_point(p, max_distance, out, area_mask);
}

// ---- meshes and the crowd --------------------------------------------------------------------------------

bool NavWorld::bake(const std::vector<Vec3>& vertices, const std::vector<int>& indices) {
    // Clearing first means a failed build leaves no mesh or crowd from the previous bake in use.
    clear();
    if (!mesh_.build_cached(vertices, indices, settings_, cache_dir_)) return false;
    return after_mesh_changed();
}

// Takes over the caller's mesh. An empty one leaves the world cleared and returns false.
bool NavWorld::use_mesh(NavMesh&& mesh) {
    clear();
    mesh_ = std::move(mesh);
    return !mesh_.empty() && after_mesh_changed();
}

void NavWorld::clear() {
    // The crowd goes before the mesh, since it holds a pointer into the Detour mesh that
    // mesh_.clear() releases.
    crowd_.reset();
    capacity_ = 0;
    forget_crowd_indices();
    mesh_.clear();
    mesh_live_ = false;
}

void NavWorld::scene_unloading() {
    // The mesh is kept: the next scene may be made of the same geometry.
    crowd_.reset();
    capacity_ = 0;
    forget_crowd_indices();
    mesh_live_ = false;
}

namespace {
// A body that walks the mesh (a kinematic creature) is no part of it: baked in, it would cut a hole where
// it stood at load and start off its placed spot.
bool walks_the_mesh(const SceneObject& o) {
    // Climbs from the object through its parents, so a collider on a child of an agent is left out
    // of the bake as well.
    for (const Transform* t = &o.transform(); t; t = t->parent())
        if (t->object().get_component<NavMeshAgent>()) return true;
    return false;
}
}  // namespace

void NavWorld::scene_loaded() {
    geometry_vertices_.clear();
    geometry_indices_.clear();
    collect_static_geometry(*engine_, geometry_vertices_, geometry_indices_, geometry_layers_,
                            &walks_the_mesh);
    // Agents may have joined a crowd for the earlier mesh; it is dropped before that mesh can be
    // replaced below.
    crowd_.reset();
    capacity_ = 0;
    forget_crowd_indices();
    if (geometry_indices_.empty()) {
        mesh_live_ = false;  // the mesh stays for a later scene made of the same geometry
        return;
    }
    const uint64_t key = NavMesh::key_of(geometry_vertices_, geometry_indices_, settings_);
    // The key covers the triangles and the settings, so a change in either forces a new build.
    // When it matches, the mesh in memory is reused without touching the cache folder, and only
    // the crowd is made anew.
    if (mesh_.empty() || mesh_.key() != key) {
        if (!mesh_.build_cached(geometry_vertices_, geometry_indices_, settings_, cache_dir_)) {
            log::warning("navigation: scene \"%s\" has no navigation mesh",
                         engine_->scenes().active_name().c_str());
            mesh_live_ = false;
            return;
        }
    }
    after_mesh_changed();
}

bool NavWorld::after_mesh_changed() {
    mesh_live_ = true;
    int capacity = k_initial_capacity;
    // Room for the whole list up front, so that joining the agents below need not trigger the
    // growth in place(). The size doubles: with three times the initial capacity in agents, it
    // ends at four times.
    while (capacity < static_cast<int>(agents_.size()))
        capacity *= 2;
    if (!make_crowd(capacity)) return false;
    agents_.for_each([this](NavMeshAgent& a) { join_crowd(a); });
    return true;
}

// Builds the new crowd completely before replacing the old one. On success the agents' indices are
// left alone and still refer to the replaced crowd, so the caller must have cleared them or must
// place those agents again.
bool NavWorld::make_crowd(int capacity) {
    auto c = std::make_unique<Crowd>();
    c->crowd = dtAllocCrowd();
    if (!c->crowd ||
        !c->crowd->init(capacity, detail::k_crowd_max_agent_radius, detail::detour_mesh(mesh_))) {
        log::error("navigation: cannot make a crowd of %d agents", capacity);
        // On failure the previous crowd is given up too, and the indices with it, so no agent
        // keeps a slot in a crowd that is gone.
        crowd_.reset();
        capacity_ = 0;
        forget_crowd_indices();
        return false;
    }
    detail::configure_crowd(*c->crowd);
    crowd_ = std::move(c);
    capacity_ = capacity;
    return true;
}

void NavWorld::forget_crowd_indices() {
    agents_.for_each([](NavMeshAgent& a) { a.crowd_index_ = -1; });
}

void NavWorld::attach(NavMeshAgent& agent) {
    if (!agents_.add(agent)) return;
    agent.world_ = this;
    agent.crowd_index_ = -1;
    // Without a crowd the agent just waits in the list until a mesh goes live.
    if (crowd_) join_crowd(agent);
}

void NavWorld::detach(NavMeshAgent& agent) {
    // The slot is released while the agent still has its index. The destination is dropped as
    // well, so an agent enabled again starts with none.
    leave_crowd(agent);
    agents_.remove(agent);
    agent.world_ = nullptr;
    agent.has_destination_ = false;
    agent.arrived_ = false;
}

void NavWorld::join_crowd(NavMeshAgent& agent) {
    if (!place(agent, agent.transform().position())) return;
    // A destination set before the crowd was rebuilt is requested again; if the present mesh has
    // no point near it, it is forgotten. An agent that could not be placed keeps its destination
    // for a later attempt.
    if (agent.has_destination_ && !request_target(agent)) {
        agent.has_destination_ = false;
        agent.arrived_ = false;
    }
}

void NavWorld::leave_crowd(NavMeshAgent& agent) {
    if (crowd_ && agent.crowd_index_ >= 0) crowd_->crowd->removeAgent(agent.crowd_index_);
    agent.crowd_index_ = -1;
}

// Puts the agent into the crowd at the walkable point nearest its object's `position`. Off the mesh it
// stays out of the crowd (and is tried again when its object is moved).
bool NavWorld::place(NavMeshAgent& agent, Vec3 position) {
    leave_crowd(agent);
    // Recorded before anything can fail: frame_step compares against it, so an agent that is off
    // the mesh is not searched for again each frame while its object stands still.
    agent.last_position_ = position;
    if (!crowd_) return false;
    // The mesh is searched at the feet: with a base_offset of 1, an object at height 3 looks for
    // ground around height 2.
    const Vec3 feet = position - Vec3{0, agent.base_offset, 0};
    const dtNavMeshQuery* q = mesh_.impl()->query;
    const float ext[3] = {destination_extent_.x, destination_extent_.y, destination_extent_.z};
    dtPolyRef ref = 0;
    float on_mesh[3];
    if (dtStatusFailed(q->findNearestPoly(&feet.x, ext, &crowd_->filter, &ref, on_mesh)) || !ref)
        return false;

    NavMeshAgent::Pushed shape{agent.speed,        agent.radius,    agent.height,
                               agent.acceleration, agent.avoidance, agent.stopped_};
    // A stopped agent stays in the crowd with a top speed of 0, so its route is kept. The real
    // speed and the flag are remembered in pushed_, which lets push_params see a resume as a
    // change.
    detail::AgentShape s{shape.radius, shape.height, shape.stopped ? 0.0f : shape.speed, shape.acceleration,
                         shape.avoidance};
    const dtCrowdAgentParams params = detail::agent_params(s);
    int index = crowd_->crowd->addAgent(on_mesh, &params);
    if (index < 0) {
        // Full: a crowd twice the size takes every agent over where it stands.
        std::vector<std::pair<NavMeshAgent*, Vec3>> moved;
        // Positions are copied out first because make_crowd frees the old crowd. The agent being
        // placed is not among them, as leave_crowd has already cleared its index.
        agents_.for_each([&](NavMeshAgent& a) {
            if (a.crowd_index_ >= 0)
                moved.emplace_back(&a, vec(crowd_->crowd->getAgent(a.crowd_index_)->npos));
        });
        if (!make_crowd(capacity_ * 2)) return false;
        for (auto& [a, p] : moved) {
            // place() overwrites last_position_ with the crowd's position. Putting the old value
            // back keeps a move made by game code, but not yet seen by frame_step, detectable.
            const Vec3 saved_last = a->last_position_;
            // The old index means nothing in the new crowd. Left in place, it would make
            // leave_crowd remove whichever agent had already taken that slot.
            a->crowd_index_ = -1;
            // The offset is added because place() takes it off again: a crowd height of 2 with an
            // offset of 1 is passed as 3 and searched at 2.
            place(*a, p + Vec3{0, a->base_offset, 0});
            a->last_position_ = saved_last;
            if (a->has_destination_ && !request_target(*a)) a->has_destination_ = false;
        }
        index = crowd_->crowd->addAgent(on_mesh, &params);
        if (index < 0) return false;
    }
    agent.crowd_index_ = index;
    agent.pushed_ = shape;
    return true;
}

// Sends the stored destination to the crowd again, for an agent whose slot is new. The agent must
// be in the crowd. The small search box is enough because destination_ was already a point on the
// mesh when it was stored.
bool NavWorld::request_target(NavMeshAgent& agent) {
    const dtNavMeshQuery* q = mesh_.impl()->query;
    dtPolyRef ref = 0;
    float target[3];
    if (dtStatusFailed(
            q->findNearestPoly(&agent.destination_.x, k_target_extents, &crowd_->filter, &ref, target)) ||
        !ref)
        return false;
    agent.arrived_ = false;
    return crowd_->crowd->requestMoveTarget(agent.crowd_index_, ref, target);
}

void NavWorld::push_params(NavMeshAgent& agent) {
    const NavMeshAgent::Pushed now{agent.speed,        agent.radius,    agent.height,
                                   agent.acceleration, agent.avoidance, agent.stopped_};
    // Comparing with the last values handed over picks up direct writes to the public fields,
    // without updating the crowd for agents that have not changed.
    if (now == agent.pushed_) return;
    const detail::AgentShape s{now.radius, now.height, now.stopped ? 0.0f : now.speed, now.acceleration,
                               now.avoidance};
    const dtCrowdAgentParams params = detail::agent_params(s);
    crowd_->crowd->updateAgentParameters(agent.crowd_index_, &params);
    agent.pushed_ = now;
}

// The crowd has no stopping distance: once the rest of the path is that short (or, with none, within a
// hand's breadth of the end, where the crowd's braking leaves it), the target is let go, the agent slows to
// a halt and it has no path any more.
void NavWorld::check_arrival(NavMeshAgent& agent) {
    if (!agent.has_destination_ || agent.arrived_) return;
    const dtCrowdAgent* ca = crowd_->crowd->getAgent(agent.crowd_index_);
    // Until the route is valid, the corners say nothing about the distance to this target.
    if (ca->targetState != DT_CROWDAGENT_TARGET_VALID) return;
    const int n = ca->ncorners;
    float left = 0;
    if (n == 0) {
        left = dtVdist(ca->npos, ca->targetPos);
    } else {
        // The crowd keeps only the next few corners. If the last is not the end of the path, the
        // true length is unknown and longer than their sum, so arrival cannot be judged yet.
        if (!(ca->cornerFlags[n - 1] & DT_STRAIGHTPATH_END)) return;
        const float* from = ca->npos;
        for (int i = 0; i < n; ++i) {
            left += dtVdist(from, &ca->cornerVerts[i * 3]);
            from = &ca->cornerVerts[i * 3];
        }
    }
    // With corners 1.2 m away and 0.7 m beyond that, left is 1.9, which counts as arrived for a
    // stopping distance of 2. A stopping distance of 0 falls back to 0.1 m.
    if (left <= std::max(agent.stopping_distance, k_arrival_distance)) {
        crowd_->crowd->resetMoveTarget(agent.crowd_index_);
        // has_destination_ stays set, so destination() and remaining_distance() still answer for
        // the point reached, while has_path() turns false.
        agent.arrived_ = true;
    }
}

void NavWorld::write_back(NavMeshAgent& agent, float dt) {
    const dtCrowdAgent* ca = crowd_->crowd->getAgent(agent.crowd_index_);
    // The crowd has lost its footing on the mesh for this agent; the object is left where it is.
    if (ca->state == DT_CROWDAGENT_STATE_INVALID) return;
    const Vec3 p{ca->npos[0], ca->npos[1] + agent.base_offset, ca->npos[2]};
    Transform& t = agent.transform();
    t.set_position(p);
    // Under a parent, the world position read back can differ from p by rounding. frame_step
    // compares exactly, so storing p would make the agent look moved by code and be placed anew.
    agent.last_position_ = t.parent() ? t.position() : p;
    if (!agent.update_rotation) return;
    const float vx = ca->vel[0], vz = ca->vel[2];
    // Below 0.01 m/s (the limit is on the squared speed) the direction is mostly noise, so the
    // object keeps its facing.
    if (vx * vx + vz * vz < 1e-4f) return;
    // Yaw is measured from +z toward +x: a velocity along +x gives 90 degrees.
    const float want = std::atan2(vx, vz) * k_rad_to_deg;
    const Vec3 f = t.forward();
    const float have = std::atan2(f.x, f.z) * k_rad_to_deg;
    // From 170 to -170 degrees the raw difference is -340, wrapped to a turn of 20. At 120 degrees
    // per second and a 0.05 s frame the turn is limited to 6, giving 176.
    const float turn = wrap_degrees(want - have);
    const float max_turn = std::max(0.0f, agent.angular_speed) * dt;
    // The rotation is rebuilt from yaw alone, so any pitch or roll on the object is replaced.
    t.set_rotation(Quat::angle_axis(have + std::clamp(turn, -max_turn, max_turn), Vec3::up()));
}

// The order matters: moved objects are placed first so the crowd starts from where they are,
// parameters and arrival follow so that they affect this update, and positions are written back
// after it. Arrival therefore uses the corners found by the previous update.
void NavWorld::frame_step(float dt) {
    if (!crowd_) return;
    agents_.for_each([this](NavMeshAgent& a) {
        const Vec3 pos = a.transform().position();
        if (!(pos == a.last_position_)) {
            // Moved by code (or a respawn): the agent goes with its object.
            if (place(a, pos) && a.has_destination_ && !request_target(a)) a.has_destination_ = false;
        }
        if (a.crowd_index_ < 0) return;
        push_params(a);
        check_arrival(a);
    });
    if (dt > 0) {
        // A frame of 2.5 times k_max_substep runs as 3 equal steps. At most 4 are run, so a very
        // long frame gets longer steps rather than ever more of them.
        const int steps = std::clamp(static_cast<int>(std::ceil(dt / k_max_substep)), 1, 4);
        const float step = dt / static_cast<float>(steps);
        for (int i = 0; i < steps; ++i)
            crowd_->crowd->update(step, nullptr);
    }
    agents_.for_each([this, dt](NavMeshAgent& a) {
        if (a.crowd_index_ >= 0) write_back(a, dt);
    });
}

// ---- agent queries ---------------------------------------------------------------------------------------

bool NavWorld::set_destination(NavMeshAgent& agent, Vec3 target) {
    if (!crowd_ || agent.crowd_index_ < 0) return false;
    const dtNavMeshQuery* q = mesh_.impl()->query;
    const float ext[3] = {destination_extent_.x, destination_extent_.y, destination_extent_.z};
    dtPolyRef ref = 0;
    float on_mesh[3];
    if (dtStatusFailed(q->findNearestPoly(&target.x, ext, &crowd_->filter, &ref, on_mesh)) || !ref)
        return false;
    const Vec3 p = vec(on_mesh);
    // Asking again for the same snapped point, as code that calls this each frame does, must not
    // restart the path search.
    if (agent.has_destination_ && p == agent.destination_) return true;
    if (!crowd_->crowd->requestMoveTarget(agent.crowd_index_, ref, on_mesh)) return false;
    agent.destination_ = p;
    agent.has_destination_ = true;
    agent.arrived_ = false;
    return true;
}

bool NavWorld::has_path(const NavMeshAgent& agent) const {
    if (!crowd_ || agent.crowd_index_ < 0 || !agent.has_destination_) return false;
    if (agent.arrived_) return false;
    const unsigned char s = crowd_->crowd->getAgent(agent.crowd_index_)->targetState;
    return s == DT_CROWDAGENT_TARGET_VALID || pending_state(s);
}

bool NavWorld::path_pending(const NavMeshAgent& agent) const {
    if (!crowd_ || agent.crowd_index_ < 0 || !agent.has_destination_ || agent.arrived_) return false;
    return pending_state(crowd_->crowd->getAgent(agent.crowd_index_)->targetState);
}

float NavWorld::remaining_distance(const NavMeshAgent& agent) const {
    if (!crowd_ || agent.crowd_index_ < 0 || !agent.has_destination_) return 0;
    const dtCrowdAgent* ca = crowd_->crowd->getAgent(agent.crowd_index_);
    // Tested before the target state: arrival cleared the crowd's target, and the state checks
    // below would report 0 instead of the distance actually left.
    if (agent.arrived_) return dtVdist(ca->npos, &agent.destination_.x);
    if (pending_state(ca->targetState)) return std::numeric_limits<float>::infinity();
    if (ca->targetState != DT_CROWDAGENT_TARGET_VALID) return 0;
    const int n = ca->ncorners;
    // No corners are left, so the straight line to the corridor's end stands in for the path.
    if (n == 0) return dtVdist(ca->npos, ca->corridor.getTarget());
    const float* points = ca->cornerVerts;
    int count = n;
    if (!(ca->cornerFlags[n - 1] & DT_STRAIGHTPATH_END)) {
        // The crowd only keeps the next few corners: walk the whole corridor for the rest.
        mesh_.impl()->query->findStraightPath(ca->npos, ca->corridor.getTarget(), ca->corridor.getPath(),
                                              ca->corridor.getPathCount(), crowd_->straight.data(),
                                              crowd_->straight_flags.data(), nullptr, &count, k_max_straight);
        points = crowd_->straight.data();
    }
    float total = 0;
    const float* from = ca->npos;
    // Adds the legs from the agent through the points. When they come from findStraightPath, the
    // first point is the start itself and adds next to nothing.
    for (int i = 0; i < count; ++i) {
        total += dtVdist(from, &points[i * 3]);
        from = &points[i * 3];
    }
    return total;
}

// The flags are cleared even for an agent outside the crowd, so its old destination is not
// requested when it joins one later.
void NavWorld::reset_path(NavMeshAgent& agent) {
    if (crowd_ && agent.crowd_index_ >= 0) crowd_->crowd->resetMoveTarget(agent.crowd_index_);
    agent.has_destination_ = false;
    agent.arrived_ = false;
}

bool NavWorld::warp(NavMeshAgent& agent, Vec3 position) {
    if (!crowd_) return false;
    Vec3 on_mesh;
    // The caller gives a position for the object's origin, so the offset is taken off for the
    // search and added back to the result.
    if (!mesh_.nearest_point(position - Vec3{0, agent.base_offset, 0}, destination_extent_, on_mesh))
        return false;
    const Vec3 object_position = on_mesh + Vec3{0, agent.base_offset, 0};
    agent.transform().set_position(object_position);
    // Reads the position back from the transform so that last_position_ matches it exactly and the
    // next frame sees no move. Placing gives the agent a fresh slot without a target, hence the
    // renewed request.
    if (place(agent, agent.transform().position()) && agent.has_destination_ && !request_target(agent))
        agent.has_destination_ = false;
    return agent.crowd_index_ >= 0;
}

// The velocity the crowd actually moves the agent with, after avoidance and acceleration limits;
// zero outside the crowd.
Vec3 NavWorld::velocity(const NavMeshAgent& agent) const {
    if (!crowd_ || agent.crowd_index_ < 0) return {};
    return vec(crowd_->crowd->getAgent(agent.crowd_index_)->vel);
}

}  // namespace engine::nav
