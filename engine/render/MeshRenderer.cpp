// MeshRenderer fields and placement.
#include "engine/render/MeshRenderer.h"

#include "engine/core/Transform.h"

namespace engine {

// Registers the renderer's fields by name and works out where its primitive stands in the world.
void MeshRenderer::reflect(TypeBuilder<MeshRenderer>& t) {
    t.field("mesh", &MeshRenderer::mesh)
        .field("color", &MeshRenderer::color)
        .field("emission", &MeshRenderer::emission)
        .field("center", &MeshRenderer::center)
        .field("size", &MeshRenderer::size)
        .field("dissolve", &MeshRenderer::dissolve)
        .field("dissolve_edge", &MeshRenderer::dissolve_edge);
}

Mat4 MeshRenderer::world_matrix() const {
    const Mat4 object = transform().world_matrix();
    // The default placement would multiply by an identity matrix, so it is skipped.
    if (center == Vec3{} && size == Vec3::one()) return object;
    // Size and center apply first, inside the object's space, so the object's own scale also
    // stretches the offset.
    return object * Mat4::trs(center, Quat{}, size);
}

}  // namespace engine
