// Shader sources. Colours are lit in linear space and written gamma-encoded (the framebuffer is plain
// 8-bit); a touch of noise hides the banding that dark gradients would otherwise show.
#include "engine/render/GlShaders.h"

namespace engine::render::shaders {

// The helper macros are plain string literals, so writing them before a raw string joins them into
// one shader source, and their uniforms become uniforms of every shader that includes them. No
// source carries a #version line, so one has to go in front before compiling. The fog density
// falls off exponentially with height, and this is its exact integral along the ray from the
// camera. For a nearly level ray (1 - exp(-t)) / t would be 0 / 0, so its limit of 1 is used. With
// density 0.02, at base height, a level ray of 50 gives optical 1 and fog 0.63, capped by u_fog.w.
#define MORVANE_FOG_GLSL                                                                     \
    "uniform vec3 u_camera;\n"                                                               \
    "uniform vec4 u_fog_color;\n" /* linear rgb, a: 1 when fog is on */                      \
    "uniform vec4 u_fog;\n"       /* density, height falloff, base height, max amount */     \
    "float fog_amount(vec3 p) {\n"                                                           \
    "    if (u_fog_color.a < 0.5) return 0.0;\n"                                             \
    "    vec3 ray = p - u_camera;\n"                                                         \
    "    float dist = length(ray);\n"                                                        \
    "    float t = u_fog.y * ray.y;\n"                                                       \
    "    float along = abs(t) > 1e-4 ? (1.0 - exp(-t)) / t : 1.0;\n"                         \
    "    float optical = u_fog.x * exp(-u_fog.y * (u_camera.y - u_fog.z)) * dist * along;\n" \
    "    return min(1.0 - exp(-optical), u_fog.w);\n"                                        \
    "}\n"

// Takes linear colour and has to come last, after lighting and fog are mixed. The clamp comes
// before pow because pow of a negative number is undefined in GLSL. The noise is hashed from the
// pixel position, so it stays still between frames, and it moves all three channels together by at
// most half an 8-bit step. A value of 100.3 / 255 would always round to 100; with the noise about
// three pixels in ten become 101, and the average survives.
#define MORVANE_ENCODE_GLSL                                    \
    "vec3 encode(vec3 c) {\n"                                  \
    "    vec3 g = pow(clamp(c, 0.0, 1.0), vec3(1.0 / 2.2));\n" \
    "    vec3 q = fract(vec3(gl_FragCoord.xyx) * 0.1031);\n"   \
    "    q += dot(q, q.yzx + 33.33);\n"                        \
    "    float n = fract((q.x + q.y) * q.z);\n"                \
    "    return g + (n - 0.5) / 255.0;\n"                      \
    "}\n"

// Depth is measured along u_forward, not as the distance to the camera, so a flat plane facing the
// camera blurs evenly. With focus 10 and aperture 0.5, depth 10 gives 0, depth 20 gives 0.25 and
// depth 5 gives 0.5: blur grows faster in front of the focus, while far away it levels off at the
// aperture. The max keeps a depth of zero or less from dividing by zero or flipping sign. The sky
// shader also builds its view rays from the u_forward declared here.
#define MORVANE_LENS_GLSL                                                              \
    "uniform vec3 u_forward;\n"                                                        \
    "uniform vec2 u_lens;\n" /* focus distance, aperture (0 without depth of field) */ \
    "float blur_at(float depth) {\n"                                                   \
    "    return min(1.0, u_lens.y * abs(1.0 - u_lens.x / max(depth, 1e-3)));\n"        \
    "}\n"

// Locations 2 to 8 hold per-instance data, with the model matrix passed as four columns. Dividing
// the normal by the squared column lengths before the matrix avoids a matrix inverse: with a scale
// of 2 along x, the x part becomes 1/4 and then 2 * 1/4 = 1/2, which is the inverse scale a normal
// needs. This holds only while the columns are perpendicular, so a sheared model would be lit
// wrongly. The 1e-8 floor covers an axis scaled to zero. The normal leaves here without unit
// length; scene_fs normalises it. DISSOLVE must be defined for both stages or for neither, as it
// adds varyings to both.
const char* const scene_vs = R"(
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec4 i_model0;
layout(location = 3) in vec4 i_model1;
layout(location = 4) in vec4 i_model2;
layout(location = 5) in vec4 i_model3;
layout(location = 6) in vec4 i_color;
layout(location = 7) in vec4 i_emission;
uniform mat4 u_view_proj;
out vec3 v_world;
out vec3 v_normal;
out vec4 v_color;
out vec3 v_emission;
flat out int v_lights;
#ifdef DISSOLVE
layout(location = 8) in vec4 i_dissolve;
out vec3 v_local;
flat out vec4 v_dissolve;
#endif
void main() {
    mat4 model = mat4(i_model0, i_model1, i_model2, i_model3);
    vec4 world = model * vec4(a_position, 1.0);
    // For a scaled rotation R S the normal goes through R S^-1 = (R S) S^-2.
    vec3 s2 = vec3(dot(i_model0.xyz, i_model0.xyz), dot(i_model1.xyz, i_model1.xyz),
                   dot(i_model2.xyz, i_model2.xyz));
    v_normal = mat3(model) * (a_normal / max(s2, vec3(1e-8)));
    v_world = world.xyz;
    v_color = i_color;
    v_emission = i_emission.rgb;
    v_lights = int(i_emission.w + 0.5);
#ifdef DISSOLVE
    v_local = a_position;  // the pattern sticks to the body as it moves
    v_dissolve = i_dissolve;
#endif
    gl_Position = u_view_proj * world;
}
)";

const char* const scene_fs = MORVANE_FOG_GLSL MORVANE_ENCODE_GLSL MORVANE_LENS_GLSL R"(
in vec3 v_world;
in vec3 v_normal;
in vec4 v_color;
in vec3 v_emission;
flat in int v_lights;  // the local lights that reach this instance: 4 bits each, light index + 1
out vec4 o_color;
uniform vec3 u_ambient_up;
uniform vec3 u_ambient_down;
uniform int u_dir_count;
uniform vec3 u_dir_to_light[2];
uniform vec3 u_dir_color[2];
uniform vec4 u_light_pos[8];    // position, 1 / range^2
uniform vec4 u_light_color[8];  // colour x intensity, 1 for a spot light
uniform vec4 u_light_axis[8];   // spot direction, cos of the outer half-angle
uniform float u_light_inner[8]; // cos of the inner half-angle
#ifdef DISSOLVE
in vec3 v_local;
flat in vec4 v_dissolve;  // edge colour (linear), amount eaten away
float hash3(vec3 p) {
    p = fract(p * 0.1031);
    p += dot(p, p.zyx + 31.32);
    return fract((p.x + p.y) * p.z);
}
float noise3(vec3 p) {
    vec3 i = floor(p);
    vec3 f = fract(p);
    f = f * f * (3.0 - 2.0 * f);
    float a = mix(hash3(i), hash3(i + vec3(1.0, 0.0, 0.0)), f.x);
    float b = mix(hash3(i + vec3(0.0, 1.0, 0.0)), hash3(i + vec3(1.0, 1.0, 0.0)), f.x);
    float c = mix(hash3(i + vec3(0.0, 0.0, 1.0)), hash3(i + vec3(1.0, 0.0, 1.0)), f.x);
    float d = mix(hash3(i + vec3(0.0, 1.0, 1.0)), hash3(i + vec3(1.0)), f.x);
    return mix(mix(a, b, f.y), mix(c, d, f.y), f.z);
}
#endif
float hash2(vec2 p) {
    vec3 q = fract(vec3(p.xyx) * 0.1031);
    q += dot(q, q.yzx + 33.33);
    return fract((q.x + q.y) * q.z);
}
float noise2(vec2 p) {
    vec2 i = floor(p);
    vec2 f = fract(p);
    f = f * f * (3.0 - 2.0 * f);
    float bottom = mix(hash2(i), hash2(i + vec2(1.0, 0.0)), f.x);
    float top = mix(hash2(i + vec2(0.0, 1.0)), hash2(i + vec2(1.0)), f.x);
    return mix(bottom, top, f.y);
}
void main() {
#ifdef DISSOLVE
    // Value noise gathers round one half: spread it back over 0..1 so the amount reads as the share gone.
    float grain = noise3(v_local * 4.0) * 0.6 + noise3(v_local * 11.0) * 0.4;
    float left = clamp((grain - 0.5) * 2.2 + 0.5, 0.0, 1.0) - v_dissolve.w;
    if (left < 0.0) discard;
#endif
    vec3 n = normalize(v_normal);
    // Plain colours look like a test card: blotches in world space give ground, walls and bark some life.
    vec2 q = abs(n.y) > 0.7 ? v_world.xz : vec2(v_world.x + v_world.z, v_world.y);
    float blotch = noise2(q * 0.35) * 0.6 + noise2(q * 1.7) * 0.4;
    vec3 albedo = v_color.rgb * (0.7 + 0.6 * blotch);
    vec3 light = mix(u_ambient_down, u_ambient_up, n.y * 0.5 + 0.5);
    for (int i = 0; i < u_dir_count; ++i) light += u_dir_color[i] * max(dot(n, u_dir_to_light[i]), 0.0);
    // The loop ends with the instance's list: lights that cannot reach it cost nothing.
    for (int k = 0; k < 6; ++k) {
        int entry = (v_lights >> (4 * k)) & 15;
        if (entry == 0) break;
        int i = entry - 1;
        vec3 to = u_light_pos[i].xyz - v_world;
        float d2 = dot(to, to);
        float r2 = d2 * u_light_pos[i].w;
        if (r2 >= 1.0) continue;
        vec3 l = to * inversesqrt(max(d2, 1e-8));
        float cone = 1.0;
        if (u_light_color[i].w > 0.5) {
            float c = dot(-l, u_light_axis[i].xyz);
            if (c <= u_light_axis[i].w) continue;
            cone = smoothstep(u_light_axis[i].w, u_light_inner[i], c);
        }
        float window = 1.0 - r2;
        light += u_light_color[i].rgb * (cone * window * window / (1.0 + 8.0 * r2) * max(dot(n, l), 0.0));
    }
    vec3 c = albedo * light + v_emission;
#ifdef DISSOLVE
    c = mix(c, v_dissolve.rgb * 3.0, 1.0 - smoothstep(0.0, 0.14, left));  // the glowing rim of what is left
#endif
    c = mix(c, u_fog_color.rgb, fog_amount(v_world));
    // Solid surfaces leave their blur (0 in focus .. 1) in alpha for the depth-of-field pass.
    float blur = blur_at(dot(v_world - u_camera, u_forward));
#ifdef DISSOLVE
    o_color = vec4(encode(c), blur);  // drawn solid
#else
    o_color = vec4(encode(c), v_color.a < 0.999 ? v_color.a : blur);
#endif
}
)";

// Needs no vertex buffer: drawing three vertices gives the corners (-1, -1), (3, -1) and (-1, 3),
// one triangle that covers the whole screen without a diagonal seam. With z equal to w the sky
// lands at depth 1, the far plane, so a depth test against a buffer cleared to 1 has to accept
// equal depths. v_ndc runs from -1 to 1 over the visible part, and sky_fs turns it into a view
// ray.
const char* const sky_vs = R"(
out vec2 v_ndc;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
    v_ndc = p;
    gl_Position = vec4(p, 1.0, 1.0);
}
)";

// The view ray is the forward vector plus the right and up vectors scaled by the tangents of the
// half field of view, so a tangent of 1 puts the screen edge 45 degrees off centre. Below the
// horizon up is 0 and the colour stays u_horizon. The moon's thresholds are cosines: 0.9999 is
// about 0.8 degrees from its centre, and the two powers add a tight and a wide glow. Stars come
// from hashing cells of the direction, about one cell in 400, so they stay fixed in the world as
// the camera turns. Fog is taken at u_far along the ray, which lets distant geometry and sky fade
// to the same colour.
const char* const sky_fs = MORVANE_FOG_GLSL MORVANE_ENCODE_GLSL MORVANE_LENS_GLSL R"(
in vec2 v_ndc;
out vec4 o_color;
uniform vec3 u_right;
uniform vec3 u_up;
uniform vec2 u_tan_half;
uniform vec3 u_zenith;
uniform vec3 u_horizon;
uniform vec3 u_moon_dir;
uniform vec3 u_moon_color;
uniform float u_far;
float hash(vec3 p) {
    p = fract(p * 0.1031);
    p += dot(p, p.zyx + 31.32);
    return fract((p.x + p.y) * p.z);
}
void main() {
    vec3 dir = normalize(u_forward + u_right * (v_ndc.x * u_tan_half.x) + u_up * (v_ndc.y * u_tan_half.y));
    float up = max(dir.y, 0.0);
    vec3 c = mix(u_horizon, u_zenith, pow(up, 0.45));
    float m = max(dot(dir, u_moon_dir), 0.0);
    c += u_moon_color * (smoothstep(0.99990, 0.99993, m) * 1.2 + pow(m, 2000.0) * 0.2 + pow(m, 60.0) * 0.04);
    vec3 cell = floor(dir * 240.0);
    float h = hash(cell);
    float d = length(dir * 240.0 - cell - 0.5);
    float star = step(0.9975, h) * smoothstep(0.45, 0.05, d) * smoothstep(0.05, 0.35, dir.y);
    c += vec3(0.8, 0.85, 1.0) * (star * 0.35);
    c = mix(c, u_fog_color.rgb, fog_amount(u_camera + dir * u_far));
    o_color = vec4(encode(c), blur_at(u_far));
}
)";

// Corners come from gl_VertexID in triangle-strip order: (-1, -1), (1, -1), (-1, 1), (1, 1), one
// instance per particle. Size is a half-width, so 0.5 gives a quad one unit across, while a streak
// is exactly as long as its stretch vector. Seen end on, a streak has no sideways direction
// because the cross product vanishes, and normalising it would divide by zero; u_right stands in.
// Fog lowers the alpha instead of mixing in the fog colour, since an additive particle would
// otherwise add the fog's light to the scene. It is taken at the centre, so the whole quad fades
// evenly.
const char* const particle_vs = MORVANE_FOG_GLSL R"(
layout(location = 0) in vec4 i_pos_size;
layout(location = 1) in vec4 i_color;
layout(location = 2) in vec4 i_stretch;
uniform mat4 u_view_proj;
uniform vec3 u_right;
uniform vec3 u_up;
out vec2 v_uv;
out vec4 v_color;
out float v_streak;
void main() {
    vec2 corner = vec2(float(gl_VertexID & 1), float((gl_VertexID >> 1) & 1)) * 2.0 - 1.0;
    vec3 centre = i_pos_size.xyz;
    float size = i_pos_size.w;
    vec3 world;
    if (dot(i_stretch.xyz, i_stretch.xyz) > 1e-8) {
        // A streak along its motion, as wide as the particle, turned to face the camera.
        vec3 side = cross(centre - u_camera, i_stretch.xyz);
        side = dot(side, side) > 1e-12 ? normalize(side) : u_right;
        world = centre + side * (corner.x * size) + i_stretch.xyz * (corner.y * 0.5);
        v_streak = 1.0;
    } else {
        world = centre + (u_right * corner.x + u_up * corner.y) * size;
        v_streak = 0.0;
    }
    v_uv = corner;
    v_color = vec4(i_color.rgb, i_color.a * (1.0 - fog_amount(centre)));
    gl_Position = u_view_proj * vec4(world, 1.0);
}
)";

// A round particle is full out to 0.2 of its radius, half at 0.6 and gone at 1, which leaves the
// quad's corners empty. A streak fades linearly across and more slowly along its length. The two
// modes need different blend functions: the additive colour is already multiplied by its alpha and
// goes out with alpha 0, so a source-alpha factor would erase it, whereas the other mode relies on
// that factor. Colours are written without encode(), unlike those of the scene.
const char* const particle_fs = R"(
in vec2 v_uv;
in vec4 v_color;
in float v_streak;
out vec4 o_color;
uniform float u_additive;
void main() {
    float shape = v_streak > 0.5 ? (1.0 - abs(v_uv.x)) * (1.0 - v_uv.y * v_uv.y)
                                 : 1.0 - smoothstep(0.2, 1.0, length(v_uv));
    float a = v_color.a * shape;
    o_color = u_additive > 0.5 ? vec4(v_color.rgb * a, 0.0) : vec4(v_color.rgb, a);
}
)";

// The same single triangle as the sky's, drawn from three vertices without a buffer, but with v_uv
// going from 0 to 1 across the visible part, ready for texture reads; the corners at 2 lie off
// screen. When the target has half the source's size, each pixel centre falls on the corner shared
// by four texels (in a source 4 wide, the first centre is at 0.25, between texels 0 and 1), which
// is what the downsampling pass counts on.
const char* const fullscreen_vs = R"(
out vec2 v_uv;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    v_uv = p;
    gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
)";

// Depth of field in four passes, three of them at half or quarter resolution, so a software renderer (and
// a phone) pays for few reads over few pixels. The scene left each pixel's blur (0 in focus .. 1) in its
// alpha. Down: one bilinear read between four texels halves the image (run twice: half, then quarter
// resolution), carrying the neighbourhood's mean blur in its alpha.
const char* const dof_down_fs = R"(
in vec2 v_uv;
out vec4 o_color;
uniform sampler2D u_color;
void main() {
    o_color = texture(u_color, v_uv);
}
)";

// Wide: the quarter image spread over a ring of eight bilinear reads, as wide as the largest blur.
const char* const dof_wide_fs = R"(
in vec2 v_uv;
out vec4 o_color;
uniform sampler2D u_color;
uniform vec2 u_texel;    // of the quarter-resolution image
uniform float u_radius;  // quarter-resolution texels
void main() {
    vec4 sum = texture(u_color, v_uv);
    const float d = 0.70710678;
    vec2 r = u_texel * u_radius;
    sum += texture(u_color, v_uv + vec2(r.x, 0.0)) + texture(u_color, v_uv - vec2(r.x, 0.0));
    sum += texture(u_color, v_uv + vec2(0.0, r.y)) + texture(u_color, v_uv - vec2(0.0, r.y));
    sum += texture(u_color, v_uv + r * d) + texture(u_color, v_uv - r * d);
    sum += texture(u_color, v_uv + vec2(r.x, -r.y) * d) + texture(u_color, v_uv + vec2(-r.x, r.y) * d);
    o_color = sum / 9.0;
}
)";

// Compose, at full resolution: each pixel between sharp, the half-resolution image (a blur of about a
// pixel) and the wide one by its own blur. The wide image's alpha says how much of the neighbourhood is
// itself out of focus, so that sharp things do not glow into a blurred background.
const char* const dof_compose_fs = R"(
in vec2 v_uv;
out vec4 o_color;
uniform sampler2D u_color;
uniform sampler2D u_small;
uniform sampler2D u_wide;
uniform float u_max_blur;    // pixels
uniform float u_small_blur;  // pixels the half-resolution image spans
void main() {
    vec4 sharp = texelFetch(u_color, ivec2(gl_FragCoord.xy), 0);
    vec4 small = texture(u_small, v_uv);
    vec4 wide = texture(u_wide, v_uv);
    float r = u_max_blur * sharp.a;
    vec3 blurred = r < u_small_blur
        ? mix(sharp.rgb, small.rgb, r / u_small_blur)
        : mix(small.rgb, wide.rgb, clamp((r - u_small_blur) / max(u_max_blur - u_small_blur, 1e-3), 0.0, 1.0));
    float k = clamp(r - 0.5, 0.0, 1.0) * smoothstep(0.5, 1.0, wide.a / max(sharp.a, 1e-3));
    o_color = vec4(mix(sharp.rgb, blurred, k), 1.0);
}
)";

// Positions are pixels from the top left, so y is flipped: (0, 0) becomes (-1, 1). The corner
// radius follows from the shape number: for a 100 by 30 element, shape 0 gives 0, shape 1 gives 15
// (fully round ends) and shape 2 gives min(12, 9) = 9. The radial end direction is worked out here
// once per vertex to spare sin and cos on every pixel; an amount of 0.25 gives (1, 0), pointing
// right, a quarter turn clockwise from the top. Flat outputs come from a single vertex of each
// triangle, so all vertices of an element must carry the same size, shape and softness.
const char* const ui_vs = R"(
layout(location = 0) in vec2 a_position;
layout(location = 1) in vec2 a_uv;
layout(location = 2) in vec2 a_local;
layout(location = 3) in vec2 a_size;
layout(location = 4) in vec4 a_color;
layout(location = 5) in vec4 a_shape;  // shape, fill method, fill amount, halo
layout(location = 6) in float a_softness;
uniform vec2 u_screen;
out vec2 v_uv;
out vec2 v_local;
out vec2 v_size;
out vec4 v_color;
flat out vec4 v_fill;  // method, amount, and the radial fill's end as a direction
flat out vec3 v_edge;  // corner radius in pixels; glyphs: field softness, outline strength
void main() {
    v_uv = a_uv;
    v_local = a_local;
    v_size = a_size;
    v_color = a_color;
    float turn = 6.2831853 * a_shape.z;
    v_fill = vec4(a_shape.y, a_shape.z, sin(turn), cos(turn));
    float least = min(a_size.x, a_size.y);
    float radius = a_shape.x > 1.5 ? min(12.0, 0.3 * least) : (a_shape.x > 0.5 ? 0.5 * least : 0.0);
    v_edge = vec3(radius, a_softness, a_shape.w);
    vec2 ndc = vec2(a_position.x / u_screen.x * 2.0 - 1.0, 1.0 - a_position.y / u_screen.y * 2.0);
    gl_Position = vec4(ndc, 0.0, 1.0);
}
)";

// Rectangles, rounded rectangles and circles (a rounded rectangle whose corners meet), with fills: no
// texture and no branch on the shape, as a software renderer pays for every branch on every pixel.
const char* const ui_shape_fs = R"(
in vec2 v_local;
in vec2 v_size;
in vec4 v_color;
flat in vec4 v_fill;
flat in vec3 v_edge;
out vec4 o_color;
void main() {
    vec2 p = vec2(v_local.x - 0.5, 0.5 - v_local.y);
    float amount = v_fill.y;
    bool cut = (v_fill.x == 1.0 && v_local.x > amount) || (v_fill.x == 2.0 && p.y + 0.5 > amount);
    if (v_fill.x == 3.0) {
        // Clockwise from the top: inside while the pixel has not passed the fill's end direction.
        float side = p.x * v_fill.w - p.y * v_fill.z;
        bool inside = amount <= 0.5 ? (p.x >= 0.0 && side <= 0.0) : (p.x >= 0.0 || side <= 0.0);
        cut = cut || !inside;
    }
    if (cut) discard;
    float r = v_edge.x;
    vec2 q = abs(p * v_size) - (0.5 * v_size - r);
    float dist = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r;
    float a = v_color.a * clamp(0.5 - dist, 0.0, 1.0);
    if (a <= 0.002) discard;
    o_color = vec4(v_color.rgb, a);
}
)";

// Text from the distance-field atlas, with a soft dark outline that keeps it readable over the scene.
const char* const ui_glyph_fs = R"(
in vec2 v_uv;
in vec4 v_color;
flat in vec3 v_edge;
out vec4 o_color;
uniform sampler2D u_font;
void main() {
    float sdf = texture(u_font, v_uv).r;
    float glyph = smoothstep(0.5 - v_edge.y, 0.5 + v_edge.y, sdf);
    float halo = smoothstep(0.17, 0.5, sdf) * v_edge.z;
    float a = glyph + halo * (1.0 - glyph);
    if (a * v_color.a <= 0.002) discard;
    o_color = vec4(v_color.rgb * (glyph / max(a, 1e-4)), v_color.a * a);
}
)";

#undef MORVANE_FOG_GLSL
#undef MORVANE_ENCODE_GLSL
#undef MORVANE_LENS_GLSL

}  // namespace engine::render::shaders
