// Private to engine/nav and its benchmark: the Detour objects behind NavMesh, and the crowd set-up
// NavWorld uses, so that a bare crowd can be configured exactly the same way. Game code never includes it.
#pragma once

#include <recastnavigation/DetourCrowd.h>
#include <recastnavigation/DetourNavMesh.h>
#include <recastnavigation/DetourNavMeshQuery.h>

#include <cstdint>

#include "engine/nav/NavMesh.h"

namespace engine::nav {

struct NavMesh::Impl {
    dtNavMesh* mesh = nullptr;
    dtNavMeshQuery* query = nullptr;  // single-threaded queries of the mesh's owner
    uint64_t key = 0;
    NavMeshSource source = NavMeshSource::none;
    int polygons = 0;

    ~Impl();
    void reset();
};

namespace detail {

// Every polygon is in area 0 and carries the flag of its area (1 << area), so an area mask is the filter's
// include flags.
constexpr unsigned char k_walkable_area = 0;
constexpr unsigned short k_walkable_flag = 1;

inline void set_area_mask(dtQueryFilter& filter, uint32_t area_mask) {
    filter.setIncludeFlags(static_cast<unsigned short>(area_mask & 0xffffu));
    filter.setExcludeFlags(0);
}

inline dtNavMesh* detour_mesh(const NavMesh& mesh) {
    return mesh.impl() ? mesh.impl()->mesh : nullptr;
}

// The widest agent the crowd's neighbour grid is sized for (wider ones still work, with more grid cells).
constexpr float k_crowd_max_agent_radius = 1.0f;
// Obstacle avoidance quality every avoiding agent uses (an index into the presets configure_crowd sets).
constexpr unsigned char k_avoidance_preset = 1;

// Sets the obstacle avoidance presets (0 low .. 3 high quality).
void configure_crowd(dtCrowd& crowd);

struct AgentShape {
    float radius = 0.5f;
    float height = 2.0f;
    float speed = 3.5f;
    float acceleration = 8.0f;
    bool avoidance = true;
};
dtCrowdAgentParams agent_params(const AgentShape& shape);

}  // namespace detail
}  // namespace engine::nav
