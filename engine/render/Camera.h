// A view into the scene: field of view, clip planes, the order cameras draw in, what a camera clears to and
// which layers it draws. The GlRenderer draws every enabled camera on an active object, lowest depth first.
#pragma once

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/TypeRegistry.h"

namespace engine {

class Camera : public Component {
  public:
    float field_of_view = 60;  // vertical, degrees
    float near_clip = 0.1f;
    float far_clip = 500;
    // Cameras draw in increasing depth over one another; equal depths keep their creation order.
    float depth = 0;
    // The sky colour above (for "sky") or the whole background (for "color"); colours are sRGB.
    Color clear_color{0.02f, 0.025f, 0.05f, 1};
    // "color": fill with clear_color; "sky": a night sky fading from clear_color overhead to the fog at the
    // horizon, with the moon opposite the first directional light; "depth": keep what lower cameras drew.
    std::string clear = "color";
    // The layers whose MeshRenderers this camera draws: bit n for the objects on layer n. -1 (every bit)
    // draws them all.
    int culling_mask = -1;

    // Whether the camera draws MeshRenderers on objects of `layer` (0..31; any other layer: never).
    bool draws_layer(int layer) const {
        return layer >= 0 && layer < 32 && ((static_cast<unsigned>(culling_mask) >> layer) & 1u) != 0;
    }

    // The camera on the active object tagged "MainCamera" (enabled or not), or null.
    static Camera* main();

    // World to view: the camera's pose without scale, inverted (view space is x right, y up, z forward).
    Mat4 view_matrix() const;
    // The vertical field of view drawn at an aspect ratio (width / height): field_of_view on a window at
    // least as wide as it is tall; on a taller one, widened so the picture is as wide as a square window's
    // (a phone held upright would otherwise see a slit of what a landscape player sees).
    float vertical_fov(float aspect) const;
    // View to clip space for an aspect ratio (width / height), depth -1 at near_clip to 1 at far_clip.
    Mat4 projection_matrix(float aspect) const;

    static void reflect(TypeBuilder<Camera>& t);
};

// The matrices behind the camera, shared with the renderer.
Mat4 view_matrix_from(Vec3 position, Quat rotation);
Mat4 perspective_matrix(float fov_degrees, float aspect, float near_clip, float far_clip);

}  // namespace engine
