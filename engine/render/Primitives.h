// The built-in meshes, generated once: each is centred on its object's origin and sized to fit a unit
// cube, except where noted. Box: 1 x 1 x 1. Sphere: diameter 1. Capsule: diameter 1, height 2 (y).
// Cylinder: diameter 1, height 2 (y). Cone: base diameter 1 at y -0.5, apex at y 0.5. Plane: 10 x 10 on
// x-z, facing +y. Quad: 1 x 1 on x-y, facing -z (towards a camera looking along +z).
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace engine::render {

enum class Primitive : uint8_t { box, sphere, capsule, cylinder, cone, plane, quad };
constexpr int k_primitive_count = 7;

// False for an unknown name.
bool primitive_from_name(std::string_view name, Primitive& out);
const char* primitive_name(Primitive p);

struct MeshData {
    // Interleaved position (3) and normal (3).
    std::vector<float> vertices;
    // Triangles; each is ordered so that (b - a) x (c - a) points along the outward normal.
    std::vector<uint16_t> indices;
    // Of the sphere about the origin that holds the mesh.
    float bounding_radius = 0;
    int vertex_count() const { return static_cast<int>(vertices.size() / 6); }
};

MeshData make_primitive(Primitive p);

}  // namespace engine::render
