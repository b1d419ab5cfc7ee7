// The navigation mesh of a level: built from world-space triangles (in square tiles, several tiles at once),
// saved to and loaded from a binary cache keyed by the input, and the point and path queries on it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Math.h"

namespace engine::nav {

// How the mesh is voxelised and which agent it is made for. The defaults suit a human-sized agent.
struct NavBuildSettings {
    float cell_size = 0.25f;        // horizontal voxel size, metres
    float cell_height = 0.2f;       // vertical voxel size, metres
    float agent_radius = 0.4f;      // walls are kept this far from the walkable area
    float agent_height = 2.0f;      // headroom an agent needs
    float agent_max_climb = 0.4f;   // highest step walked up or down
    float agent_max_slope = 45.0f;  // degrees
    float region_min_size = 8;      // cells on a side: walkable islands smaller than this square are dropped
    float region_merge_size = 20;   // cells on a side: regions smaller than this merge into neighbours
    float edge_max_length = 12;     // metres; 0 means no limit
    float edge_max_error = 1.3f;    // cells: how far simplified outlines may stray from the voxels
    float detail_sample_distance = 6;   // cells between height samples on the surface detail
    float detail_sample_max_error = 1;  // cell heights the surface detail may stray from the voxels
    int tile_size = 128;                // cells on a tile side; a level smaller than one tile is one tile
    int build_threads = 0;              // 0: one per hardware thread, at most 8 (does not change the result)
};

// Where the current mesh came from.
enum class NavMeshSource { none, built, cache };

class NavMesh {
  public:
    NavMesh();
    ~NavMesh();
    NavMesh(NavMesh&&);
    NavMesh& operator=(NavMesh&&) noexcept;

    // Builds from triangles (three indices each, into `vertices`). Geometry that is not walkable (walls,
    // steep slopes) still blocks. Returns false, with the reason logged and the mesh empty, on bad input or
    // when nothing is walkable.
    bool build(const std::vector<Vec3>& vertices, const std::vector<int>& indices,
               const NavBuildSettings& settings = {});
    // The same, through a cache folder: a cached build whose header matches this input is loaded; a
    // missing, corrupt or mismatching one is rebuilt and the cache file rewritten. An empty folder name
    // builds without a cache.
    bool build_cached(const std::vector<Vec3>& vertices, const std::vector<int>& indices,
                      const NavBuildSettings& settings, const std::string& cache_dir);

    // The key of an input: a hash of the triangles, the settings and the data format.
    static uint64_t key_of(const std::vector<Vec3>& vertices, const std::vector<int>& indices,
                           const NavBuildSettings& settings);
    // The cache file for `key` in `dir`.
    static std::string cache_file(const std::string& dir, uint64_t key);

    // The whole mesh as one blob (header with magic, version, key, size and checksum, then the tiles).
    bool serialize(std::vector<uint8_t>& out) const;
    // Replaces the mesh with a blob's, after checking its header against `expected_key` and its checksum.
    // False (mesh left empty) when anything does not match.
    bool deserialize(const uint8_t* data, size_t size, uint64_t expected_key);
    bool save(const std::string& path) const;
    bool load(const std::string& path, uint64_t expected_key);

    void clear();
    bool empty() const;
    uint64_t key() const;
    NavMeshSource source() const;
    int tile_count() const;
    int polygon_count() const;

    // The nearest walkable point within a box of `half_extents` around `p`, among polygons whose area is in
    // `area_mask` (bit 0: the walkable area).
    bool nearest_point(Vec3 p, Vec3 half_extents, Vec3& out, uint32_t area_mask = ~0u) const;
    // The nearest walkable point no farther than `max_distance` from `p`.
    bool nearest_point(Vec3 p, float max_distance, Vec3& out, uint32_t area_mask = ~0u) const;
    // The corners of the shortest path from `from` to `to` (both ends included, each first moved onto the
    // mesh within a small box). True only when the path reaches `to`'s polygon.
    bool find_path(Vec3 from, Vec3 to, std::vector<Vec3>& corners, uint32_t area_mask = ~0u) const;

    struct Impl;
    Impl* impl() const { return impl_.get(); }

  private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine::nav
