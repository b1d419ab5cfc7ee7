// Quaternion and matrix operations too long to sit in the header.
#include "engine/core/Math.h"

namespace engine {

// Turns directions into rotations, rotations into Euler angles, and composes column-major
// transforms. look_rotation() builds an orthogonal right, up, forward basis with cross products
// and converts that matrix to a quaternion; a zero forward gives identity. The functions share no
// state. euler_angles() and trs() use their quaternion as given, so callers must pass unit ones,
// while look_rotation() and slerp() normalize what they return.
Quat Quat::look_rotation(Vec3 forward, Vec3 up) {
    Vec3 f = forward.normalized();
    if (f.length_squared() < 1e-12f) return identity();
    Vec3 r = up.cross(f);
    if (r.length_squared() < 1e-12f) {
        // Looking straight up or down: any right axis perpendicular to forward will do.
        r = Vec3::right().cross(f).cross(f) * -1.0f;
        if (r.length_squared() < 1e-12f) r = Vec3::right();
    }
    r = r.normalized();
    Vec3 u = f.cross(r);
    // Rotation matrix with columns r, u, f converted to a quaternion.
    float m00 = r.x, m01 = u.x, m02 = f.x;
    float m10 = r.y, m11 = u.y, m12 = f.y;
    float m20 = r.z, m21 = u.z, m22 = f.z;
    float trace = m00 + m11 + m22;
    Quat q;
    // Each branch divides by four times a component whose size is at least 0.5, so s never gets
    // near zero. Forward (0, 0, -1) has trace -1 and m11 = 1: the third branch gets s = 4 and
    // returns (0, 1, 0, 0), a half turn about y.
    if (trace > 0) {
        float s = std::sqrt(trace + 1.0f) * 2.0f;
        q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
    } else if (m00 > m11 && m00 > m22) {
        float s = std::sqrt(1.0f + m00 - m11 - m22) * 2.0f;
        q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
    } else if (m11 > m22) {
        float s = std::sqrt(1.0f + m11 - m00 - m22) * 2.0f;
        q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
    } else {
        float s = std::sqrt(1.0f + m22 - m00 - m11) * 2.0f;
        q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
    }
    return q.normalized();
}

Vec3 Quat::euler_angles() const {
    // Inverse of euler(): yaw about y, then pitch about x, then roll about z.
    float sinp = 2.0f * (w * x - y * z);
    float pitch;
    // Rounding can push sinp just past 1, where asin would return NaN, so pitch is pinned to 90
    // degrees with the sign of sinp.
    if (std::fabs(sinp) >= 1.0f)
        pitch = std::copysign(k_pi / 2.0f, sinp);
    else
        pitch = std::asin(sinp);
    float yaw = std::atan2(2.0f * (w * y + x * z), 1.0f - 2.0f * (x * x + y * y));
    float roll = std::atan2(2.0f * (w * z + x * y), 1.0f - 2.0f * (x * x + z * z));
    auto wrap = [](float deg) {
        float r = std::fmod(deg, 360.0f);
        if (r < 0) r += 360.0f;
        if (r >= 359.9995f) r = 0;  // keep -0.0001 from printing as 360
        return r;
    };
    return {wrap(pitch * k_rad_to_deg), wrap(yaw * k_rad_to_deg), wrap(roll * k_rad_to_deg)};
}

Quat slerp(Quat a, Quat b, float t) {
    t = clamp01(t);
    float d = a.dot(b);
    // q and -q are the same rotation; flipping b when the dot product is negative makes the blend
    // take the shorter way round.
    if (d < 0) {
        b = {-b.x, -b.y, -b.z, -b.w};
        d = -d;
    }
    // For nearly equal rotations sin(theta) is close to zero and the weights below would be
    // unstable, so a normalized linear blend is used.
    if (d > 0.9995f) {
        Quat q{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t};
        return q.normalized();
    }
    float theta = std::acos(d);
    float s = std::sin(theta);
    // From identity to 90 degrees about y, theta is 45 degrees; at t = 0.5 both weights are about
    // 0.541.
    float wa = std::sin((1 - t) * theta) / s;
    float wb = std::sin(t * theta) / s;
    return Quat{a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb}
        .normalized();
}

// Scales first, then rotates, then translates: the first three columns are the rotated axes, each
// multiplied by its scale, and the fourth is the position.
Mat4 Mat4::trs(Vec3 t, Quat r, Vec3 s) {
    Mat4 out;
    float xx = r.x * r.x, yy = r.y * r.y, zz = r.z * r.z;
    float xy = r.x * r.y, xz = r.x * r.z, yz = r.y * r.z;
    float wx = r.w * r.x, wy = r.w * r.y, wz = r.w * r.z;
    out.m[0] = (1 - 2 * (yy + zz)) * s.x;
    out.m[1] = 2 * (xy + wz) * s.x;
    out.m[2] = 2 * (xz - wy) * s.x;
    out.m[3] = 0;
    out.m[4] = 2 * (xy - wz) * s.y;
    out.m[5] = (1 - 2 * (xx + zz)) * s.y;
    out.m[6] = 2 * (yz + wx) * s.y;
    out.m[7] = 0;
    out.m[8] = 2 * (xz + wy) * s.z;
    out.m[9] = 2 * (yz - wx) * s.z;
    out.m[10] = (1 - 2 * (xx + yy)) * s.z;
    out.m[11] = 0;
    out.m[12] = t.x;
    out.m[13] = t.y;
    out.m[14] = t.z;
    out.m[15] = 1;
    return out;
}

// Element (row r, column c) is at m[c * 4 + r]. Applied to a point, the product runs `o` first and
// this matrix second.
Mat4 Mat4::operator*(const Mat4& o) const {
    Mat4 out;
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) {
            float v = 0;
            for (int k = 0; k < 4; ++k)
                v += m[k * 4 + r] * o.m[c * 4 + k];
            out.m[c * 4 + r] = v;
        }
    return out;
}

}  // namespace engine
