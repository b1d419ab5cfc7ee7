// Camera fields and the view and projection matrices of the engine's left-handed, y-up, z-forward space.
#include "engine/render/Camera.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"

namespace engine {

namespace {
// A tall window widens the view up to this: beyond it the picture bends more than it shows.
constexpr float k_max_vertical_fov = 150;
}  // namespace

void Camera::reflect(TypeBuilder<Camera>& t) {
    t.field("field_of_view", &Camera::field_of_view)
        .field("near", &Camera::near_clip)
        .field("far", &Camera::far_clip)
        .field("depth", &Camera::depth)
        .field("clear_color", &Camera::clear_color)
        .field("clear", &Camera::clear)
        .field("culling_mask", &Camera::culling_mask);
}

Camera* Camera::main() {
    Engine* e = Engine::current();
    if (!e) return nullptr;
    SceneObject* o = e->find_with_tag("MainCamera");
    return o ? o->get_component<Camera>() : nullptr;
}

Mat4 Camera::view_matrix() const {
    const Transform& t = transform();
    return view_matrix_from(t.position(), t.rotation());
}

float Camera::vertical_fov(float aspect) const {
    const float fov = std::clamp(field_of_view, 1.0f, 179.0f);
    if (!(aspect > 0) || aspect >= 1) return fov;
    const float widened = 2 * std::atan(std::tan(fov * 0.5f * k_deg_to_rad) / aspect) / k_deg_to_rad;
    return std::min(widened, k_max_vertical_fov);
}

Mat4 Camera::projection_matrix(float aspect) const {
    return perspective_matrix(vertical_fov(aspect), aspect, near_clip, far_clip);
}

Mat4 view_matrix_from(Vec3 position, Quat rotation) {
    const Quat inv = rotation.normalized().conjugate();
    const Vec3 x = inv * Vec3::right();
    const Vec3 y = inv * Vec3::up();
    const Vec3 z = inv * Vec3::forward();
    const Vec3 t = inv * -position;
    Mat4 m;
    m.m[0] = x.x, m.m[1] = x.y, m.m[2] = x.z, m.m[3] = 0;
    m.m[4] = y.x, m.m[5] = y.y, m.m[6] = y.z, m.m[7] = 0;
    m.m[8] = z.x, m.m[9] = z.y, m.m[10] = z.z, m.m[11] = 0;
    m.m[12] = t.x, m.m[13] = t.y, m.m[14] = t.z, m.m[15] = 1;
    return m;
}

Mat4 perspective_matrix(float fov_degrees, float aspect, float near_clip, float far_clip) {
    const float n = std::max(near_clip, 1e-4f);
    const float f = std::max(far_clip, n * 1.001f);
    const float fov = std::clamp(fov_degrees, 1.0f, 179.0f);
    const float cot = 1.0f / std::tan(fov * 0.5f * k_deg_to_rad);
    Mat4 m;
    for (float& v : m.m)
        v = 0;
    m.m[0] = cot / (aspect > 0 ? aspect : 1);
    m.m[5] = cot;
    // View space looks along +z, as clip space does: no mirroring, w is the view depth.
    m.m[10] = (f + n) / (f - n);
    m.m[11] = 1;
    m.m[14] = -2 * f * n / (f - n);
    return m;
}

}  // namespace engine
