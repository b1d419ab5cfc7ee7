// Building the navigation mesh with Recast, tile by tile on worker threads; the cache blob (header with
// magic, version, key, size and checksum, then the tiles); and the point and path queries.
#include "engine/nav/NavMesh.h"

#include <recastnavigation/DetourAlloc.h>
#include <recastnavigation/DetourCommon.h>
#include <recastnavigation/DetourNavMeshBuilder.h>
#include <recastnavigation/Recast.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>

#include "engine/core/Log.h"
#include "engine/nav/detail/NavDetour.h"

namespace engine::nav {

// Turns loose triangles into a Detour navigation mesh, stores and restores it, and answers queries
// on it. build_cached ties this together: key_of hashes the input, load tries the file of that
// key, and build followed by save runs when that fails. build sorts the triangles into tiles, lets
// threads run build_tile on them, then adds the finished tiles to the mesh on the calling thread.
// The mesh, its query object, key, source and polygon count live in one Impl, which build, load
// and deserialize reset before anything else. Point and path queries return false until one of
// these has succeeded.
static_assert(sizeof(Vec3) == 3 * sizeof(float), "triangles are handed to Recast as packed floats");

namespace {

constexpr char k_magic[8] = {'M', 'R', 'V', 'N', 'A', 'V', 'M', 'S'};
// Goes into the header and into key_of, so raising it gives cache files new names and also makes
// deserialize refuse older blobs.
constexpr uint32_t k_format_version = 1;
// Size of the search's node pool. A search that runs out of nodes can end short of its goal, which
// find_path reports as an incomplete path.
constexpr int k_query_nodes = 2048;
// A longer route is cut to its first 512 polygons. Its last polygon is then not the goal, so
// find_path returns false with corners leading part of the way.
constexpr int k_max_path_polys = 512;
constexpr int k_max_corners = 256;
// Half sizes of the search box: a path end may lie up to 2 units sideways and 4 units up or down
// from the mesh.
constexpr float k_path_end_extents[3] = {2.0f, 4.0f, 2.0f};

// Copied to and from the blob as raw bytes, in the machine's own byte order. The fields pack
// without gaps: 40 bytes up to the end of checksum and 32 after it, 72 in all. Adding, moving or
// resizing a field changes the format, so k_format_version has to change with it.
struct CacheHeader {
    char magic[8];
    uint32_t version;
    uint32_t detour_version;
    uint64_t key;
    uint64_t payload_size;
    uint64_t checksum;  // of this header (with this field zero) and the payload
    float origin[3];
    float tile_width;
    float tile_height;
    int32_t max_tiles;
    int32_t max_polys;
    int32_t tile_count;
};

// A running byte hash: xor a byte in, then multiply. The state carries over between calls, so
// pieces added one after another hash like one long run with no mark where a piece ends. That is
// why key_of adds the lengths too.
class Fnv {
  public:
    void add(const void* data, size_t size) {
        const auto* b = static_cast<const uint8_t*>(data);
        for (size_t i = 0; i < size; ++i) {
            hash_ ^= b[i];
            hash_ *= 1099511628211ull;
        }
    }
    template <class T>
    void add_value(const T& v) {
        // Hashes the object's bytes, so T must have no padding, whose contents are unspecified.
        add(&v, sizeof v);
    }
    uint64_t value() const { return hash_; }

  private:
    uint64_t hash_ = 1469598103934665603ull;
};

// Works on a copy with the checksum cleared, because the writer has no checksum yet while the
// reader's header already holds one; both must hash the same bytes.
uint64_t blob_checksum(const CacheHeader& header, const uint8_t* payload, size_t payload_size) {
    CacheHeader h = header;
    h.checksum = 0;
    Fnv f;
    f.add(&h, sizeof h);
    f.add(payload, payload_size);
    return f.value();
}

// Recast objects must go back through their own free functions. With these deleters, each early
// return in build_tile releases whatever was allocated so far.
struct RcFree {
    void operator()(rcHeightfield* p) const { rcFreeHeightField(p); }
    void operator()(rcCompactHeightfield* p) const { rcFreeCompactHeightfield(p); }
    void operator()(rcContourSet* p) const { rcFreeContourSet(p); }
    void operator()(rcPolyMesh* p) const { rcFreePolyMesh(p); }
    void operator()(rcPolyMeshDetail* p) const { rcFreePolyMeshDetail(p); }
};
template <class T>
using RcPtr = std::unique_ptr<T, RcFree>;

// One of three outcomes: data set is a finished tile, error set fails the whole build, and neither
// set is an empty tile that build skips. Whoever holds the result must dtFree the data until
// addTile takes it over.
struct TileResult {
    unsigned char* data = nullptr;  // Detour tile data (dtAlloc), or null for a tile with nothing walkable
    int size = 0;
    const char* error = nullptr;
};

// What every tile of one build shares.
struct TiledInput {
    // These pointers borrow from build's arguments. build fills the struct before it starts any
    // thread, the workers only read it, and they are joined before build returns.
    const float* verts = nullptr;
    int vert_count = 0;
    const int* indices = nullptr;
    const NavBuildSettings* settings = nullptr;
    float bmin[3] = {}, bmax[3] = {};
    int tiles_x = 0, tiles_z = 0;
    // Side of a tile in world units without its border: tile_size times cell_size.
    float tile_world = 0;
    std::vector<std::vector<int>> tile_triangles;  // per tile (x + z * tiles_x): triangles touching it
};

// Each worker has its own and reuses it from tile to tile, so the vectors keep their capacity.
struct TileScratch {
    std::vector<int> tris;
    std::vector<unsigned char> areas;
};

rcConfig tile_config(const NavBuildSettings& s) {
    rcConfig cfg;
    std::memset(&cfg, 0, sizeof cfg);
    cfg.cs = s.cell_size;
    cfg.ch = s.cell_height;
    cfg.walkableSlopeAngle = s.agent_max_slope;
    cfg.walkableHeight = static_cast<int>(std::ceil(s.agent_height / cfg.ch));
    cfg.walkableClimb = static_cast<int>(std::floor(s.agent_max_climb / cfg.ch));
    cfg.walkableRadius = static_cast<int>(std::ceil(s.agent_radius / cfg.cs));
    cfg.maxEdgeLen = static_cast<int>(s.edge_max_length / cfg.cs);
    cfg.maxSimplificationError = s.edge_max_error;
    // The setting is the side of a square in cells and Recast wants an area: a size of 8 gives 64
    // cells.
    cfg.minRegionArea = static_cast<int>(s.region_min_size * s.region_min_size);
    cfg.mergeRegionArea = static_cast<int>(s.region_merge_size * s.region_merge_size);
    // Detour's tile format holds no polygon with more vertices than this.
    cfg.maxVertsPerPoly = DT_VERTS_PER_POLYGON;
    cfg.tileSize = s.tile_size;
    cfg.borderSize = cfg.walkableRadius + 3;  // voxels outside the tile that shape its edges
    // The border is added on both sides: a tile of 64 with a walkable radius of 3 has a border of
    // 6 and a grid of 76.
    cfg.width = cfg.tileSize + cfg.borderSize * 2;
    cfg.height = cfg.tileSize + cfg.borderSize * 2;
    // A distance below 0.9 switches height sampling off; otherwise it is scaled from cells to
    // world units.
    cfg.detailSampleDist = s.detail_sample_distance < 0.9f ? 0 : cfg.cs * s.detail_sample_distance;
    cfg.detailSampleMaxError = cfg.ch * s.detail_sample_max_error;
    return cfg;
}

// Takes one tile from triangles to voxels, regions, outlines and polygons, and finally to Detour's
// packed form. A tile with no triangles, outlines or polygons comes back empty without an error.
// It writes to nothing but its result, scratch and ctx, so several threads can run it at once.
TileResult build_tile(const TiledInput& in, int tx, int tz, TileScratch& scratch, rcContext& ctx) {
    TileResult r;
    const std::vector<int>& triangles = in.tile_triangles[static_cast<size_t>(tx + tz * in.tiles_x)];
    if (triangles.empty()) return r;
    const NavBuildSettings& s = *in.settings;
    rcConfig cfg = tile_config(s);
    // The tile's square, widened by the border on each side. With tile_world 12.8 and a border of
    // 6 cells of 0.2, tile 1 spans 11.6 to 26.8 from the origin, which is the 76 cells of
    // cfg.width.
    cfg.bmin[0] =
        in.bmin[0] + static_cast<float>(tx) * in.tile_world - static_cast<float>(cfg.borderSize) * cfg.cs;
    // Tiles divide the level in x and z only; each covers its full height.
    cfg.bmin[1] = in.bmin[1];
    cfg.bmin[2] =
        in.bmin[2] + static_cast<float>(tz) * in.tile_world - static_cast<float>(cfg.borderSize) * cfg.cs;
    cfg.bmax[0] =
        in.bmin[0] + static_cast<float>(tx + 1) * in.tile_world + static_cast<float>(cfg.borderSize) * cfg.cs;
    cfg.bmax[1] = in.bmax[1];
    cfg.bmax[2] =
        in.bmin[2] + static_cast<float>(tz + 1) * in.tile_world + static_cast<float>(cfg.borderSize) * cfg.cs;

    scratch.tris.clear();
    for (int t : triangles) {
        scratch.tris.push_back(in.indices[t * 3]);
        scratch.tris.push_back(in.indices[t * 3 + 1]);
        scratch.tris.push_back(in.indices[t * 3 + 2]);
    }
    const int tri_count = static_cast<int>(triangles.size());
    // rcMarkWalkableTriangles writes only the triangles that are flat enough. Steeper ones keep
    // the null area set here and still enter the voxel grid as obstacles.
    scratch.areas.assign(triangles.size(), RC_NULL_AREA);

    RcPtr<rcHeightfield> solid(rcAllocHeightfield());
    if (!solid ||
        !rcCreateHeightfield(&ctx, *solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch)) {
        r.error = "out of memory for the voxel grid";
        return r;
    }
    rcMarkWalkableTriangles(&ctx, cfg.walkableSlopeAngle, in.verts, in.vert_count, scratch.tris.data(),
                            tri_count, scratch.areas.data());
    if (!rcRasterizeTriangles(&ctx, in.verts, in.vert_count, scratch.tris.data(), scratch.areas.data(),
                              tri_count, *solid, cfg.walkableClimb)) {
        r.error = "could not voxelise the triangles";
        return r;
    }
    // The order matters. The first filter makes low obstacles such as kerbs walkable when they are
    // within climbing height of walkable ground; the next two then take walkability away at ledges
    // and under low ceilings, also from spans the first one has just added.
    rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *solid);
    rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid);
    rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *solid);

    RcPtr<rcCompactHeightfield> chf(rcAllocCompactHeightfield());
    if (!chf || !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid, *chf)) {
        r.error = "could not build the compact voxel grid";
        return r;
    }
    // The later steps read only the compact grid, so the full one is dropped now to lower the peak
    // memory of several workers running side by side.
    solid.reset();
    // Eroding comes first so that the regions already keep the agent's radius away from walls.
    // rcBuildRegions in turn needs the distance field.
    if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf) || !rcBuildDistanceField(&ctx, *chf) ||
        !rcBuildRegions(&ctx, *chf, cfg.borderSize, cfg.minRegionArea, cfg.mergeRegionArea)) {
        r.error = "could not partition the walkable area";
        return r;
    }
    RcPtr<rcContourSet> contours(rcAllocContourSet());
    if (!contours || !rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *contours,
                                      RC_CONTOUR_TESS_WALL_EDGES)) {
        r.error = "could not trace region outlines";
        return r;
    }
    if (contours->nconts == 0) return r;
    RcPtr<rcPolyMesh> polys(rcAllocPolyMesh());
    if (!polys || !rcBuildPolyMesh(&ctx, *contours, cfg.maxVertsPerPoly, *polys)) {
        r.error = "could not build polygons";
        return r;
    }
    RcPtr<rcPolyMeshDetail> detail(rcAllocPolyMeshDetail());
    // The detail mesh samples its heights from the compact grid, so chf has to live until here.
    if (!detail ||
        !rcBuildPolyMeshDetail(&ctx, *polys, *chf, cfg.detailSampleDist, cfg.detailSampleMaxError, *detail)) {
        r.error = "could not build the surface detail";
        return r;
    }
    if (polys->npolys == 0) return r;
    // Detour indexes a tile's vertices with 16 bits and dtCreateNavMeshData would refuse this
    // many. Checking first gives a message that names the remedy.
    if (polys->nverts >= 0xffff) {
        r.error = "a tile has too many vertices (use a smaller tile_size)";
        return r;
    }
    // Recast leaves the flags at zero, and a query filter passes a polygon only if it shares a
    // flag bit with the filter. Without this loop no query would find the tile.
    for (int i = 0; i < polys->npolys; ++i) {
        polys->areas[i] = detail::k_walkable_area;
        polys->flags[i] = detail::k_walkable_flag;
    }

    dtNavMeshCreateParams p;
    std::memset(&p, 0, sizeof p);
    p.verts = polys->verts;
    p.vertCount = polys->nverts;
    p.polys = polys->polys;
    p.polyAreas = polys->areas;
    p.polyFlags = polys->flags;
    p.polyCount = polys->npolys;
    p.nvp = polys->nvp;
    p.detailMeshes = detail->meshes;
    p.detailVerts = detail->verts;
    p.detailVertsCount = detail->nverts;
    p.detailTris = detail->tris;
    p.detailTriCount = detail->ntris;
    // These three are in world units, unlike the voxel counts of the same names in cfg.
    p.walkableHeight = s.agent_height;
    p.walkableRadius = s.agent_radius;
    p.walkableClimb = s.agent_max_climb;
    p.tileX = tx;
    // Detour's tile y is the world's z.
    p.tileY = tz;
    p.tileLayer = 0;
    // rcBuildContours has already pulled these bounds in by the border. cfg.bmin still includes it
    // and would shift the tile.
    rcVcopy(p.bmin, polys->bmin);
    rcVcopy(p.bmax, polys->bmax);
    p.cs = cfg.cs;
    p.ch = cfg.ch;
    p.buildBvTree = true;
    if (!dtCreateNavMeshData(&p, &r.data, &r.size)) {
        r.data = nullptr;
        r.error = "could not pack a tile";
    }
    return r;
}

// Each test states what must hold, so a NaN in a tested setting fails it. tile_config divides by
// both cell sizes, which is why they may not be zero.
bool settings_valid(const NavBuildSettings& s) {
    return s.cell_size > 0 && s.cell_height > 0 && s.agent_radius >= 0 && s.agent_height > 0 &&
           s.agent_max_climb >= 0 && s.agent_max_slope >= 0 && s.agent_max_slope < 90 && s.tile_size >= 16 &&
           s.edge_max_length >= 0 && s.edge_max_error >= 0 && s.region_min_size >= 0 &&
           s.region_merge_size >= 0;
}

// hardware_concurrency may return 0, which the clamp raises to 1. On 16 cores, 5 tiles get 5
// workers and 100 tiles get 8. tiles must be at least 1 or the clamp's bounds would cross; build
// sees to that.
int worker_count(const NavBuildSettings& s, int tiles) {
    int n = s.build_threads > 0 ? s.build_threads : static_cast<int>(std::thread::hardware_concurrency());
    return std::clamp(n, 1, std::min(8, tiles));
}

}  // namespace

NavMesh::Impl::~Impl() {
    reset();
}

// The query points into the mesh, so it is freed first. Freeing the mesh also frees the tiles
// added with DT_TILE_FREE_DATA. Both calls accept null, so an empty Impl can be reset again.
void NavMesh::Impl::reset() {
    dtFreeNavMeshQuery(query);
    dtFreeNavMesh(mesh);
    query = nullptr;
    mesh = nullptr;
    key = 0;
    source = NavMeshSource::none;
    polygons = 0;
}

// impl_ is set by each constructor and afterwards only swapped, so the methods use it without a
// null check.
NavMesh::NavMesh() : impl_(std::make_unique<Impl>()) {}
NavMesh::~NavMesh() = default;
// Moves swap, so a moved-from mesh is an empty one rather than a dead one.
NavMesh::NavMesh(NavMesh&& other) : impl_(std::make_unique<Impl>()) {
    impl_.swap(other.impl_);
}
NavMesh& NavMesh::operator=(NavMesh&& other) noexcept {
    // The old mesh moves into other and lives until that one is cleared, reused or destroyed.
    impl_.swap(other.impl_);
    return *this;
}

void NavMesh::clear() {
    impl_->reset();
}
bool NavMesh::empty() const {
    return impl_->mesh == nullptr;
}
uint64_t NavMesh::key() const {
    return impl_->key;
}
NavMeshSource NavMesh::source() const {
    return impl_->source;
}
int NavMesh::polygon_count() const {
    return impl_->polygons;
}

// Counts occupied slots, since build rounds the slots up to a power of two: 7 tiles sit in 8
// slots.
int NavMesh::tile_count() const {
    const dtNavMesh* m = impl_->mesh;
    if (!m) return 0;
    int n = 0;
    for (int i = 0; i < m->getMaxTiles(); ++i)
        if (const dtMeshTile* t = m->getTile(i); t->header && t->dataSize > 0) ++n;
    return n;
}

// Hashes what shapes the mesh, byte for byte, so the same triangles in another order get another
// key. A new setting that affects the result must be added here, or build_cached would load a mesh
// baked with a different value.
uint64_t NavMesh::key_of(const std::vector<Vec3>& vertices, const std::vector<int>& indices,
                         const NavBuildSettings& s) {
    Fnv f;
    f.add(k_magic, sizeof k_magic);
    f.add_value(k_format_version);
    f.add_value(DT_NAVMESH_VERSION);
    f.add_value(vertices.size());
    if (!vertices.empty()) f.add(vertices.data(), vertices.size() * sizeof(Vec3));
    f.add_value(indices.size());
    if (!indices.empty()) f.add(indices.data(), indices.size() * sizeof(int));
    // Field by field: padding is not part of the key, and the thread count does not change the result.
    for (float v : {s.cell_size, s.cell_height, s.agent_radius, s.agent_height, s.agent_max_climb,
                    s.agent_max_slope, s.region_min_size, s.region_merge_size, s.edge_max_length,
                    s.edge_max_error, s.detail_sample_distance, s.detail_sample_max_error})
        f.add_value(v);
    f.add_value(s.tile_size);
    return f.value();
}

// Pads the key to 16 hex digits, so 255 gives "00000000000000ff.navmesh". These 24 characters and
// the terminator fit the buffer, and remove_stale_temporaries relies on the extension.
std::string NavMesh::cache_file(const std::string& dir, uint64_t key) {
    char name[32];
    std::snprintf(name, sizeof name, "%016llx.navmesh", static_cast<unsigned long long>(key));
    return (std::filesystem::path(dir) / name).string();
}

// Returns false with the mesh empty on any failure. The reset comes before the checks, so refused
// input also costs the caller the previous mesh.
bool NavMesh::build(const std::vector<Vec3>& vertices, const std::vector<int>& indices,
                    const NavBuildSettings& settings) {
    impl_->reset();
    if (!settings_valid(settings)) {
        log::error(
            "nav mesh: build settings out of range (sizes must be positive, slope below 90, tiles of "
            "16 cells or more)");
        return false;
    }
    if (indices.empty() || indices.size() % 3 != 0) {
        log::error("nav mesh: %zu indices do not make whole triangles", indices.size());
        return false;
    }
    const int vert_count = static_cast<int>(vertices.size());
    for (size_t i = 0; i < indices.size(); ++i)
        if (indices[i] < 0 || indices[i] >= vert_count) {
            log::error("nav mesh: index %zu (%d) is outside the %d vertices", i, indices[i], vert_count);
            return false;
        }
    // Converting a NaN or infinite coordinate to a tile number below would be undefined.
    for (const Vec3& v : vertices)
        if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z)) {
            log::error("nav mesh: a vertex is not a finite number");
            return false;
        }

    TiledInput in;
    // vertices cannot be empty here: there is at least one index, and each index was checked
    // against the vertex count.
    in.verts = &vertices[0].x;
    in.vert_count = vert_count;
    in.indices = indices.data();
    in.settings = &settings;
    rcCalcBounds(in.verts, vert_count, in.bmin, in.bmax);
    int grid_w = 0, grid_h = 0;
    rcCalcGridSize(in.bmin, in.bmax, settings.cell_size, &grid_w, &grid_h);
    const int ts = settings.tile_size;
    // Rounds up to whole tiles: 130 cells in tiles of 64 need (130 + 63) / 64 = 3. The floor of 1
    // covers geometry with no width, such as a single wall along an axis.
    in.tiles_x = std::max(1, (grid_w + ts - 1) / ts);
    in.tiles_z = std::max(1, (grid_h + ts - 1) / ts);
    in.tile_world = static_cast<float>(ts) * settings.cell_size;
    const int tiles = in.tiles_x * in.tiles_z;
    // deserialize has the same limit of 65536 for max_tiles, so the two have to change together.
    if (tiles > (1 << 16)) {
        log::error("nav mesh: the level needs %d tiles; use a larger tile_size or cell_size", tiles);
        return false;
    }

    // Each triangle goes to every tile whose voxel grid (with its border) it touches.
    in.tile_triangles.resize(static_cast<size_t>(tiles));
    // Must be the border build_tile uses, or triangles near a tile's edge would be missing from
    // its grid.
    const float border = static_cast<float>(tile_config(settings).borderSize) * settings.cell_size;
    const int tri_count = static_cast<int>(indices.size() / 3);
    for (int t = 0; t < tri_count; ++t) {
        const size_t first = static_cast<size_t>(t) * 3;
        const Vec3& a = vertices[static_cast<size_t>(indices[first])];
        const Vec3& b = vertices[static_cast<size_t>(indices[first + 1])];
        const Vec3& c = vertices[static_cast<size_t>(indices[first + 2])];
        // Tests the triangle's bounding box, which may pick a tile too many but misses none. With
        // tile_world 12.8 and border 1.2, a triangle from x 11.8 to 12.5 widens to 10.6 to 13.7
        // and goes to tiles 0 and 1. The clamps below catch the outermost triangles, whose border
        // reaches past the grid.
        const float min_x = std::min({a.x, b.x, c.x}) - border - in.bmin[0];
        const float max_x = std::max({a.x, b.x, c.x}) + border - in.bmin[0];
        const float min_z = std::min({a.z, b.z, c.z}) - border - in.bmin[2];
        const float max_z = std::max({a.z, b.z, c.z}) + border - in.bmin[2];
        const int x0 = std::clamp(static_cast<int>(std::floor(min_x / in.tile_world)), 0, in.tiles_x - 1);
        const int x1 = std::clamp(static_cast<int>(std::floor(max_x / in.tile_world)), 0, in.tiles_x - 1);
        const int z0 = std::clamp(static_cast<int>(std::floor(min_z / in.tile_world)), 0, in.tiles_z - 1);
        const int z1 = std::clamp(static_cast<int>(std::floor(max_z / in.tile_world)), 0, in.tiles_z - 1);
        for (int z = z0; z <= z1; ++z)
            for (int x = x0; x <= x1; ++x)
                in.tile_triangles[static_cast<size_t>(x + z * in.tiles_x)].push_back(t);
    }

    std::vector<TileResult> results(static_cast<size_t>(tiles));
    // Hands each tile number to exactly one thread, so no two threads write the same slot of
    // results and no lock is needed.
    std::atomic<int> next{0};
    auto work = [&] {
        rcContext ctx(false);
        TileScratch scratch;
        // Undoes x + z * tiles_x: with 3 tiles across, number 7 is x 1, z 2.
        for (int i = next.fetch_add(1); i < tiles; i = next.fetch_add(1))
            results[static_cast<size_t>(i)] = build_tile(in, i % in.tiles_x, i / in.tiles_x, scratch, ctx);
    };
    std::vector<std::thread> workers;
    // The calling thread runs work() as well, so it counts as one of the workers.
    const int extra = worker_count(settings, tiles) - 1;
    try {
        for (int i = 0; i < extra; ++i)
            workers.emplace_back(work);
    } catch (const std::system_error&) {
        // No threads to be had: the calling thread builds what is left.
    }
    work();
    // results may be read only after all workers have finished.
    for (auto& w : workers)
        w.join();

    // dtFree ignores null, so this covers empty tiles and, after a failed addTile, those the mesh
    // already owns.
    auto free_results = [&] {
        for (auto& r : results)
            dtFree(r.data);
    };
    int built = 0, max_polys = 0;
    // Goes through the tiles in grid order, so with several failures the same one is reported
    // however the threads were scheduled.
    for (const auto& r : results) {
        if (r.error) {
            log::error("nav mesh: %s", r.error);
            free_results();
            return false;
        }
        if (!r.data) continue;
        ++built;
        // Packed tile data begins with its dtMeshHeader.
        max_polys = std::max(max_polys, reinterpret_cast<const dtMeshHeader*>(r.data)->polyCount);
    }
    if (built == 0) {
        log::warning("nav mesh: nothing in the geometry is walkable");
        free_results();
        return false;
    }

    dtNavMeshParams params;
    std::memset(&params, 0, sizeof params);
    rcVcopy(params.orig, in.bmin);
    params.tileWidth = in.tile_world;
    params.tileHeight = in.tile_world;
    // Detour packs tile, polygon and a salt into one polygon id and init fails if fewer than 10
    // bits remain for the salt. 300 tiles take 512 slots (9 bits) and 90 polygons take 128 (7
    // bits), leaving 16 of 32. Empty tiles are not counted, which saves bits.
    params.maxTiles = static_cast<int>(dtNextPow2(static_cast<unsigned>(built)));
    params.maxPolys = static_cast<int>(dtNextPow2(static_cast<unsigned>(max_polys)));
    impl_->mesh = dtAllocNavMesh();
    if (!impl_->mesh || dtStatusFailed(impl_->mesh->init(&params))) {
        log::error(
            "nav mesh: %d tiles of up to %d polygons do not fit 32-bit polygon ids; use a larger "
            "cell_size or a different tile_size",
            built, max_polys);
        free_results();
        impl_->reset();
        return false;
    }
    for (auto& r : results) {
        if (!r.data) continue;
        // Ownership passes to the mesh only on success; a refused tile is still in results and
        // goes with free_results.
        if (dtStatusFailed(impl_->mesh->addTile(r.data, r.size, DT_TILE_FREE_DATA, 0, nullptr))) {
            log::error("nav mesh: a built tile was refused");
            free_results();
            impl_->reset();
            return false;
        }
        impl_->polygons += reinterpret_cast<const dtMeshHeader*>(r.data)->polyCount;
        r.data = nullptr;  // the mesh owns it now
    }
    impl_->query = dtAllocNavMeshQuery();
    if (!impl_->query || dtStatusFailed(impl_->query->init(impl_->mesh, k_query_nodes))) {
        log::error("nav mesh: out of memory for queries");
        // The mesh owns all tiles by now, so the reset alone releases everything.
        impl_->reset();
        return false;
    }
    impl_->key = key_of(vertices, indices, settings);
    impl_->source = NavMeshSource::built;
    return true;
}

// Leaves room for the header, appends each tile as a 4-byte size and its bytes, and writes the
// header last, once the count, size and checksum are known. An empty mesh gives an empty blob and
// false.
bool NavMesh::serialize(std::vector<uint8_t>& out) const {
    out.clear();
    const dtNavMesh* m = impl_->mesh;
    if (!m) return false;
    CacheHeader h;
    std::memset(&h, 0, sizeof h);
    std::memcpy(h.magic, k_magic, sizeof k_magic);
    h.version = k_format_version;
    h.detour_version = DT_NAVMESH_VERSION;
    h.key = impl_->key;
    const dtNavMeshParams* p = m->getParams();
    std::memcpy(h.origin, p->orig, sizeof h.origin);
    h.tile_width = p->tileWidth;
    h.tile_height = p->tileHeight;
    h.max_tiles = p->maxTiles;
    h.max_polys = p->maxPolys;
    out.resize(sizeof h);
    for (int i = 0; i < m->getMaxTiles(); ++i) {
        const dtMeshTile* t = m->getTile(i);
        if (!t->header || t->dataSize <= 0) continue;
        const uint32_t size = static_cast<uint32_t>(t->dataSize);
        const size_t at = out.size();
        // Tiles follow each other without alignment, so the sizes are copied with memcpy here and
        // in deserialize. A tile of 1000 bytes takes 1004.
        out.resize(at + sizeof size + size);
        std::memcpy(out.data() + at, &size, sizeof size);
        std::memcpy(out.data() + at + sizeof size, t->data, size);
        ++h.tile_count;
    }
    h.payload_size = out.size() - sizeof h;
    // The checksum covers the header too, so all its other fields must be final at this point.
    h.checksum = blob_checksum(h, out.data() + sizeof h, static_cast<size_t>(h.payload_size));
    std::memcpy(out.data(), &h, sizeof h);
    return true;
}

// Checks the header and checksum before it allocates anything, then copies each tile out, so data
// need not outlive the call. A failure at any step leaves the mesh empty.
bool NavMesh::deserialize(const uint8_t* data, size_t size, uint64_t expected_key) {
    impl_->reset();
    // Also drops the tiles added so far, so a blob refused halfway leaves no partial mesh.
    auto reject = [this](const char* why) {
        log::warning("nav mesh cache: %s", why);
        impl_->reset();
        return false;
    };
    CacheHeader h;
    if (!data || size < sizeof h) return reject("shorter than its header");
    std::memcpy(&h, data, sizeof h);
    if (std::memcmp(h.magic, k_magic, sizeof k_magic) != 0) return reject("not a nav mesh cache file");
    if (h.version != k_format_version || h.detour_version != static_cast<uint32_t>(DT_NAVMESH_VERSION))
        return reject("written by another version");
    if (h.key != expected_key) return reject("made from other geometry or settings");
    if (h.payload_size != size - sizeof h) return reject("its size does not match its header");
    if (h.checksum != blob_checksum(h, data + sizeof h, size - sizeof h))
        return reject("its checksum does not match");
    if (h.tile_count <= 0 || h.max_tiles < h.tile_count || h.max_tiles > (1 << 16) || h.max_polys <= 0 ||
        !(h.tile_width > 0) || !(h.tile_height > 0))
        return reject("its header is out of range");

    dtNavMeshParams params;
    std::memset(&params, 0, sizeof params);
    std::memcpy(params.orig, h.origin, sizeof h.origin);
    params.tileWidth = h.tile_width;
    params.tileHeight = h.tile_height;
    params.maxTiles = h.max_tiles;
    params.maxPolys = h.max_polys;
    impl_->mesh = dtAllocNavMesh();
    if (!impl_->mesh || dtStatusFailed(impl_->mesh->init(&params)))
        return reject("its mesh parameters are refused");
    size_t at = sizeof h;
    for (int i = 0; i < h.tile_count; ++i) {
        uint32_t tile_size = 0;
        // Subtracting from size cannot wrap, because at never passes size; adding an untested
        // tile_size to at could on a 32-bit size_t.
        if (size - at < sizeof tile_size) return reject("a tile runs past the end");
        std::memcpy(&tile_size, data + at, sizeof tile_size);
        at += sizeof tile_size;
        if (tile_size < sizeof(dtMeshHeader) || size - at < tile_size)
            return reject("a tile runs past the end");
        // Must come from dtAlloc, because the mesh releases it with dtFree.
        auto* tile = static_cast<unsigned char*>(dtAlloc(tile_size, DT_ALLOC_PERM));
        if (!tile) return reject("out of memory");
        std::memcpy(tile, data + at, tile_size);
        at += tile_size;
        if (dtStatusFailed(
                impl_->mesh->addTile(tile, static_cast<int>(tile_size), DT_TILE_FREE_DATA, 0, nullptr))) {
            // A refused tile was not taken over, so reject's reset would not free it.
            dtFree(tile);
            return reject("a tile was refused");
        }
        impl_->polygons += reinterpret_cast<const dtMeshHeader*>(tile)->polyCount;
    }
    if (at != size) return reject("data after the last tile");
    impl_->query = dtAllocNavMeshQuery();
    if (!impl_->query || dtStatusFailed(impl_->query->init(impl_->mesh, k_query_nodes)))
        return reject("out of memory");
    impl_->key = expected_key;
    impl_->source = NavMeshSource::cache;
    return true;
}

namespace {

// A writer killed between making its temporary and renaming it leaves "KEY.navmesh.XXXXXX" behind. One
// a minute old belongs to no writer still at work (a save takes milliseconds), so the next writer of the
// folder removes it.
void remove_stale_temporaries(const std::filesystem::path& folder) {
    namespace fs = std::filesystem;
    // The closing dot keeps finished files out, as their names end in ".navmesh".
    constexpr std::string_view k_infix = ".navmesh.";
    constexpr size_t k_suffix = 6;  // mkstemp's XXXXXX
    // A missing folder sets ec and the loop runs zero times.
    std::error_code ec;
    const auto now = fs::file_time_type::clock::now();
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        const size_t at = name.rfind(k_infix);
        // For "00000000000000ff.navmesh.Ab12Cd" the infix is at 16, and 16 + 9 + 6 is the name's
        // length of 31.
        if (at == std::string::npos || name.size() != at + k_infix.size() + k_suffix) continue;
        const auto written = entry.last_write_time(ec);
        // Skips a file that another process has just renamed or removed. A time in the future
        // gives a negative age and is kept as well.
        if (ec || now - written < std::chrono::minutes(1)) continue;
        fs::remove(entry.path(), ec);
    }
}

}  // namespace

// A failure is logged at most and leaves the mesh as it was, so the caller can go on using it.
bool NavMesh::save(const std::string& path) const {
    std::vector<uint8_t> blob;
    if (!serialize(blob)) return false;
    std::error_code ec;
    const std::filesystem::path target(path);
    // An error here is not checked; a folder that could not be made shows up as mkstemp failing.
    if (target.has_parent_path()) std::filesystem::create_directories(target.parent_path(), ec);
    remove_stale_temporaries(target.has_parent_path() ? target.parent_path() : std::filesystem::path("."));
    // Written to a temporary file of this writer's own beside the target and renamed over it: a reader
    // never sees half a file, and processes that bake the same level at once each publish a whole one.
    std::string temp = path + ".XXXXXX";
    // mkstemp replaces the X's in temp itself, so temp names the real file from here on.
    const int fd = mkstemp(temp.data());
    if (fd < 0) {
        log::warning("nav mesh cache: cannot write beside %s: %s", path.c_str(), std::strerror(errno));
        return false;
    }
    bool written = true;
    for (size_t at = 0; written && at < blob.size();) {
        // write may take only part of the data, so the loop goes on from where it stopped. An
        // interrupted call is repeated, and a result of 0 counts as failure so the loop cannot
        // spin.
        const ssize_t n = ::write(fd, blob.data() + at, blob.size() - at);
        if (n < 0 && errno == EINTR) continue;
        written = n > 0;
        if (written) at += static_cast<size_t>(n);
    }
    // close stands first so that the file is closed after a failed write too. It can also report a
    // write error that surfaced late.
    written = ::close(fd) == 0 && written;
    if (!written) {
        log::warning("nav mesh cache: cannot write %s", temp.c_str());
        std::filesystem::remove(temp, ec);
        return false;
    }
    std::filesystem::rename(temp, target, ec);
    if (ec) {
        log::warning("nav mesh cache: cannot replace %s: %s", path.c_str(), ec.message().c_str());
        std::filesystem::remove(temp, ec);
        return false;
    }
    return true;
}

// A file that cannot be opened is an ordinary cache miss and returns false without a message; a
// file that was read but refused is logged.
bool NavMesh::load(const std::string& path, uint64_t expected_key) {
    impl_->reset();
    // Opened at the end, so tellg gives the file's size.
    std::ifstream f(path, std::ios::binary | std::ios::ate);
    if (!f) return false;
    const std::streamoff size = f.tellg();
    if (size < 0) return false;
    std::vector<uint8_t> blob(static_cast<size_t>(size));
    f.seekg(0);
    if (size > 0 && !f.read(reinterpret_cast<char*>(blob.data()), size)) return false;
    if (!deserialize(blob.data(), blob.size(), expected_key)) {
        log::warning("nav mesh cache: %s was not used", path.c_str());
        return false;
    }
    return true;
}

// An empty cache_dir means no caching, and the mesh is built directly.
bool NavMesh::build_cached(const std::vector<Vec3>& vertices, const std::vector<int>& indices,
                           const NavBuildSettings& settings, const std::string& cache_dir) {
    if (cache_dir.empty()) return build(vertices, indices, settings);
    const uint64_t key = key_of(vertices, indices, settings);
    const std::string path = cache_file(cache_dir, key);
    if (load(path, key)) return true;
    if (!build(vertices, indices, settings)) return false;
    // The result is ignored: the mesh in memory is complete even if it could not be written, and
    // the next run builds it again.
    save(path);
    return true;
}

// Searches a box around p. out is written only on success.
bool NavMesh::nearest_point(Vec3 p, Vec3 half_extents, Vec3& out, uint32_t area_mask) const {
    if (!impl_->query) return false;
    dtQueryFilter filter;
    detail::set_area_mask(filter, area_mask);
    dtPolyRef ref = 0;
    float found[3];
    const float ext[3] = {half_extents.x, half_extents.y, half_extents.z};
    // Finding no polygon in the box still counts as success in Detour and leaves ref at 0, hence
    // the second test.
    if (dtStatusFailed(impl_->query->findNearestPoly(&p.x, ext, &filter, &ref, found)) || !ref) return false;
    out = {found[0], found[1], found[2]};
    return true;
}

bool NavMesh::nearest_point(Vec3 p, float max_distance, Vec3& out, uint32_t area_mask) const {
    // Refuses NaN as well as negative distances.
    if (!(max_distance >= 0)) return false;
    // Keeps the box from shrinking to nothing when max_distance is 0.
    const float e = std::max(max_distance, 1e-3f);
    Vec3 found;
    if (!nearest_point(p, Vec3{e, e, e}, found, area_mask)) return false;
    // The box reaches farther at its corners than the radius: for a distance of 1, a point off by
    // 0.9 in both x and z is inside it but 1.27 away. The small tolerance absorbs float rounding.
    if (distance(found, p) > max_distance + 1e-4f) return false;
    out = found;
    return true;
}

// True means the path reaches the polygon nearest to `to`. False with corners filled is a path
// part of the way; false with none means there is no path at all.
bool NavMesh::find_path(Vec3 from, Vec3 to, std::vector<Vec3>& corners, uint32_t area_mask) const {
    corners.clear();
    dtNavMeshQuery* q = impl_->query;
    if (!q) return false;
    dtQueryFilter filter;
    detail::set_area_mask(filter, area_mask);
    dtPolyRef start = 0, end = 0;
    float start_pos[3], end_pos[3];
    q->findNearestPoly(&from.x, k_path_end_extents, &filter, &start, start_pos);
    q->findNearestPoly(&to.x, k_path_end_extents, &filter, &end, end_pos);
    // The statuses above are not needed: a failed or empty search leaves the reference at 0.
    if (!start || !end) return false;
    std::array<dtPolyRef, k_max_path_polys> path;
    int count = 0;
    if (dtStatusFailed(
            q->findPath(start, end, start_pos, end_pos, &filter, path.data(), &count, k_max_path_polys)) ||
        count == 0)
        return false;
    const bool complete = path[static_cast<size_t>(count - 1)] == end;
    // On a partial path the goal moves to the closest point of the last polygon reached, so the
    // corners stay within the polygons found.
    if (!complete) q->closestPointOnPoly(path[static_cast<size_t>(count - 1)], end_pos, end_pos, nullptr);
    std::array<float, k_max_corners * 3> points;
    int n = 0;
    // Pulls the chain of polygons tight into the points where the route turns, with its start and
    // end included.
    q->findStraightPath(start_pos, end_pos, path.data(), count, points.data(), nullptr, nullptr, &n,
                        k_max_corners);
    for (int i = 0; i < n; ++i)
        corners.push_back({points[static_cast<size_t>(i * 3)], points[static_cast<size_t>(i * 3 + 1)],
                           points[static_cast<size_t>(i * 3 + 2)]});
    return complete;
}

}  // namespace engine::nav
