// Draws one of the built-in primitives (see Primitives.h) at its object, in a plain material: a colour lit
// by the scene's lights and an emission colour that glows without light (lit windows, lamps). Renderers of
// the same primitive are drawn together in one instanced call whatever their colours.
#pragma once

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/WarnOnce.h"
#include "engine/render/Primitives.h"

namespace engine {

class MeshRenderer : public Component {
  public:
    std::string mesh = "box";  // "box", "sphere", "capsule", "cylinder", "cone", "plane" or "quad"
    // sRGB; an alpha below 1 draws it see-through, after everything solid.
    Color color{0.8f, 0.8f, 0.8f, 1};
    Color emission{0, 0, 0, 1};  // sRGB, alpha unused
    // The primitive is scaled by `size` and moved by `center`, in the object's own space (as colliders are).
    Vec3 center;
    Vec3 size{1, 1, 1};
    // 0 whole .. 1 gone: eaten away in a noise pattern with a glowing edge (a Dissolve drives it). A
    // dissolving renderer draws as a solid one, whatever its alpha.
    float dissolve = 0;
    Color dissolve_edge{1, 0.45f, 0.12f, 1};  // sRGB

    // The primitive `mesh` names; false for an unknown name.
    bool primitive(render::Primitive& out) const { return render::primitive_from_name(mesh, out); }
    // True the first time it is asked: the renderer reports a bad mesh name once per renderer.
    bool first_warning() const { return warned_.first(); }
    // The primitive's placement in the world: the object's world matrix times center and size.
    Mat4 world_matrix() const;

    static void reflect(TypeBuilder<MeshRenderer>& t);

  private:
    mutable WarnOnce warned_;
};

}  // namespace engine
