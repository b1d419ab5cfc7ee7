// The navigation service: bakes (or loads from the cache) the scene's navigation mesh when a scene has
// loaded, runs the crowd of NavMeshAgents every frame, and answers nearest-point queries.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/ComponentList.h"
#include "engine/core/Engine.h"
#include "engine/nav/NavMesh.h"

namespace engine::nav {

class NavMeshAgent;

class NavWorld : public EngineService {
  public:
    // Takes in the agents already enabled in `engine`; it runs once added to the engine's services (the
    // service set does that). `cache_dir` is where baked meshes are kept between runs; empty keeps none.
    explicit NavWorld(Engine& engine, std::string cache_dir = {});
    ~NavWorld() override;
    NavWorld(const NavWorld&) = delete;
    NavWorld& operator=(const NavWorld&) = delete;

    // Used by the next bake.
    NavBuildSettings& build_settings() { return settings_; }
    void set_cache_dir(std::string dir) { cache_dir_ = std::move(dir); }
    const std::string& cache_dir() const { return cache_dir_; }
    // Physics layers whose static colliders make up the baked geometry.
    void set_geometry_layers(uint32_t mask) { geometry_layers_ = mask; }
    // How far from a requested destination a walkable point is looked for (half sizes of a box).
    void set_destination_search_extent(Vec3 half_extents) { destination_extent_ = half_extents; }
    Vec3 destination_search_extent() const { return destination_extent_; }

    // Bakes from these triangles now (procedural levels, tools, tests); every enabled agent joins the new
    // crowd where its object stands. False, with no mesh, when nothing is walkable.
    bool bake(const std::vector<Vec3>& vertices, const std::vector<int>& indices);
    // Takes over a mesh built (or loaded) elsewhere, as bake() does.
    bool use_mesh(NavMesh&& mesh);
    // Drops the mesh and the crowd; agents stay enabled and rejoin when a mesh is next baked.
    void clear();
    bool has_mesh() const;
    const NavMesh& mesh() const { return mesh_; }

    bool nearest_point(Vec3 p, float max_distance, Vec3& out, uint32_t area_mask = ~0u) const;

    // Enabled agents, and those of them in the crowd.
    int agent_count() const { return static_cast<int>(agents_.size()); }
    int crowd_agent_count() const;
    int crowd_capacity() const { return capacity_; }

    void frame_step(float dt) override;
    void scene_unloading() override;
    void scene_loaded() override;

    static constexpr int k_initial_capacity = 1280;
    static constexpr float k_max_substep = 0.1f;  // a long frame is stepped in parts no longer than this

  private:
    friend class NavMeshAgent;
    struct Crowd;

    void attach(NavMeshAgent& agent);
    void forget_crowd_indices();
    void detach(NavMeshAgent& agent);
    bool make_crowd(int capacity);
    void join_crowd(NavMeshAgent& agent);  // at its object's position
    void leave_crowd(NavMeshAgent& agent);
    bool place(NavMeshAgent& agent, Vec3 position);
    bool request_target(NavMeshAgent& agent);
    void push_params(NavMeshAgent& agent);
    void check_arrival(NavMeshAgent& agent);
    void write_back(NavMeshAgent& agent, float dt);
    bool after_mesh_changed();

    bool set_destination(NavMeshAgent& agent, Vec3 target);
    bool has_path(const NavMeshAgent& agent) const;
    bool path_pending(const NavMeshAgent& agent) const;
    float remaining_distance(const NavMeshAgent& agent) const;
    void reset_path(NavMeshAgent& agent);
    bool warp(NavMeshAgent& agent, Vec3 position);
    Vec3 velocity(const NavMeshAgent& agent) const;

    Engine* engine_;
    std::string cache_dir_;
    NavBuildSettings settings_;
    uint32_t geometry_layers_ = ~0u;
    Vec3 destination_extent_{3.0f, 4.0f, 3.0f};
    NavMesh mesh_;
    bool mesh_live_ = false;  // false between a scene's unloading and the next bake
    std::unique_ptr<Crowd> crowd_;
    int capacity_ = 0;
    ComponentList<NavMeshAgent> agents_{k_initial_capacity};
    std::vector<Vec3> geometry_vertices_;
    std::vector<int> geometry_indices_;
};

// The nearest walkable point no farther than `max_distance` from `p` on the current engine's navigation
// mesh. False when none is, or there is no mesh.
bool nearest_point(Vec3 p, float max_distance, Vec3& out, uint32_t area_mask = ~0u);

}  // namespace engine::nav
