// Mesh generation for the built-in primitives: flat-shaded boxes, smooth spheres, capsules, cylinders and
// cones with flat caps, and single-sided planes and quads.
#include "engine/render/Primitives.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Math.h"

namespace engine::render {
namespace {

// Generates vertices and 16-bit indices for the primitive asked for. make_primitive() wraps an
// empty MeshData in a Builder and passes it to one shape function, which appends vertices with
// explicit normals and then joins them by index. Builder::triangle() reads those stored normals to
// settle the winding, so shape functions may name corners in either direction, but vertices must
// exist before a triangle uses them. Names map to shapes through a table that runs parallel to the
// enum.
constexpr int k_segments = 16;  // around the y axis
constexpr int k_rings = 10;     // pole to pole on a sphere

class Builder {
  public:
    explicit Builder(MeshData& m) : m_(m) {}

    // Appends six floats and returns the new vertex's index: the first call leaves 6 floats, so 6
    // / 6 - 1 = 0. The radius grows to the farthest vertex from the origin. Indices are 16-bit, so
    // a mesh must stay within 65536 vertices.
    uint16_t vertex(Vec3 p, Vec3 n) {
        m_.vertices.insert(m_.vertices.end(), {p.x, p.y, p.z, n.x, n.y, n.z});
        m_.bounding_radius = std::max(m_.bounding_radius, p.length());
        return static_cast<uint16_t>(m_.vertices.size() / 6 - 1);
    }
    // Orders the triangle so that its face normal agrees with the vertices' normals.
    void triangle(uint16_t a, uint16_t b, uint16_t c) {
        const Vec3 pa = pos(a), pb = pos(b), pc = pos(c);
        const Vec3 face = (pb - pa).cross(pc - pa);
        const Vec3 n = nrm(a) + nrm(b) + nrm(c);
        if (face.dot(n) < 0) std::swap(b, c);
        m_.indices.insert(m_.indices.end(), {a, b, c});
    }
    // The corners must follow each other round the outline, since the quad is split along the
    // diagonal from a to c.
    void quad(uint16_t a, uint16_t b, uint16_t c, uint16_t d) {
        triangle(a, b, c);
        triangle(a, c, d);
    }

  private:
    Vec3 pos(uint16_t i) const {
        return {m_.vertices[i * 6u], m_.vertices[i * 6u + 1], m_.vertices[i * 6u + 2]};
    }
    Vec3 nrm(uint16_t i) const {
        return {m_.vertices[i * 6u + 3], m_.vertices[i * 6u + 4], m_.vertices[i * 6u + 5]};
    }
    MeshData& m_;
};

void box(Builder& b) {
    const Vec3 axes[3] = {Vec3::right(), Vec3::up(), Vec3::forward()};
    for (int a = 0; a < 3; ++a)
        for (float sign : {-1.0f, 1.0f}) {
            // Each face gets four vertices of its own, 24 for the box, because a corner shared
            // between faces could hold only one normal and the edges would shade as rounded.
            const Vec3 n = axes[a] * sign;
            const Vec3 u = axes[(a + 1) % 3] * 0.5f, v = axes[(a + 2) % 3] * 0.5f;
            const Vec3 c = n * 0.5f;
            // The compiler may evaluate the vertex() arguments in any order, so the indices need
            // not ascend; each one still reaches its own corner.
            b.quad(b.vertex(c - u - v, n), b.vertex(c + u - v, n), b.vertex(c + u + v, n),
                   b.vertex(c - u + v, n));
        }
}

// Point i of the circle at height y. Step 0 lies on +z and step 4 of 16 on +x; step k_segments
// comes back to the start, but only up to rounding.
Vec3 around(int i, float radius, float y) {
    const float a = 2 * k_pi * static_cast<float>(i) / k_segments;
    return {std::sin(a) * radius, y, std::cos(a) * radius};
}

// A flat disc cap of radius r at height y facing `up` (+1) or down (-1).
void cap(Builder& b, float r, float y, float up) {
    const Vec3 n{0, up, 0};
    const uint16_t centre = b.vertex({0, y, 0}, n);
    uint16_t first = 0, prev = 0;
    for (int i = 0; i <= k_segments; ++i) {
        // The last step reuses the first rim vertex, which closes the disc exactly: 17 vertices
        // with the centre, 16 triangles. Step 0 only stores its vertex, as there is no previous
        // one to join.
        const uint16_t v = i == k_segments ? first : b.vertex(around(i, r, y), n);
        if (i == 0)
            first = v;
        else
            b.triangle(centre, prev, v);
        prev = v;
    }
}

// A smooth band of rings between two latitudes of a sphere of radius r whose centre is at y_centre.
void sphere_band(Builder& b, float r, float y_centre, int ring_from, int ring_to, int rings) {
    for (int ring = ring_from; ring < ring_to; ++ring) {
        // Angles run from the top pole (0) to the bottom (pi); with 10 rings, ring 5 starts at the
        // equator.
        const float t0 = k_pi * static_cast<float>(ring) / static_cast<float>(rings);
        const float t1 = k_pi * static_cast<float>(ring + 1) / static_cast<float>(rings);
        for (int i = 0; i < k_segments; ++i) {
            auto point = [&](float t, int s) {
                // sin and cos of the same angle give a unit vector, so `dir` serves both as the
                // normal and, scaled by r, as the offset. Neighbouring patches duplicate their
                // vertices, yet shading stays smooth because the normals match.
                const Vec3 dir = around(s, std::sin(t), std::cos(t));
                return b.vertex(Vec3{0, y_centre, 0} + dir * r, dir);
            };
            const uint16_t a = point(t0, i), c = point(t0, i + 1), d = point(t1, i + 1), e = point(t1, i);
            // At the top pole a and c fall on the same point, and at the bottom pole d and e do.
            // Half of the quad would have no area there, so only the other triangle is added.
            if (ring == 0)
                b.triangle(a, d, e);
            else if (ring == rings - 1)
                b.triangle(a, c, d);
            else
                b.quad(a, c, d, e);
        }
    }
}

void sphere(Builder& b) {
    sphere_band(b, 0.5f, 0, 0, k_rings, k_rings);
}

void capsule(Builder& b) {
    // k_rings must stay even: 5 of 10 rings end exactly at the equator, where the two half spheres
    // meet the straight wall at y 0.5 and -0.5.
    const int half = k_rings / 2;
    sphere_band(b, 0.5f, 0.5f, 0, half, k_rings);
    sphere_band(b, 0.5f, -0.5f, half, k_rings, k_rings);
    for (int i = 0; i < k_segments; ++i) {
        const Vec3 n0 = around(i, 1, 0), n1 = around(i + 1, 1, 0);
        b.quad(b.vertex(around(i, 0.5f, -0.5f), n0), b.vertex(around(i + 1, 0.5f, -0.5f), n1),
               b.vertex(around(i + 1, 0.5f, 0.5f), n1), b.vertex(around(i, 0.5f, 0.5f), n0));
    }
}

void cylinder(Builder& b) {
    for (int i = 0; i < k_segments; ++i) {
        // With radius 1 and height 0, around() yields a unit vector pointing straight out, which
        // is the wall's normal.
        const Vec3 n0 = around(i, 1, 0), n1 = around(i + 1, 1, 0);
        b.quad(b.vertex(around(i, 0.5f, -1), n0), b.vertex(around(i + 1, 0.5f, -1), n1),
               b.vertex(around(i + 1, 0.5f, 1), n1), b.vertex(around(i, 0.5f, 1), n0));
    }
    cap(b, 0.5f, 1, 1);
    cap(b, 0.5f, -1, -1);
}

void cone(Builder& b) {
    // Side normals lean up by the slope: radius 0.5 over height 1.
    const float slope = 0.5f;
    for (int i = 0; i < k_segments; ++i) {
        // The side runs from (0.5, -0.5) to (0, 0.5), direction (-0.5, 1). The normal (1, 0.5) is
        // perpendicular to it: -0.5 + 0.5 = 0.
        const Vec3 n0 = (around(i, 1, 0) + Vec3{0, slope, 0}).normalized();
        const Vec3 n1 = (around(i + 1, 1, 0) + Vec3{0, slope, 0}).normalized();
        // The tip has no single normal, so each side triangle gets its own tip vertex with the
        // mean direction of its two edges.
        const Vec3 tip_n = (around(i, 1, 0) + around(i + 1, 1, 0) + Vec3{0, 2 * slope, 0}).normalized();
        b.triangle(b.vertex(around(i, 0.5f, -0.5f), n0), b.vertex(around(i + 1, 0.5f, -0.5f), n1),
                   b.vertex({0, 0.5f, 0}, tip_n));
    }
    cap(b, 0.5f, -0.5f, -1);
}

void plane(Builder& b) {
    const Vec3 n = Vec3::up();
    b.quad(b.vertex({-5, 0, -5}, n), b.vertex({5, 0, -5}, n), b.vertex({5, 0, 5}, n),
           b.vertex({-5, 0, 5}, n));
}

void quad(Builder& b) {
    const Vec3 n{0, 0, -1};
    b.quad(b.vertex({-0.5f, -0.5f, 0}, n), b.vertex({0.5f, -0.5f, 0}, n), b.vertex({0.5f, 0.5f, 0}, n),
           b.vertex({-0.5f, 0.5f, 0}, n));
}

// Must keep the order of the Primitive enumerators: both lookups below convert between position
// and enum value.
constexpr const char* k_names[k_primitive_count] = {"box",  "sphere", "capsule", "cylinder",
                                                    "cone", "plane",  "quad"};

}  // namespace

// `out` is written only on a match, so the caller's value survives an unknown name.
bool primitive_from_name(std::string_view name, Primitive& out) {
    for (int i = 0; i < k_primitive_count; ++i)
        if (name == k_names[i]) {
            out = static_cast<Primitive>(i);
            return true;
        }
    return false;
}

// The value indexes the table directly, so p must be one of the enumerators.
const char* primitive_name(Primitive p) {
    return k_names[static_cast<int>(p)];
}

// A value outside the enumerators matches no case and gives an empty mesh with radius 0.
MeshData make_primitive(Primitive p) {
    MeshData m;
    Builder b(m);
    switch (p) {
        case Primitive::box:
            box(b);
            break;
        case Primitive::sphere:
            sphere(b);
            break;
        case Primitive::capsule:
            capsule(b);
            break;
        case Primitive::cylinder:
            cylinder(b);
            break;
        case Primitive::cone:
            cone(b);
            break;
        case Primitive::plane:
            plane(b);
            break;
        case Primitive::quad:
            quad(b);
            break;
    }
    return m;
}

}  // namespace engine::render
