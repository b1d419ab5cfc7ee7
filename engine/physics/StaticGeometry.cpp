// Static collider shapes turned into world-space triangle lists for the navigation mesh builder.
#include "engine/physics/StaticGeometry.h"

#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/physics/Colliders.h"
#include "engine/physics/RigidBody.h"

namespace engine {

namespace {

// Coarse round shapes: enough for walkable-area baking, not for looks.
constexpr int k_segments = 12;  // around the axis
constexpr int k_cap_rings = 3;  // latitude bands per half sphere

struct Placement {
    Vec3 position;
    Quat rotation;
    Vec3 scale;
    Vec3 apply(Vec3 local) const { return position + rotation * (scale * local); }
};

void add_triangle(std::vector<int>& indices, int a, int b, int c) {
    indices.push_back(a);
    indices.push_back(b);
    indices.push_back(c);
}

// A box of half extents `h` (world sizes) centred at `c`, turned by `r`.
void append_box(Vec3 c, Quat r, Vec3 h, std::vector<Vec3>& vertices, std::vector<int>& indices) {
    const int base = static_cast<int>(vertices.size());
    for (int i = 0; i < 8; ++i) {
        Vec3 corner{(i & 1) ? h.x : -h.x, (i & 2) ? h.y : -h.y, (i & 4) ? h.z : -h.z};
        vertices.push_back(c + r * corner);
    }
    // Corner index bits: 1 = +x, 2 = +y, 4 = +z. Each face as two triangles wound outward.
    static constexpr int k_faces[6][4] = {
        {0, 4, 6, 2},  // -x
        {1, 3, 7, 5},  // +x
        {0, 1, 5, 4},  // -y
        {2, 6, 7, 3},  // +y
        {0, 2, 3, 1},  // -z
        {4, 5, 7, 6},  // +z
    };
    for (const auto& f : k_faces) {
        add_triangle(indices, base + f[0], base + f[1], base + f[2]);
        add_triangle(indices, base + f[0], base + f[2], base + f[3]);
    }
}

// One ring of k_segments points at latitude `lat` (radians) of a sphere of `radius` raised by `lift`.
void add_ring(Vec3 c, Quat r, float radius, float lat, float lift, std::vector<Vec3>& vertices) {
    const float y = radius * std::sin(lat) + lift;
    const float ring_r = radius * std::cos(lat);
    for (int s = 0; s < k_segments; ++s) {
        const float a = 2.0f * k_pi * static_cast<float>(s) / static_cast<float>(k_segments);
        vertices.push_back(c + r * Vec3{ring_r * std::cos(a), y, ring_r * std::sin(a)});
    }
}

// A capsule of `radius` whose cap centres sit `half_length` either side of `c` along the local y axis
// turned by `r`; a sphere when half_length is 0.
void append_capsule(Vec3 c, Quat r, float radius, float half_length, std::vector<Vec3>& vertices,
                    std::vector<int>& indices) {
    const int base = static_cast<int>(vertices.size());
    // Latitude rings between the poles: the lower half up to its equator, then the upper half from its
    // own equator (the same ring for a sphere, so it is made once).
    constexpr int k_half = k_cap_rings + 1;
    const bool sphere = half_length <= 0;
    vertices.push_back(c + r * Vec3{0, -radius - half_length, 0});
    int rings = 0;
    for (int band = 1 - k_half; band < k_half; ++band) {
        if (band == 0 && !sphere) {
            add_ring(c, r, radius, 0, -half_length, vertices);
            add_ring(c, r, radius, 0, half_length, vertices);
            rings += 2;
            continue;
        }
        const float lat = 0.5f * k_pi * static_cast<float>(band) / static_cast<float>(k_half);
        add_ring(c, r, radius, lat, band < 0 ? -half_length : half_length, vertices);
        ++rings;
    }
    vertices.push_back(c + r * Vec3{0, radius + half_length, 0});
    const int top = static_cast<int>(vertices.size()) - 1;
    auto at = [&](int ring, int s) { return base + 1 + ring * k_segments + (s % k_segments); };
    // Ring angles run from +x toward +z, clockwise seen from above: the triangle orders below face outward.
    for (int s = 0; s < k_segments; ++s)
        add_triangle(indices, base, at(0, s), at(0, s + 1));
    for (int ring = 0; ring + 1 < rings; ++ring)
        for (int s = 0; s < k_segments; ++s) {
            add_triangle(indices, at(ring, s), at(ring + 1, s), at(ring + 1, s + 1));
            add_triangle(indices, at(ring, s), at(ring + 1, s + 1), at(ring, s + 1));
        }
    for (int s = 0; s < k_segments; ++s)
        add_triangle(indices, top, at(rings - 1, s + 1), at(rings - 1, s));
}

bool has_dynamic_body(const SceneObject& o) {
    for (const auto& c : o.components()) {
        auto* b = dynamic_cast<const RigidBody*>(c.get());
        if (b && b->is_active_and_enabled() && !b->is_kinematic()) return true;
    }
    return false;
}

}  // namespace

void append_collider_triangles(const Collider& collider, std::vector<Vec3>& vertices,
                               std::vector<int>& indices) {
    const Transform& t = collider.transform();
    const Placement place{t.position(), t.rotation(), t.lossy_scale()};
    const Vec3 center = place.apply(collider.center);
    switch (collider.shape()) {
        case ColliderShape::none:
            return;
        case ColliderShape::box:
            append_box(center, place.rotation, static_cast<const BoxCollider&>(collider).world_half_extents(),
                       vertices, indices);
            return;
        case ColliderShape::sphere:
            append_capsule(center, place.rotation,
                           static_cast<const SphereCollider&>(collider).world_radius(), 0, vertices, indices);
            return;
        case ColliderShape::capsule: {
            const auto& cap = static_cast<const CapsuleCollider&>(collider);
            const float radius = cap.world_radius();
            const float half_length = 0.5f * cap.world_height() - radius;
            // Local y onto the capsule's axis: x by a quarter turn about z, z by a quarter turn about x.
            Quat onto = cap.axis() == 0   ? Quat::angle_axis(-90, Vec3::forward())
                        : cap.axis() == 2 ? Quat::angle_axis(90, Vec3::right())
                                          : Quat{};
            append_capsule(center, place.rotation * onto, radius, half_length, vertices, indices);
            return;
        }
        case ColliderShape::mesh: {
            const auto& mesh = static_cast<const MeshCollider&>(collider);
            if (!mesh.valid()) {
                log::warning(
                    "MeshCollider on \"%s\": triangle indices are not whole triangles of its vertices; "
                    "left out",
                    collider.object().name().c_str());
                return;
            }
            const int base = static_cast<int>(vertices.size());
            for (Vec3 v : mesh.vertices)
                vertices.push_back(place.apply(v));
            // A mirroring scale turns the winding inside out: swap two corners to keep faces outward.
            const bool mirrored = place.scale.x * place.scale.y * place.scale.z < 0;
            for (size_t i = 0; i + 2 < mesh.triangles.size(); i += 3) {
                const int a = base + mesh.triangles[i];
                const int b = base + mesh.triangles[i + 1];
                const int c = base + mesh.triangles[i + 2];
                if (mirrored)
                    add_triangle(indices, a, c, b);
                else
                    add_triangle(indices, a, b, c);
            }
            return;
        }
    }
}

void collect_static_geometry(const Engine& engine, std::vector<Vec3>& vertices, std::vector<int>& indices,
                             uint32_t layer_mask, bool (*leave_out)(const SceneObject&)) {
    vertices.clear();
    indices.clear();
    for (const SceneObject* o : engine.objects()) {
        if (o->destroyed() || !o->active_in_hierarchy()) continue;
        if (leave_out && leave_out(*o)) continue;
        const int layer = o->layer();
        if (layer < 0 || layer > 31 || !(layer_mask & (1u << layer))) continue;
        bool checked_body = false;
        for (const auto& c : o->components()) {
            auto* col = dynamic_cast<const Collider*>(c.get());
            if (!col || col->is_trigger || !col->is_active_and_enabled()) continue;
            if (!checked_body) {
                if (has_dynamic_body(*o)) break;
                checked_body = true;
            }
            append_collider_triangles(*col, vertices, indices);
        }
    }
}

}  // namespace engine
