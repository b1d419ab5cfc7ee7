// The GL backend. Once a frame it gathers what is live (cameras, lights, renderers, particle systems, the
// fog and depth of field, canvases), then per camera culls renderers against its layers and view, groups them
// by primitive into one instanced draw each (solid ones first, see-through ones after, far to near), draws
// the sky behind them and the particles over them; then the depth of field, then the canvases (one call
// per run of shapes or text). Each instance carries the short list of local lights that reach it, so a
// light costs only where it shines. Every list is a member that keeps its capacity, so a steady frame
// allocates nothing.
#include "engine/render/GlRenderer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "engine/core/Log.h"
#include "engine/core/WarnOnce.h"
#include "engine/render/Camera.h"
#include "engine/render/DepthOfField.h"
#include "engine/render/FontAtlas.h"
#include "engine/render/GlShaders.h"
#include "engine/render/HeightFog.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Primitives.h"
#include "engine/render/UiBatch.h"
#include "engine/render/detail/GlApi.h"
#include "engine/ui/Widgets.h"

namespace engine::render {
namespace {

// Size of the light arrays the scene shader receives. An instance names a light by its index plus
// one in 4 bits, which leaves room for 15 at most, so this must stay at or below that.
constexpr int k_max_local_lights = 8;
// Directional lights past this count are left out of shading. The arrays in draw_camera are sized
// from it and uploaded whole, so the count passed beside them tells the shader how many entries
// are real.
constexpr int k_max_directional = 2;
// A plane wider than this is cut up by add_item. Smaller tiles give shorter light lists per tile
// but more instances to cull and upload.
constexpr float k_ground_tile = 12;  // metres
// Six entries of 4 bits make 24 bits, the widest whole number a float carries without rounding; a
// seventh would corrupt the list packed into emission[3].
constexpr int k_lights_per_instance = 6;
constexpr const char* k_font_path = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Approximates the sRGB curve with a plain power of 2.2, so 0.5 becomes about 0.218. The clamp
// comes first because a negative base would give NaN, and it also means a colour above 1 is cut to
// 1; brightness beyond that has to come from a light's intensity.
float to_linear(float c) {
    return std::pow(std::clamp(c, 0.0f, 1.0f), 2.2f);
}
// Alpha is coverage rather than light, so it passes through unconverted.
Color to_linear(Color c) {
    return {to_linear(c.r), to_linear(c.g), to_linear(c.b), c.a};
}

// What one instance occupies in the instance buffer. The vertex attributes read it by byte offset
// in set_instance_attributes, as seven groups of four floats, so a change of field order or size
// here has to be matched there and in the vertex shader's inputs.
struct Instance {
    float model[16];
    float color[4];     // linear
    float emission[4];  // linear; w: the local lights that reach it (see draw_camera)
    float dissolve[4];  // edge colour (linear), amount eaten away (0: whole)
};
// 16 + 4 + 4 + 4 floats. Padding or a new field would shift what the attribute pointers read
// without any error from GL, so the build stops here instead.
static_assert(sizeof(Instance) == 28 * sizeof(float));

// Which draw an instance joins: solid, see-through (blended, after the sky), or dissolving (solid, through
// the program that cuts it away).
enum Pass { k_solid = 0, k_see_through = 1, k_dissolving = 2, k_pass_count = 3 };

// One billboard: position with half its size in w, colour, and the velocity times the system's
// stretch with w left at 0. draw_particles points three attributes at these fields, so their
// layout is shared with the shader.
struct ParticleInstance {
    float pos_size[4];
    float color[4];  // sRGB: particles blend straight into the encoded frame
    float stretch[4];
};

// A renderer's state for this frame, computed once and shared by every camera.
struct MeshItem {
    Primitive primitive;
    bool transparent;
    int layer;  // of the renderer's object, for the cameras' culling masks
    Mat4 model;
    Vec3 centre;
    // Radius in world units about `centre`: the primitive's own bounding radius times the largest
    // axis scale. It serves both frustum culling and the test of which lights reach the item.
    float radius;
    Color color;
    Color emission;
    float dissolve;
    Color dissolve_edge;  // linear
};

// A point or spot light made ready for the shader. It is rebuilt for each camera, because both the
// culling and the score depend on where that camera stands. The cosines and the inverse squared
// range are worked out here once rather than per pixel.
struct LocalLight {
    Vec3 position;
    float range, inv_range2;
    Vec3 color;  // linear, times intensity
    bool spot;
    Vec3 axis;
    float cos_outer, cos_inner;
    float score;  // lower is more important
};

// Six planes whose normals point inward, scaled so that a plane equation gives a distance in world
// units. The sphere is rejected once it lies wholly behind one plane. A sphere near a corner can
// pass without being in view, which costs a needless draw but does not lose a visible object.
struct Frustum {
    float planes[6][4];
    bool visible(Vec3 c, float r) const {
        for (const auto& p : planes)
            if (p[0] * c.x + p[1] * c.y + p[2] * c.z + p[3] < -r) return false;
        return true;
    }
};

// Gribb and Hartmann: the planes are sums and differences of the clip matrix's rows.
Frustum frustum_of(const Mat4& vp) {
    Frustum f;
    // The matrix is stored column by column, so the element at row r and column c sits at c * 4 +
    // r.
    auto row = [&](int r, int c) { return vp.m[c * 4 + r]; };
    for (int i = 0; i < 6; ++i) {
        // Planes come in pairs per clip axis: i = 0 gives w + x and i = 1 gives w - x, then the
        // same for y and z. Each is at least 0 inside the view, matching clip space that runs from
        // -w to w.
        const int axis = i / 2;
        const float sign = (i % 2) ? -1.0f : 1.0f;
        float len = 0;
        for (int c = 0; c < 4; ++c) {
            f.planes[i][c] = row(3, c) + sign * row(axis, c);
            if (c < 3) len += f.planes[i][c] * f.planes[i][c];
        }
        // Dividing by the length of the normal makes the fourth term a true distance, which lets
        // visible() compare it with a radius. A zero normal is divided by 1 to avoid NaN planes.
        len = std::sqrt(len);
        for (float& v : f.planes[i])
            v /= len > 0 ? len : 1;
    }
    return f;
}

// The length of the longest of the three basis columns, which is the scale of that axis once
// rotation is mixed in: a scale of (2, 1, 3) gives 3. Squares are compared and a single root is
// taken at the end. The result makes a bounding radius large enough for uneven scaling.
float max_axis_scale(const Mat4& m) {
    float s = 0;
    for (int c = 0; c < 3; ++c)
        s = std::max(
            s, m.m[c * 4] * m.m[c * 4] + m.m[c * 4 + 1] * m.m[c * 4 + 1] + m.m[c * 4 + 2] * m.m[c * 4 + 2]);
    return std::sqrt(s);
}

// Uniform locations of one scene program. The plain and the dissolving variant are linked
// separately, so their locations can differ and each keeps its own set. GL gives -1 for a uniform
// the linked program does not use, and setting location -1 is silently ignored.
struct SceneProgram {
    GLuint id = 0;
    GLint view_proj, camera, forward, lens, fog_color, fog, ambient_up, ambient_down, dir_count, dir_to_light,
        dir_color, light_pos, light_color, light_axis, light_inner;
};
struct SkyProgram {
    GLuint id = 0;
    GLint lens, camera, fog_color, fog, right, up, forward, tan_half, zenith, horizon, moon_dir, moon_color,
        far_clip;
};
struct ParticleProgram {
    GLuint id = 0;
    GLint view_proj, right, up, camera, fog_color, fog, additive;
};
struct DofPrograms {
    GLuint down = 0, wide = 0, compose = 0;
    GLint down_color, wide_color, wide_texel, wide_radius, compose_color, compose_small, compose_wide,
        compose_max_blur, compose_small_blur;
};
struct UiProgram {
    GLuint id = 0;
    GLint screen, font;
};

}  // namespace

// Holds the GL objects and the per-frame lists. frame() runs gather() first, which fills cameras,
// lights, items, systems and canvases. draw_camera() then reads those lists and refills the
// per-camera ones (buckets, upload, local, particles). Methods hand state to one another through
// the current GL bindings too, so the order of binds matters as much as the order of calls.
struct GlRenderer::Impl {
    explicit Impl(Engine& e) : engine(e) {}

    Engine& engine;
    Gl gl;
    // Set at the end of a successful init. render, read_pixels and release do nothing while it is
    // false.
    bool ready = false;
    bool gles = true;
    int width = 0, height = 0;
    FrameStats stats;
    WarnOnce gl_error;

    // Meshes: every primitive in one vertex and one index buffer (indices already offset).
    struct Range {
        // Start and length within the shared index buffer, counted in indices rather than bytes;
        // draw_bucket converts to bytes.
        int first_index = 0, index_count = 0;
        float radius = 1;
    };
    std::array<Range, k_primitive_count> ranges{};
    GLuint mesh_vbo = 0, mesh_ibo = 0, mesh_vao = 0, instance_vbo = 0;
    // Capacities given to stream() are in bytes, unlike a vector's capacity.
    size_t instance_capacity = 0;
    GLuint particle_vbo = 0, particle_vao = 0;
    size_t particle_capacity = 0;
    GLuint ui_vbo = 0, ui_ibo = 0, ui_vao = 0;
    size_t ui_vertex_capacity = 0;
    // How many quads the UI index buffer covers at present, counted in quads despite the name;
    // draw_ui checks runs against it.
    int ui_quad_indices = 0;
    GLuint empty_vao = 0, font_texture = 0;
    GLuint fbo = 0, fbo_color = 0, fbo_depth = 0;
    int fbo_width = 0, fbo_height = 0;
    // The depth of field's smaller images: half resolution, quarter, and the wide blur at quarter.
    static constexpr size_t k_half = 0, k_quarter = 1, k_wide = 2;
    std::array<GLuint, 3> small_fbo{}, small_color{};
    std::array<int, 3> small_width{}, small_height{};

    SceneProgram scene, scene_dissolve;
    SkyProgram sky;
    ParticleProgram particle;
    DofPrograms dof_programs;
    UiProgram ui_shapes, ui_glyphs;

    FontAtlas font;
    std::string font_cache;
    UiBatch ui;

    // This frame's gathering.
    const TypeInfo *t_camera = nullptr, *t_light = nullptr, *t_mesh = nullptr, *t_particles = nullptr,
                   *t_fog = nullptr, *t_dof = nullptr, *t_canvas = nullptr;
    // `order` is the place in which gather met the camera. It breaks ties, since std::sort may
    // otherwise swap equal entries from one frame to the next.
    struct CameraEntry {
        const Camera* camera;
        int order;
    };
    struct CanvasEntry {
        const SceneObject* object;
        int sort_order, order;
    };
    std::vector<CameraEntry> cameras;
    std::vector<const Light*> lights;
    std::vector<MeshItem> items;
    std::vector<const ParticleSystem*> systems;
    std::vector<CanvasEntry> canvas_entries;
    std::vector<const SceneObject*> canvases;
    const HeightFog* fog = nullptr;
    std::vector<const DepthOfField*> lenses;  // every enabled one on an active object, in creation order
    const DepthOfField* dof = nullptr;
    float lens_focus = 1, lens_aperture = 0;  // this frame's depth of field (aperture 0: none)
    size_t first_camera = 0;  // cameras before it are covered by one that clears the whole frame

    // Per camera, reused.
    std::array<std::array<std::vector<Instance>, k_pass_count>, k_primitive_count> buckets;
    // Sort keys for one see-through bucket: the negated squared distance and the instance's index.
    std::vector<std::pair<float, int>> depth_order;
    std::vector<Instance> sorted_scratch;
    std::vector<Instance> upload;
    // Sorted with the most important light first and cut to k_max_local_lights. The position in
    // this list is the number instances refer to, so it must not be reordered once buckets are
    // being filled.
    std::vector<LocalLight> local;
    std::vector<ParticleInstance> particles;

    // --- set-up ---------------------------------------------------------------------------------------
    // `defines`: lines put between the version line and the body (a program's variant).
    GLuint compile(GLenum kind, const char* body, const char* defines, std::string& error) {
        // GLSL wants the version line before anything else, so the variant's defines go second and
        // the body last. GLSL ES also needs a default float precision in fragment shaders, which
        // the desktop header can leave out.
        const char* header =
            gles ? "#version 300 es\nprecision highp float;\nprecision highp int;\n" : "#version 330 core\n";
        const char* parts[3] = {header, defines, body};
        GLuint s = gl.CreateShader(kind);
        gl.ShaderSource(s, 3, parts, nullptr);
        gl.CompileShader(s);
        GLint ok = 0;
        gl.GetShaderiv(s, GL_COMPILE_STATUS, &ok);
        if (!ok) {
            char log[2048] = {};
            gl.GetShaderInfoLog(s, sizeof log, nullptr, log);
            error = std::string(kind == GL_VERTEX_SHADER ? "vertex" : "fragment") + " shader: " + log;
            gl.DeleteShader(s);
            return 0;
        }
        return s;
    }

    // Compiles both stages and links them, returning 0 with `error` filled on failure. The
    // fragment stage is not tried after a failed vertex stage, so the message left is that of the
    // first failure, with the program's name put in front.
    GLuint link(const char* vs, const char* fs, const char* name, std::string& error,
                const char* defines = "") {
        GLuint v = compile(GL_VERTEX_SHADER, vs, defines, error);
        GLuint f = v ? compile(GL_FRAGMENT_SHADER, fs, defines, error) : 0;
        if (!v || !f) {
            if (v) gl.DeleteShader(v);
            error = std::string(name) + " " + error;
            return 0;
        }
        GLuint p = gl.CreateProgram();
        gl.AttachShader(p, v);
        gl.AttachShader(p, f);
        gl.LinkProgram(p);
        // A shader marked for deletion while attached lives on until its program goes, so deleting
        // the program later frees both stages as well.
        gl.DeleteShader(v);
        gl.DeleteShader(f);
        GLint ok = 0;
        gl.GetProgramiv(p, GL_LINK_STATUS, &ok);
        if (!ok) {
            char log[2048] = {};
            gl.GetProgramInfoLog(p, sizeof log, nullptr, log);
            error = std::string(name) + " program: " + log;
            gl.DeleteProgram(p);
            return 0;
        }
        return p;
    }

    GLint uniform(GLuint p, const char* n) { return gl.GetUniformLocation(p, n); }

    bool make_programs(std::string& error) {
        namespace s = shaders;
        if (!(scene.id = link(s::scene_vs, s::scene_fs, "scene", error))) return false;
        // A program of its own, so the cut-away's discard never costs the solid draws their early depth test.
        if (!(scene_dissolve.id =
                  link(s::scene_vs, s::scene_fs, "dissolving scene", error, "#define DISSOLVE 1\n")))
            return false;
        if (!(sky.id = link(s::sky_vs, s::sky_fs, "sky", error))) return false;
        if (!(particle.id = link(s::particle_vs, s::particle_fs, "particle", error))) return false;
        DofPrograms& d = dof_programs;
        if (!(d.down = link(s::fullscreen_vs, s::dof_down_fs, "depth of field (down)", error))) return false;
        if (!(d.wide = link(s::fullscreen_vs, s::dof_wide_fs, "depth of field (wide)", error))) return false;
        if (!(d.compose = link(s::fullscreen_vs, s::dof_compose_fs, "depth of field (compose)", error)))
            return false;
        if (!(ui_shapes.id = link(s::ui_vs, s::ui_shape_fs, "ui shape", error))) return false;
        if (!(ui_glyphs.id = link(s::ui_vs, s::ui_glyph_fs, "ui text", error))) return false;
        // The two variants come from the same sources, but locations belong to the linked program
        // and have to be looked up for each one.
        for (SceneProgram* sp : {&scene, &scene_dissolve}) {
            const GLuint q = sp->id;
            sp->view_proj = uniform(q, "u_view_proj");
            sp->camera = uniform(q, "u_camera");
            sp->forward = uniform(q, "u_forward");
            sp->lens = uniform(q, "u_lens");
            sp->fog_color = uniform(q, "u_fog_color");
            sp->fog = uniform(q, "u_fog");
            sp->ambient_up = uniform(q, "u_ambient_up");
            sp->ambient_down = uniform(q, "u_ambient_down");
            sp->dir_count = uniform(q, "u_dir_count");
            sp->dir_to_light = uniform(q, "u_dir_to_light");
            sp->dir_color = uniform(q, "u_dir_color");
            sp->light_pos = uniform(q, "u_light_pos");
            sp->light_color = uniform(q, "u_light_color");
            sp->light_axis = uniform(q, "u_light_axis");
            sp->light_inner = uniform(q, "u_light_inner");
        }
        GLuint p = sky.id;
        sky.camera = uniform(p, "u_camera");
        sky.lens = uniform(p, "u_lens");
        sky.fog_color = uniform(p, "u_fog_color");
        sky.fog = uniform(p, "u_fog");
        sky.right = uniform(p, "u_right");
        sky.up = uniform(p, "u_up");
        sky.forward = uniform(p, "u_forward");
        sky.tan_half = uniform(p, "u_tan_half");
        sky.zenith = uniform(p, "u_zenith");
        sky.horizon = uniform(p, "u_horizon");
        sky.moon_dir = uniform(p, "u_moon_dir");
        sky.moon_color = uniform(p, "u_moon_color");
        sky.far_clip = uniform(p, "u_far");
        p = particle.id;
        particle.view_proj = uniform(p, "u_view_proj");
        particle.right = uniform(p, "u_right");
        particle.up = uniform(p, "u_up");
        particle.camera = uniform(p, "u_camera");
        particle.fog_color = uniform(p, "u_fog_color");
        particle.fog = uniform(p, "u_fog");
        particle.additive = uniform(p, "u_additive");
        d.down_color = uniform(d.down, "u_color");
        d.wide_color = uniform(d.wide, "u_color");
        d.wide_texel = uniform(d.wide, "u_texel");
        d.wide_radius = uniform(d.wide, "u_radius");
        d.compose_color = uniform(d.compose, "u_color");
        d.compose_small = uniform(d.compose, "u_small");
        d.compose_wide = uniform(d.compose, "u_wide");
        d.compose_max_blur = uniform(d.compose, "u_max_blur");
        d.compose_small_blur = uniform(d.compose, "u_small_blur");
        for (UiProgram* u : {&ui_shapes, &ui_glyphs}) {
            u->screen = uniform(u->id, "u_screen");
            u->font = uniform(u->id, "u_font");
        }
        return true;
    }

    // Packs the primitives into one buffer pair and records the vertex layouts. A VAO remembers
    // its element buffer and attribute settings, so each one has to be bound before its buffers
    // are set up. The instance and particle pointers are left unset here because they move with
    // every draw.
    void make_meshes() {
        std::vector<float> vertices;
        std::vector<uint16_t> indices;
        for (int i = 0; i < k_primitive_count; ++i) {
            const MeshData m = make_primitive(static_cast<Primitive>(i));
            // A vertex is 6 floats, so this is the number of vertices already stored. If the first
            // mesh has 24 vertices, the second gets base 24 and its index 0 becomes 24. Indices
            // are 16-bit, so the primitives together must stay within 65536 vertices.
            const auto base = static_cast<uint16_t>(vertices.size() / 6);
            ranges[static_cast<size_t>(i)] = {static_cast<int>(indices.size()),
                                              static_cast<int>(m.indices.size()), m.bounding_radius};
            vertices.insert(vertices.end(), m.vertices.begin(), m.vertices.end());
            for (uint16_t idx : m.indices)
                indices.push_back(static_cast<uint16_t>(idx + base));
        }
        gl.GenVertexArrays(1, &mesh_vao);
        gl.BindVertexArray(mesh_vao);
        gl.GenBuffers(1, &mesh_vbo);
        gl.BindBuffer(GL_ARRAY_BUFFER, mesh_vbo);
        gl.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(float)),
                      vertices.data(), GL_STATIC_DRAW);
        gl.GenBuffers(1, &mesh_ibo);
        gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, mesh_ibo);
        gl.BufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(uint16_t)),
                      indices.data(), GL_STATIC_DRAW);
        gl.EnableVertexAttribArray(0);
        gl.VertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), nullptr);
        gl.EnableVertexAttribArray(1);
        gl.VertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float),
                               reinterpret_cast<const void*>(3 * sizeof(float)));
        gl.GenBuffers(1, &instance_vbo);
        gl.BindBuffer(GL_ARRAY_BUFFER, instance_vbo);
        // Attributes 2 to 8 are the four matrix columns, then colour, emission and dissolve. A
        // divisor of 1 makes them advance once per instance instead of once per vertex.
        for (GLuint a = 2; a < 9; ++a) {
            gl.EnableVertexAttribArray(a);
            gl.VertexAttribDivisor(a, 1);
        }

        gl.GenVertexArrays(1, &particle_vao);
        gl.BindVertexArray(particle_vao);
        gl.GenBuffers(1, &particle_vbo);
        gl.BindBuffer(GL_ARRAY_BUFFER, particle_vbo);
        for (GLuint a = 0; a < 3; ++a) {
            gl.EnableVertexAttribArray(a);
            gl.VertexAttribDivisor(a, 1);
        }

        gl.GenVertexArrays(1, &ui_vao);
        gl.BindVertexArray(ui_vao);
        gl.GenBuffers(1, &ui_vbo);
        gl.BindBuffer(GL_ARRAY_BUFFER, ui_vbo);
        gl.GenBuffers(1, &ui_ibo);
        gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, ui_ibo);
        const GLsizei stride = sizeof(UiVertex);
        // Floats per attribute of UiVertex, in declaration order: 17 in all, or 68 bytes, with
        // attributes starting at 0, 8, 16, 24, 32, 48 and 64. The struct must keep this order and
        // be made of floats.
        const int sizes[7] = {2, 2, 2, 2, 4, 4, 1};
        size_t offset = 0;
        for (GLuint a = 0; a < 7; ++a) {
            gl.EnableVertexAttribArray(a);
            gl.VertexAttribPointer(a, sizes[a], GL_FLOAT, GL_FALSE, stride,
                                   reinterpret_cast<const void*>(offset));
            offset += static_cast<size_t>(sizes[a]) * sizeof(float);
        }

        // The full-screen passes take no vertex attributes, yet a core profile refuses to draw
        // without a VAO bound, so they bind this one.
        gl.GenVertexArrays(1, &empty_vao);
        gl.BindVertexArray(0);
    }

    void make_font_texture() {
        gl.GenTextures(1, &font_texture);
        gl.BindTexture(GL_TEXTURE_2D, font_texture);
        // Rows are one byte per texel and can have any width. Under the default alignment of 4, GL
        // would expect padding after rows whose width is not a multiple of 4 and would read the
        // atlas skewed. The default is restored at the end for later uploads.
        gl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
        // Without a font, a single texel of 0 stands in, which in the distance field means well
        // outside a glyph, so the text program still has a valid texture to sample.
        const unsigned char blank = 0;
        const bool have = font.loaded();
        gl.TexImage2D(GL_TEXTURE_2D, 0, GL_R8, have ? font.width() : 1, have ? font.height() : 1, 0, GL_RED,
                      GL_UNSIGNED_BYTE, have ? font.pixels().data() : &blank);
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        gl.PixelStorei(GL_UNPACK_ALIGNMENT, 4);
    }

    // The offscreen target the depth of field reads; false when the driver refuses it.
    bool ensure_fbo() {
        // Nothing to do while the size holds. After a resize the same texture names get new
        // storage, so the objects themselves are made once and only their contents are replaced.
        if (fbo && fbo_width == width && fbo_height == height) return true;
        if (!fbo) {
            gl.GenFramebuffers(1, &fbo);
            gl.GenTextures(1, &fbo_color);
            gl.GenTextures(1, &fbo_depth);
        }
        color_target(fbo_color, width, height);
        gl.BindTexture(GL_TEXTURE_2D, fbo_depth);
        // OpenGL ES pairs 24-bit depth with unsigned int data, even though no data is passed here.
        gl.TexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, width, height, 0, GL_DEPTH_COMPONENT,
                      GL_UNSIGNED_INT, nullptr);
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        gl.BindFramebuffer(GL_FRAMEBUFFER, fbo);
        gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, fbo_color, 0);
        gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, fbo_depth, 0);
        bool complete = gl.CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        for (size_t i = 0; i < small_fbo.size(); ++i) {
            const int divisor = i == k_half ? 2 : 4;
            // Rounds up, so the small image covers the last odd column or row: a width of 1365
            // gives 683 at half and 342 at a quarter. The floor of 1 keeps the size valid for very
            // small windows.
            small_width[i] = std::max((width + divisor - 1) / divisor, 1);
            small_height[i] = std::max((height + divisor - 1) / divisor, 1);
            if (!small_fbo[i]) {
                gl.GenFramebuffers(1, &small_fbo[i]);
                gl.GenTextures(1, &small_color[i]);
            }
            color_target(small_color[i], small_width[i], small_height[i]);
            gl.BindFramebuffer(GL_FRAMEBUFFER, small_fbo[i]);
            gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, small_color[i], 0);
            complete = complete && gl.CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        }
        fbo_width = width;
        fbo_height = height;
        if (!complete) {
            log::error("render: the depth-of-field target is incomplete; depth of field is off");
            // Frees the small images as well and zeroes `fbo`, so a later call starts over instead
            // of taking the size check's early return with an unusable target.
            release_fbo();
        }
        return complete;
    }

    // An RGBA colour texture of that size, filtered linearly (the blur passes read between its texels).
    void color_target(GLuint texture, int w, int h) {
        gl.BindTexture(GL_TEXTURE_2D, texture);
        gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }

    // Sets the names back to 0 after deleting, which is how ensure_fbo knows to generate new ones
    // and why calling this twice is harmless.
    void release_fbo() {
        if (!fbo) return;
        gl.DeleteFramebuffers(1, &fbo);
        gl.DeleteTextures(1, &fbo_color);
        gl.DeleteTextures(1, &fbo_depth);
        fbo = fbo_color = fbo_depth = 0;
        for (size_t i = 0; i < small_fbo.size(); ++i) {
            if (small_fbo[i]) gl.DeleteFramebuffers(1, &small_fbo[i]);
            if (small_color[i]) gl.DeleteTextures(1, &small_color[i]);
            small_fbo[i] = small_color[i] = 0;
        }
    }

    // Needs the GL context to be current. Names still at 0 are ignored by the GL delete calls, so
    // it also suits a set-up that ended early with `ready` raised by init.
    void release() {
        if (!ready) return;
        release_fbo();
        const GLuint buffers[] = {mesh_vbo, mesh_ibo, instance_vbo, particle_vbo, ui_vbo, ui_ibo};
        gl.DeleteBuffers(static_cast<GLsizei>(std::size(buffers)), buffers);
        const GLuint arrays[] = {mesh_vao, particle_vao, ui_vao, empty_vao};
        gl.DeleteVertexArrays(static_cast<GLsizei>(std::size(arrays)), arrays);
        gl.DeleteTextures(1, &font_texture);
        for (GLuint p : {scene.id, scene_dissolve.id, sky.id, particle.id, dof_programs.down,
                         dof_programs.wide, dof_programs.compose, ui_shapes.id, ui_glyphs.id})
            gl.DeleteProgram(p);
        ready = false;
    }

    // --- gathering ------------------------------------------------------------------------------------
    void find_types() {
        // The lookups are kept for the life of the renderer, with the camera type standing for all
        // of them: while it is null, they run again on the next frame.
        if (t_camera) return;
        const TypeRegistry& r = registry();
        t_camera = r.find(typeid(Camera));
        t_light = r.find(typeid(Light));
        t_mesh = r.find(typeid(MeshRenderer));
        t_particles = r.find(typeid(ParticleSystem));
        t_fog = r.find(typeid(HeightFog));
        t_dof = r.find(typeid(DepthOfField));
        t_canvas = r.find(typeid(Canvas));
    }

    // Turns one renderer into the MeshItem the cameras share, or several for a wide plane. Unknown
    // meshes, fully dissolved ones and invisible ones add nothing, so later stages need not check
    // for them.
    void add_item(const MeshRenderer& r) {
        Primitive p;
        if (!r.primitive(p)) {
            if (r.first_warning())
                log::warning("MeshRenderer on \"%s\": unknown mesh \"%s\"", r.object().name().c_str(),
                             r.mesh.c_str());
            return;
        }
        MeshItem item;
        item.primitive = p;
        item.model = r.world_matrix();
        item.centre = {item.model.m[12], item.model.m[13], item.model.m[14]};
        // Taking the largest axis scale keeps the sphere around the mesh under uneven scaling, at
        // the price of some looseness along the shorter axes.
        item.radius = ranges[static_cast<size_t>(p)].radius * max_axis_scale(item.model);
        item.color = to_linear(r.color);
        item.emission = to_linear(r.emission);
        // An alpha of 0.999 or more counts as solid, so rounding does not push a whole object into
        // the blended pass, where it would stop writing depth.
        item.transparent = r.color.a < 0.999f;
        item.dissolve = clamp01(r.dissolve);
        item.dissolve_edge = to_linear(r.dissolve_edge);
        item.layer = r.object().layer();
        if (item.dissolve >= 1) return;  // eaten away whole
        // The emission is compared with black carrying its own alpha, so just its colour counts. A
        // fully clear renderer that still glows is kept.
        if (r.color.a <= 0.001f && r.emission == Color{0, 0, 0, r.emission.a}) return;
        // A wide plane (the ground) goes in tiles, so that each local light costs only where it reaches.
        const float extent = max_axis_scale(item.model) * 10;
        if (p != Primitive::plane || extent <= k_ground_tile) {
            items.push_back(item);
            return;
        }
        // The plane mesh spans 10 units from -5 to 5. At scale 3 the extent is 30, so n = ceil(30
        // / 12) = 3 and the plane becomes 3 x 3 tiles centred at -3.33, 0 and 3.33 in its own
        // space, each at a third of its size. The cap of 16 limits one plane to 256 items; beyond
        // 192 metres the tiles grow instead.
        const int n = std::min(static_cast<int>(std::ceil(extent / k_ground_tile)), 16);
        const float step = 10.0f / static_cast<float>(n);
        // Copied because item.model is overwritten in the loop; each tile has to start from the
        // whole plane's matrix, not from the previous tile's.
        const Mat4 base = item.model;
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) {
                const Vec3 at{-5 + step * (static_cast<float>(i) + 0.5f), 0,
                              -5 + step * (static_cast<float>(j) + 0.5f)};
                item.model =
                    base *
                    Mat4::trs(at, Quat{}, {1.0f / static_cast<float>(n), 1, 1.0f / static_cast<float>(n)});
                item.centre = {item.model.m[12], item.model.m[13], item.model.m[14]};
                // The tile's vertical scale stays at 1, so this radius can come out wider than a
                // small tile needs, but not narrower.
                item.radius = ranges[static_cast<size_t>(p)].radius * max_axis_scale(item.model);
                items.push_back(item);
            }
    }

    // Walks the live objects once and sorts components into lists by type. Results are raw
    // pointers into the scene, valid while it stays unchanged, so the lists are emptied and
    // rebuilt at the start of each frame.
    void gather() {
        find_types();
        cameras.clear();
        lights.clear();
        items.clear();
        systems.clear();
        canvas_entries.clear();
        fog = nullptr;
        dof = nullptr;
        lenses.clear();
        // One counter serves cameras and canvases alike. Just the relative order within each list
        // matters, so the gaps do no harm.
        int order = 0;
        for (const SceneObject* o : engine.objects()) {
            if (o->destroyed() || !o->active_in_hierarchy()) continue;
            for (const auto& c : o->components()) {
                if (!c->is_active_and_enabled()) continue;
                // Types are matched by the address of their TypeInfo. The address of a reference
                // is not null, so a type left null by find_types matches no component.
                const TypeInfo* t = &c->type();
                if (t == t_mesh)
                    add_item(static_cast<const MeshRenderer&>(*c));
                else if (t == t_light)
                    lights.push_back(static_cast<const Light*>(c.get()));
                else if (t == t_camera)
                    cameras.push_back({static_cast<const Camera*>(c.get()), order++});
                else if (t == t_particles) {
                    const auto* s = static_cast<const ParticleSystem*>(c.get());
                    // A system without live particles is dropped here, so an empty list means
                    // draw_camera can skip the particle pass altogether.
                    if (!s->particles().empty()) systems.push_back(s);
                } else if (t == t_fog) {
                    if (!fog) fog = static_cast<const HeightFog*>(c.get());
                } else if (t == t_dof) {
                    lenses.push_back(static_cast<const DepthOfField*>(c.get()));
                } else if (t == t_canvas) {
                    // A canvas inside another is a root of its own, stacked by its own sort order.
                    canvas_entries.push_back({o, static_cast<const Canvas&>(*c).sort_order, order++});
                }
            }
        }
        std::sort(cameras.begin(), cameras.end(), [](const CameraEntry& a, const CameraEntry& b) {
            return a.camera->depth != b.camera->depth ? a.camera->depth < b.camera->depth : a.order < b.order;
        });
        // A camera that clears colour hides everything drawn before it: those cameras are not drawn, and a
        // depth of field on one of them (a view nobody sees) does not apply.
        first_camera = 0;
        for (size_t i = 0; i < cameras.size(); ++i)
            if (cameras[i].camera->clear != "depth") first_camera = i;
        // Takes the first lens whose object carries none of the covered cameras. A lens on an
        // object without a camera is therefore accepted too. This has to follow the camera sort
        // and the choice of first_camera.
        for (const DepthOfField* lens : lenses) {
            bool covered = false;
            for (size_t i = 0; i < first_camera; ++i)
                covered = covered || &cameras[i].camera->object() == &lens->object();
            if (!covered) {
                dof = lens;
                break;
            }
        }
        std::sort(canvas_entries.begin(), canvas_entries.end(),
                  [](const CanvasEntry& a, const CanvasEntry& b) {
                      return a.sort_order != b.sort_order ? a.sort_order < b.sort_order : a.order < b.order;
                  });
        canvases.clear();
        for (const CanvasEntry& e : canvas_entries)
            canvases.push_back(e.object);
    }

    // --- drawing --------------------------------------------------------------------------------------
    // Where each primitive's instances of each pass begin in the uploaded instance buffer.
    using FirstOf = std::array<std::array<size_t, k_pass_count>, k_primitive_count>;

    // `index_count` is per instance: 36 indices drawn 10 times count as one call and 120
    // triangles.
    void count_draw(int index_count, int instances) {
        ++stats.draw_calls;
        stats.triangles += index_count / 3 * instances;
    }

    // Fills the two fog uniforms of whichever program is in use, so UseProgram must come first.
    // The last component is the on-off flag. The zeros have to be sent when there is no fog,
    // because a program keeps its uniform values from earlier frames.
    void set_fog(GLint color_loc, GLint fog_loc) {
        if (fog && fog->intensity > 0 && fog->density > 0) {
            const Color c = to_linear(fog->color);
            gl.Uniform4f(color_loc, c.r, c.g, c.b, 1);
            gl.Uniform4f(fog_loc, fog->density * fog->intensity, std::max(fog->height_falloff, 0.0f),
                         fog->base_height, 1.0f);
        } else {
            gl.Uniform4f(color_loc, 0, 0, 0, 0);
            gl.Uniform4f(fog_loc, 0, 0, 0, 0);
        }
    }

    // Lights for one camera: up to two directional lights, and the local lights that matter most to it.
    void choose_lights(Vec3 eye, const Frustum& frustum, int& dir_count, float* dir_to, float* dir_color,
                       Vec3& moon_dir, Color& moon_color) {
        dir_count = 0;
        local.clear();
        moon_dir = {};
        for (const Light* l : lights) {
            // Lights with an unknown kind or no intensity are skipped before they can take one of
            // the few places. `moon_dir` stays zero when no directional light is found, and
            // `moon_color` keeps what the caller passed.
            LightKind kind;
            if (!l->kind_value(kind)) {
                if (l->first_warning())
                    log::warning("Light on \"%s\": unknown kind \"%s\"", l->object().name().c_str(),
                                 l->kind.c_str());
                continue;
            }
            if (l->intensity <= 0) continue;
            const Color c = to_linear(l->color);
            const Vec3 colour = Vec3{c.r, c.g, c.b} * l->intensity;
            const Transform& t = l->transform();
            if (kind == LightKind::directional) {
                // A light shines along its forward axis, so the direction from a surface to it is
                // the reverse.
                const Vec3 to = -t.forward();
                // The first directional light met also serves as the moon in the sky. Its colour
                // is handed over as authored, without the intensity, and draw_sky converts it.
                if (dir_count == 0) {
                    moon_dir = to;
                    moon_color = l->color;
                }
                if (dir_count == k_max_directional) continue;
                std::memcpy(dir_to + 3 * dir_count, &to, sizeof(Vec3));
                std::memcpy(dir_color + 3 * dir_count, &colour, sizeof(Vec3));
                ++dir_count;
                continue;
            }
            if (l->range <= 0) continue;
            const Vec3 p = t.position();
            // A light whose whole sphere of reach is out of view cannot light anything visible, so
            // it gives up its place to one that can.
            if (!frustum.visible(p, l->range)) continue;
            LocalLight ll;
            ll.position = p;
            ll.range = l->range;
            ll.inv_range2 = 1.0f / (l->range * l->range);
            ll.color = colour;
            ll.spot = kind == LightKind::spot;
            ll.axis = t.forward();
            // `spot_angle` is the full cone, so half of it is measured from the axis. An angle of
            // 60 gives 30 degrees and cos_outer 0.866; the inner edge at 55% is 16.5 degrees with
            // cos_inner 0.959. The inner cosine is the larger one, since cosine falls as the angle
            // grows.
            const float half = std::clamp(l->spot_angle, 1.0f, 179.0f) * 0.5f * k_deg_to_rad;
            ll.cos_outer = std::cos(half);
            ll.cos_inner = std::cos(half * 0.55f);
            // Measured from the edge of the light's reach and divided by its strength. An eye 10
            // away from a light of range 6 scores 4 at intensity 1 and 2 at intensity 2, so the
            // brighter one comes first. A negative score means the eye is within its range.
            ll.score = (distance(eye, p) - l->range) / std::max(l->intensity, 0.01f);
            local.push_back(ll);
        }
        // Most important first: an instance reached by more lights than its list holds keeps these.
        std::sort(local.begin(), local.end(),
                  [](const LocalLight& a, const LocalLight& b) { return a.score < b.score; });
        if (local.size() > static_cast<size_t>(k_max_local_lights)) local.resize(k_max_local_lights);
    }

    // Points the per-instance attributes at instance number `first`. OpenGL ES 3.0 has no draw
    // call that takes a starting instance, so the offset goes into the pointers before each draw.
    // It applies to the bound VAO and reads from the bound array buffer, so mesh_vao and
    // instance_vbo must both be current.
    void set_instance_attributes(size_t first) {
        const size_t base = first * sizeof(Instance);
        for (GLuint i = 0; i < 4; ++i)
            gl.VertexAttribPointer(2 + i, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                                   reinterpret_cast<const void*>(base + i * 4 * sizeof(float)));
        gl.VertexAttribPointer(6, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                               reinterpret_cast<const void*>(base + offsetof(Instance, color)));
        gl.VertexAttribPointer(7, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                               reinterpret_cast<const void*>(base + offsetof(Instance, emission)));
        gl.VertexAttribPointer(8, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                               reinterpret_cast<const void*>(base + offsetof(Instance, dissolve)));
    }

    template <class T>
    void stream(GLenum target, GLuint buffer, size_t& capacity, const std::vector<T>& data) {
        // The buffer is left bound on purpose: the attribute pointers set after this call refer to
        // it.
        gl.BindBuffer(target, buffer);
        const size_t bytes = data.size() * sizeof(T);
        if (bytes > capacity) {
            // Grows by half beyond the need, so 10000 bytes reserve 15000 and a slowly growing
            // scene does not raise the size every frame. It does not shrink.
            capacity = std::max(bytes + bytes / 2, static_cast<size_t>(4096));
            gl.BufferData(target, static_cast<GLsizeiptr>(capacity), nullptr, GL_STREAM_DRAW);
        } else {
            // Asking for fresh storage of the same size lets the driver keep the old block for
            // draws still in flight, so the upload need not wait for the GPU.
            gl.BufferData(target, static_cast<GLsizeiptr>(capacity), nullptr, GL_STREAM_DRAW);  // orphan
        }
        if (bytes) gl.BufferSubData(target, 0, static_cast<GLsizeiptr>(bytes), data.data());
    }

    // Draws one camera's view in a fixed order: clear, lights, buckets, upload, solid, dissolving,
    // sky, see-through, particles. Solid surfaces must come first because the later passes test
    // against the depth they leave. The result goes to whichever framebuffer and viewport frame()
    // has bound.
    void draw_camera(const Camera& cam, bool first) {
        const float aspect = static_cast<float>(width) / static_cast<float>(height);
        const Transform& ct = cam.transform();
        const Vec3 eye = ct.position();
        const Quat rot = ct.rotation().normalized();
        const Mat4 vp = cam.projection_matrix(aspect) * view_matrix_from(eye, rot);
        const Frustum frustum = frustum_of(vp);

        const bool sky_mode = cam.clear == "sky";
        // The first camera drawn has no picture beneath it to keep, so its "depth" mode becomes a
        // full clear to black.
        const bool depth_only = cam.clear == "depth" && !first;
        // glClear obeys the write masks, so a mask left off by earlier drawing would leave old
        // depth or colour in place.
        gl.DepthMask(GL_TRUE);
        gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        if (depth_only) {
            gl.Clear(GL_DEPTH_BUFFER_BIT);
        } else {
            // The clear colour is written as authored, because the framebuffer holds encoded
            // colour; the lighting below uses its linear form.
            const Color c = cam.clear == "depth" ? Color{0, 0, 0, 1} : cam.clear_color;
            gl.ClearColor(c.r, c.g, c.b, 1);
            gl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        }

        int dir_count = 0;
        float dir_to[3 * k_max_directional] = {}, dir_color[3 * k_max_directional] = {};
        Vec3 moon_dir;
        Color moon_color;
        choose_lights(eye, frustum, dir_count, dir_to, dir_color, moon_dir, moon_color);

        // Ambient light: a share of the moon's and of the sky's colour, brighter from above.
        const Color zenith = to_linear(cam.clear_color);
        // With a sky of linear grey 0.1 and one directional light of 0.2, the light from above is
        // 0.08 + 0.07 = 0.15 and from below 0.06. The light colours already include intensity.
        Vec3 ambient_up = Vec3{zenith.r, zenith.g, zenith.b} * 0.8f;
        for (int i = 0; i < dir_count; ++i)
            ambient_up += Vec3{dir_color[3 * i], dir_color[3 * i + 1], dir_color[3 * i + 2]} * 0.35f;
        const Vec3 ambient_down = ambient_up * 0.4f;

        // Bucket the visible renderers by primitive; solid ones and see-through ones apart.
        for (auto& per : buckets)
            for (auto& b : per)
                b.clear();
        // The model matrix, colour and light list are settled per camera, since culling and the
        // numbering of lights differ from view to view.
        for (const MeshItem& it : items) {
            if (!cam.draws_layer(it.layer) || !frustum.visible(it.centre, it.radius)) continue;
            Instance in;
            std::memcpy(in.model, it.model.m, sizeof in.model);
            in.color[0] = it.color.r, in.color[1] = it.color.g, in.color[2] = it.color.b,
            in.color[3] = it.color.a;
            in.emission[0] = it.emission.r, in.emission[1] = it.emission.g, in.emission[2] = it.emission.b;
            // The local lights that can reach it, as 4-bit entries (light index + 1): the shader loops over
            // these only. Six entries fill the 24 bits a float holds exactly.
            int list = 0, entries = 0;
            for (size_t i = 0; i < local.size() && entries < k_lights_per_instance; ++i) {
                // Two spheres overlap when their centres are closer than the sum of their radii:
                // an item of radius 2 and a light of range 5 meet at distance 6, as 36 < 49.
                // Comparing squares avoids the root.
                const float reach = it.radius + local[i].range;
                if ((it.centre - local[i].position).length_squared() < reach * reach)
                    list |= static_cast<int>(i + 1) << (4 * entries++);
            }
            // Lights 0 and 2 make entries 1 and 3, packed as 1 + 3 * 16 = 49. An entry of 0 marks
            // the end, which is why indices are stored plus one. Since `local` is sorted, a full
            // list has kept the more important lights.
            in.emission[3] = static_cast<float>(list);
            in.dissolve[0] = it.dissolve_edge.r, in.dissolve[1] = it.dissolve_edge.g,
            in.dissolve[2] = it.dissolve_edge.b, in.dissolve[3] = it.dissolve;
            // Dissolving is checked first, so a see-through renderer that has begun to dissolve is
            // drawn unblended through the dissolving program until it is gone.
            const Pass pass = it.dissolve > 0 ? k_dissolving : it.transparent ? k_see_through : k_solid;
            buckets[static_cast<size_t>(it.primitive)][pass].push_back(in);
        }
        upload.clear();
        FirstOf first_of{};
        for (int pass = 0; pass < k_pass_count; ++pass)
            for (int p = 0; p < k_primitive_count; ++p) {
                auto& b = buckets[static_cast<size_t>(p)][static_cast<size_t>(pass)];
                // Taken before the bucket is appended, so it is the index of the bucket's first
                // instance. An empty bucket shares its number with the next one, which is harmless
                // because draw_bucket skips it.
                first_of[static_cast<size_t>(p)][static_cast<size_t>(pass)] = upload.size();
                // Instances within one instanced draw are blended in buffer order, so the sorting
                // has to happen before the copy into `upload`.
                if (pass == k_see_through && b.size() > 1) sort_far_to_near(b, eye);
                upload.insert(upload.end(), b.begin(), b.end());
            }
        gl.BindVertexArray(mesh_vao);
        stream(GL_ARRAY_BUFFER, instance_vbo, instance_capacity, upload);

        // The w components carry the inverse squared range, the spot flag and the cosine of the
        // outer edge; the inner cosine finds no free place and gets an array of its own. Unused
        // slots stay zero, and no instance list points at them.
        float pos[4 * k_max_local_lights] = {}, col[4 * k_max_local_lights] = {},
                      axis[4 * k_max_local_lights] = {};
        float inner[k_max_local_lights] = {};
        for (size_t i = 0; i < local.size(); ++i) {
            const LocalLight& l = local[i];
            const float p4[4] = {l.position.x, l.position.y, l.position.z, l.inv_range2};
            const float c4[4] = {l.color.x, l.color.y, l.color.z, l.spot ? 1.0f : 0.0f};
            const float a4[4] = {l.axis.x, l.axis.y, l.axis.z, l.cos_outer};
            std::memcpy(pos + 4 * i, p4, sizeof p4);
            std::memcpy(col + 4 * i, c4, sizeof c4);
            std::memcpy(axis + 4 * i, a4, sizeof a4);
            inner[i] = l.cos_inner;
        }
        const Vec3 ahead = rot * Vec3::forward();
        // Every scene program gets the same view, lights and fog.
        auto use_scene_program = [&](const SceneProgram& sp) {
            gl.UseProgram(sp.id);
            gl.UniformMatrix4fv(sp.view_proj, 1, GL_FALSE, vp.m);
            gl.Uniform3f(sp.camera, eye.x, eye.y, eye.z);
            gl.Uniform3f(sp.forward, ahead.x, ahead.y, ahead.z);
            gl.Uniform2f(sp.lens, lens_focus, lens_aperture);
            set_fog(sp.fog_color, sp.fog);
            gl.Uniform3f(sp.ambient_up, ambient_up.x, ambient_up.y, ambient_up.z);
            gl.Uniform3f(sp.ambient_down, ambient_down.x, ambient_down.y, ambient_down.z);
            gl.Uniform1i(sp.dir_count, dir_count);
            gl.Uniform3fv(sp.dir_to_light, k_max_directional, dir_to);
            gl.Uniform3fv(sp.dir_color, k_max_directional, dir_color);
            gl.Uniform4fv(sp.light_pos, k_max_local_lights, pos);
            gl.Uniform4fv(sp.light_color, k_max_local_lights, col);
            gl.Uniform4fv(sp.light_axis, k_max_local_lights, axis);
            gl.Uniform1fv(sp.light_inner, k_max_local_lights, inner);
        };
        use_scene_program(scene);

        gl.Enable(GL_DEPTH_TEST);
        // Surfaces at equal depth pass, so the later of two coinciding surfaces wins.
        gl.DepthFunc(GL_LEQUAL);
        gl.Enable(GL_CULL_FACE);
        gl.CullFace(GL_BACK);
        gl.FrontFace(GL_CW);  // our triangles wind clockwise on screen seen from outside (left-handed space)
        gl.Disable(GL_BLEND);
        // The ground plane last: whatever stands on it hides part of it from shading.
        static constexpr Primitive k_solid_order[] = {Primitive::box,    Primitive::cylinder, Primitive::cone,
                                                      Primitive::sphere, Primitive::capsule,  Primitive::quad,
                                                      Primitive::plane};
        // Draws follow this list rather than the enum, so a new primitive has to be added to it or
        // it will not appear in the solid and dissolving passes.
        for (Primitive p : k_solid_order)
            draw_bucket(p, k_solid, first_of);

        bool any_dissolving = false;
        for (const auto& per : buckets)
            any_dissolving |= !per[k_dissolving].empty();
        if (any_dissolving) {
            // Uniform values belong to a program, so the variant needs its own copy of the view,
            // lights and fog.
            use_scene_program(scene_dissolve);
            for (Primitive p : k_solid_order)
                draw_bucket(p, k_dissolving, first_of);
        }

        if (sky_mode) draw_sky(cam, eye, rot, aspect, moon_dir, moon_color);

        bool any_transparent = false;
        for (const auto& per : buckets)
            any_transparent |= !per[k_see_through].empty();
        if (any_transparent) {
            // The sky has changed the VAO and program. The array buffer binding is not part of a
            // VAO, so instance_vbo is still bound from the upload, and the scene program still
            // holds its uniforms; neither needs setting again.
            gl.BindVertexArray(mesh_vao);
            gl.UseProgram(scene.id);
            gl.Enable(GL_BLEND);
            // Destination alpha holds the solid surfaces' blur: see-through ones leave it.
            gl.BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
            // See-through surfaces are still tested against solid depth but do not write it, so
            // one pane does not hide another, or the particles drawn after them.
            gl.DepthMask(GL_FALSE);
            for (int p = 0; p < k_primitive_count; ++p)
                draw_bucket(static_cast<Primitive>(p), k_see_through, first_of);
            gl.DepthMask(GL_TRUE);
        }

        if (!systems.empty()) draw_particles(vp, eye, rot);
    }

    // Reorders one bucket so that far instances are blended before near ones. Distances are
    // negated to get that from an ascending sort: 3 and 5 become -9 and -25, and -25 comes first.
    // At equal distance the lower index goes first, which keeps the order steady.
    void sort_far_to_near(std::vector<Instance>& b, Vec3 eye) {
        depth_order.clear();
        for (size_t i = 0; i < b.size(); ++i) {
            const Vec3 c{b[i].model[12], b[i].model[13], b[i].model[14]};
            depth_order.push_back({-(c - eye).length_squared(), static_cast<int>(i)});
        }
        std::sort(depth_order.begin(), depth_order.end());
        sorted_scratch.clear();
        for (const auto& [d, i] : depth_order)
            sorted_scratch.push_back(b[static_cast<size_t>(i)]);
        // The old storage becomes the scratch for the next sort, so both vectors keep their
        // capacity.
        b.swap(sorted_scratch);
    }

    // Draws one bucket as a single instanced call. The program, mesh_vao and instance_vbo must
    // already be bound, and `first_of` must come from the same upload.
    void draw_bucket(Primitive p, int pass, const FirstOf& first_of) {
        const auto& b = buckets[static_cast<size_t>(p)][static_cast<size_t>(pass)];
        if (b.empty()) return;
        const Range& r = ranges[static_cast<size_t>(p)];
        set_instance_attributes(first_of[static_cast<size_t>(p)][static_cast<size_t>(pass)]);
        gl.DrawElementsInstanced(
            GL_TRIANGLES, r.index_count, GL_UNSIGNED_SHORT,
            reinterpret_cast<const void*>(static_cast<size_t>(r.first_index) * sizeof(uint16_t)),
            static_cast<GLsizei>(b.size()));
        count_draw(r.index_count, static_cast<int>(b.size()));
    }

    // Fills the remaining background with one full-screen triangle. Depth testing is still on from
    // draw_camera, so solid surfaces hide it, and depth writing is off to leave their depth alone.
    // Writing and culling are switched back on before returning.
    void draw_sky(const Camera& cam, Vec3 eye, Quat rot, float aspect, Vec3 moon_dir, Color moon_color) {
        gl.UseProgram(sky.id);
        gl.BindVertexArray(empty_vao);
        gl.Disable(GL_CULL_FACE);
        gl.DepthMask(GL_FALSE);
        gl.DepthFunc(GL_LEQUAL);
        gl.Uniform3f(sky.camera, eye.x, eye.y, eye.z);
        gl.Uniform2f(sky.lens, lens_focus, lens_aperture);
        set_fog(sky.fog_color, sky.fog);
        const Vec3 r = rot * Vec3::right(), u = rot * Vec3::up(), f = rot * Vec3::forward();
        gl.Uniform3f(sky.right, r.x, r.y, r.z);
        gl.Uniform3f(sky.up, u.x, u.y, u.z);
        gl.Uniform3f(sky.forward, f.x, f.y, f.z);
        // Half the height of the view at distance 1: a field of view of 60 degrees gives 0.577,
        // and at 16:9 the half width is 1.026. The clamp keeps the tangent finite and positive.
        const float tan_y = std::tan(std::clamp(cam.field_of_view, 1.0f, 179.0f) * 0.5f * k_deg_to_rad);
        gl.Uniform2f(sky.tan_half, tan_y * aspect, tan_y);
        const Color z = to_linear(cam.clear_color);
        gl.Uniform3f(sky.zenith, z.r, z.g, z.b);
        // The horizon takes the fog's colour whenever a fog was gathered, so distant ground and
        // sky can meet. Otherwise it is the zenith colour made 2.5 times brighter.
        const Color h = fog ? to_linear(fog->color) : Color{z.r * 2.5f, z.g * 2.5f, z.b * 2.5f, 1};
        gl.Uniform3f(sky.horizon, h.r, h.g, h.b);
        gl.Uniform3f(sky.moon_dir, moon_dir.x, moon_dir.y, moon_dir.z);
        const Color m = to_linear(moon_color);
        gl.Uniform3f(sky.moon_color, m.r, m.g, m.b);
        gl.Uniform1f(sky.far_clip, cam.far_clip);
        gl.DrawArrays(GL_TRIANGLES, 0, 3);
        count_draw(3, 1);
        gl.DepthMask(GL_TRUE);
        gl.Enable(GL_CULL_FACE);
    }

    // Writes the particles of all systems into one buffer, additive ones first, then draws each
    // group with its own blending. It depends on the depth test being on from draw_camera and
    // leaves culling and depth writing enabled again.
    void draw_particles(const Mat4& vp, Vec3 eye, Quat rot) {
        particles.clear();
        size_t additive_count = 0;
        for (int pass = 0; pass < 2; ++pass) {
            for (const ParticleSystem* s : systems) {
                const auto& set = s->settings();
                // The first round keeps additive systems and the second keeps the others, so both
                // groups end up contiguous.
                if (set.additive != (pass == 0)) continue;
                for (const Particle& p : s->particles()) {
                    Color c;
                    float size = 0;
                    s->appearance(p, c, size);
                    // At about one step of an 8-bit channel the particle would not show, so it is
                    // not uploaded.
                    if (c.a <= 0.004f) continue;
                    const Vec3 st = p.velocity * set.stretch;
                    // The size is halved because the quad extends both ways from its centre.
                    particles.push_back({{p.position.x, p.position.y, p.position.z, size * 0.5f},
                                         {c.r, c.g, c.b, c.a},
                                         {st.x, st.y, st.z, 0}});
                }
            }
            // Marks the boundary: with 30 additive and 12 blended particles the ranges are 0 to 30
            // and 30 to 42.
            if (pass == 0) additive_count = particles.size();
        }
        if (particles.empty()) return;
        gl.BindVertexArray(particle_vao);
        stream(GL_ARRAY_BUFFER, particle_vbo, particle_capacity, particles);
        gl.UseProgram(particle.id);
        gl.UniformMatrix4fv(particle.view_proj, 1, GL_FALSE, vp.m);
        const Vec3 r = rot * Vec3::right(), u = rot * Vec3::up();
        gl.Uniform3f(particle.right, r.x, r.y, r.z);
        gl.Uniform3f(particle.up, u.x, u.y, u.z);
        gl.Uniform3f(particle.camera, eye.x, eye.y, eye.z);
        set_fog(particle.fog_color, particle.fog);
        gl.Disable(GL_CULL_FACE);
        // Particles are hidden by solid surfaces but must not hide each other, so they leave depth
        // unwritten. Both blend modes below also leave destination alpha as it is, since the depth
        // of field reads it.
        gl.DepthMask(GL_FALSE);
        gl.Enable(GL_BLEND);
        const size_t ranges_of[2][2] = {{0, additive_count}, {additive_count, particles.size()}};
        for (int pass = 0; pass < 2; ++pass) {
            const size_t begin = ranges_of[pass][0], end = ranges_of[pass][1];
            if (begin == end) continue;
            if (pass == 0)
                gl.BlendFuncSeparate(GL_ONE, GL_ONE, GL_ZERO, GL_ONE);
            else
                gl.BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
            gl.Uniform1f(particle.additive, pass == 0 ? 1.0f : 0.0f);
            const size_t base = begin * sizeof(ParticleInstance);
            gl.VertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, sizeof(ParticleInstance),
                                   reinterpret_cast<const void*>(base));
            gl.VertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, sizeof(ParticleInstance),
                                   reinterpret_cast<const void*>(base + offsetof(ParticleInstance, color)));
            gl.VertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(ParticleInstance),
                                   reinterpret_cast<const void*>(base + offsetof(ParticleInstance, stretch)));
            const auto n = static_cast<GLsizei>(end - begin);
            // Four strip vertices make two triangles. All three attributes advance per instance,
            // so the shader has just the vertex number to tell the corners apart. The count of 6
            // below records those two triangles.
            gl.DrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, n);
            count_draw(6, n);
        }
        gl.DepthMask(GL_TRUE);
        gl.Disable(GL_BLEND);
        gl.Enable(GL_CULL_FACE);
    }

    // One pass into small image `into`.
    void small_pass(size_t into) {
        gl.BindFramebuffer(GL_FRAMEBUFFER, small_fbo[into]);
        gl.Viewport(0, 0, small_width[into], small_height[into]);
        gl.DrawArrays(GL_TRIANGLES, 0, 3);
        count_draw(3, 1);
    }

    // Shrinks the frame to half and quarter size, blurs the quarter image into the wide one, then
    // combines the three into `target`. It runs once after the cameras, so the blur applies to the
    // finished picture and the UI drawn afterwards stays sharp.
    void draw_depth_of_field(GLint target) {
        const DofPrograms& d = dof_programs;
        constexpr float k_small_blur = 1;  // pixels the half-resolution image spans
        // The setting is given for a picture 720 pixels high and scaled to the real one, so the
        // look does not depend on resolution: a value of 8 is 16 pixels at a height of 1440.
        const float max_blur = std::max(dof->max_blur, 0.0f) * static_cast<float>(height) / 720.0f;
        gl.Disable(GL_DEPTH_TEST);
        gl.Disable(GL_BLEND);
        gl.Disable(GL_CULL_FACE);
        gl.BindVertexArray(empty_vao);
        gl.ActiveTexture(GL_TEXTURE0);

        gl.UseProgram(d.down);
        gl.Uniform1i(d.down_color, 0);
        gl.BindTexture(GL_TEXTURE_2D, fbo_color);
        small_pass(k_half);
        gl.BindTexture(GL_TEXTURE_2D, small_color[k_half]);
        small_pass(k_quarter);

        gl.UseProgram(d.wide);
        gl.Uniform1i(d.wide_color, 0);
        gl.Uniform2f(d.wide_texel, 1.0f / static_cast<float>(small_width[k_quarter]),
                     1.0f / static_cast<float>(small_height[k_quarter]));
        // The ring's radius in quarter-resolution texels, on top of the 2 pixels the quarter image spans.
        gl.Uniform1f(d.wide_radius, std::max((max_blur - 2) * 0.25f, 0.5f));
        gl.BindTexture(GL_TEXTURE_2D, small_color[k_quarter]);
        small_pass(k_wide);

        gl.BindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(target));
        // The small passes changed the viewport. It must cover the full picture again here, for
        // the compose pass and for the UI after it.
        gl.Viewport(0, 0, width, height);
        gl.UseProgram(d.compose);
        gl.BindTexture(GL_TEXTURE_2D, fbo_color);
        gl.ActiveTexture(GL_TEXTURE1);
        gl.BindTexture(GL_TEXTURE_2D, small_color[k_half]);
        gl.ActiveTexture(GL_TEXTURE2);
        gl.BindTexture(GL_TEXTURE_2D, small_color[k_wide]);
        // Back to unit 0, because texture set-up code such as color_target binds to whichever unit
        // is active.
        gl.ActiveTexture(GL_TEXTURE0);
        gl.Uniform1i(d.compose_color, 0);
        gl.Uniform1i(d.compose_small, 1);
        gl.Uniform1i(d.compose_wide, 2);
        gl.Uniform1f(d.compose_max_blur, max_blur);
        gl.Uniform1f(d.compose_small_blur, k_small_blur);
        gl.DrawArrays(GL_TRIANGLES, 0, 3);
        count_draw(3, 1);
    }

    // Makes sure the index buffer covers `quads`, writing two triangles per quad: 0 1 2 0 2 3,
    // then 4 5 6 4 6 7. The pattern does not depend on the content, so it is rebuilt just to grow.
    // ui_vao must be bound, as it supplies the element buffer being filled.
    void ensure_quad_indices(int quads) {
        if (quads <= ui_quad_indices) return;
        const int n = std::max(quads * 2, 256);
        std::vector<uint16_t> idx;
        idx.reserve(static_cast<size_t>(n) * 6);
        // A 16-bit index reaches vertex 65535, so the buffer stops at 16384 quads however many
        // were asked for. ui_quad_indices records the number really written.
        for (int q = 0; q < n && q * 4 + 3 <= 65535; ++q) {
            const auto b = static_cast<uint16_t>(q * 4);
            idx.insert(idx.end(), {b, static_cast<uint16_t>(b + 1), static_cast<uint16_t>(b + 2), b,
                                   static_cast<uint16_t>(b + 2), static_cast<uint16_t>(b + 3)});
        }
        gl.BufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(idx.size() * sizeof(uint16_t)),
                      idx.data(), GL_STATIC_DRAW);
        ui_quad_indices = static_cast<int>(idx.size() / 6);
    }

    // Builds the canvases into vertices and runs, then draws the runs in order so that later ones
    // lie on top. It is drawn in window pixels without depth, after the cameras and the blur.
    void draw_ui() {
        ui.build(canvases, {static_cast<float>(width), static_cast<float>(height)}, &font);
        if (ui.vertices().empty()) return;
        gl.BindVertexArray(ui_vao);
        stream(GL_ARRAY_BUFFER, ui_vbo, ui_vertex_capacity, ui.vertices());
        ensure_quad_indices(ui.quad_count());
        gl.ActiveTexture(GL_TEXTURE0);
        gl.BindTexture(GL_TEXTURE_2D, font_texture);
        // Both programs are prepared up front, so switching between shapes and text in the loop
        // needs just UseProgram.
        for (UiProgram* u : {&ui_shapes, &ui_glyphs}) {
            gl.UseProgram(u->id);
            gl.Uniform2f(u->screen, static_cast<float>(width), static_cast<float>(height));
            gl.Uniform1i(u->font, 0);
        }
        gl.Disable(GL_DEPTH_TEST);
        gl.Disable(GL_CULL_FACE);
        gl.Enable(GL_BLEND);
        gl.BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        for (const UiRun& run : ui.runs()) {
            // Stops at the first run that needs more quads than the index buffer holds, so no draw
            // reads past its end.
            if (run.first_quad + run.quads > ui_quad_indices) break;
            gl.UseProgram(run.glyphs ? ui_glyphs.id : ui_shapes.id);
            gl.DrawElements(
                GL_TRIANGLES, run.quads * 6, GL_UNSIGNED_SHORT,
                reinterpret_cast<const void*>(static_cast<size_t>(run.first_quad) * 6 * sizeof(uint16_t)));
            count_draw(run.quads * 6, 1);
        }
        gl.Disable(GL_BLEND);
    }

    // Draws one whole frame into the framebuffer that was bound on entry, which is bound again by
    // the time it returns. Expects a positive size, which render() checks.
    void frame() {
        stats = {};
        gather();
        GLint target = 0;
        // Read before ensure_fbo, which may bind its own framebuffers while setting up.
        gl.GetIntegerv(GL_FRAMEBUFFER_BINDING, &target);
        // ensure_fbo stands last so that the offscreen images are not created until a frame really
        // needs them. If it fails, the cameras draw straight to the target.
        const bool use_dof = dof && dof->max_blur > 0 && !cameras.empty() && ensure_fbo();
        lens_focus = use_dof ? std::max(dof->focus_distance, 0.01f) : 1;
        // An aperture of 0 tells the scene and sky programs that there is no blur to work out this
        // frame.
        lens_aperture = use_dof ? std::max(dof->aperture, 0.0f) : 0;
        gl.BindFramebuffer(GL_FRAMEBUFFER, use_dof ? fbo : static_cast<GLuint>(target));
        gl.Viewport(0, 0, width, height);
        if (cameras.empty()) {
            // With no camera to clear the picture, it is blacked out here so that canvases do not
            // pile up on the previous frame.
            gl.DepthMask(GL_TRUE);
            gl.ClearColor(0, 0, 0, 1);
            gl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        }
        for (size_t i = first_camera; i < cameras.size(); ++i)
            draw_camera(*cameras[i].camera, i == first_camera);
        if (use_dof) draw_depth_of_field(target);
        draw_ui();
        gl.BindVertexArray(0);
        // The error is fetched every frame, which also clears it, while gl_error is asked just
        // when there is something to report.
        if (const GLenum e = gl.GetError(); e != GL_NO_ERROR && gl_error.first()) {
            log::error("render: GL error 0x%04x in a frame", e);
        }
    }
};

GlRenderer::GlRenderer(Engine& engine) : impl_(std::make_unique<Impl>(engine)) {}

GlRenderer::~GlRenderer() {
    impl_->release();
}

// Sets up everything that needs the context, which must be current. A second call after success
// returns true at once. Missing GL functions, shader errors and GL errors are fatal, whereas a
// missing font is logged and leaves the rest working.
bool GlRenderer::init(GetProcAddress get_proc, bool gles, std::string& error) {
    Impl& m = *impl_;
    if (m.ready) return true;
    std::string missing;
    // The functions have to be loaded before any other member uses `gl`.
    if (!get_proc || !m.gl.load(get_proc, missing)) {
        error = get_proc ? "the GL driver has no " + missing : "no GetProcAddress";
        return false;
    }
    m.gles = gles;
    if (!m.make_programs(error)) return false;
    std::string font_error;
    if (!m.font.load(k_font_path, m.font_cache, font_error))
        log::error("render: %s; text will not show", font_error.c_str());
    m.make_meshes();
    m.make_font_texture();
    // When resize has not given a size yet, the current viewport supplies one.
    if (m.width <= 0 || m.height <= 0) {
        GLint vp[4] = {};
        m.gl.GetIntegerv(GL_VIEWPORT, vp);
        m.width = vp[2];
        m.height = vp[3];
    }
    if (const GLenum e = m.gl.GetError(); e != GL_NO_ERROR) {
        error = "GL error " + std::to_string(e) + " while setting up";
        // Raised for a moment because release() returns early without it, and the objects made so
        // far have to be freed.
        m.ready = true;
        m.release();
        return false;
    }
    m.ready = true;
    return true;
}

// Has to be called before init, which is where the folder is read; a later call changes nothing
// for the font already loaded.
void GlRenderer::set_font_cache(std::string folder) {
    impl_->font_cache = std::move(folder);
}

// Just stores the size. Offscreen images follow at the next frame that needs them, and a size of 0
// makes render() skip drawing.
void GlRenderer::resize(int width, int height) {
    impl_->width = std::max(width, 0);
    impl_->height = std::max(height, 0);
}

void GlRenderer::render() {
    // Besides covering a hidden window, this keeps the aspect ratio in draw_camera from dividing
    // by zero.
    if (!impl_->ready || impl_->width <= 0 || impl_->height <= 0) return;
    impl_->frame();
}

// Returns a copy. The numbers stay those of the last frame really drawn when render() has returned
// early.
FrameStats GlRenderer::last_frame() const {
    return impl_->stats;
}

// Reads the framebuffer bound at the time of the call; after render() that is the one render() was
// given. On an early false, the arguments are left untouched.
bool GlRenderer::read_pixels(std::vector<unsigned char>& rgba, int& width, int& height) const {
    const Impl& m = *impl_;
    if (!m.ready || m.width <= 0 || m.height <= 0) return false;
    width = m.width;
    height = m.height;
    const size_t row = static_cast<size_t>(width) * 4;
    rgba.resize(row * static_cast<size_t>(height));
    // Rows of 4-byte pixels are a multiple of 4 long, so GL adds no padding and the buffer size
    // worked out above is exact.
    m.gl.PixelStorei(GL_PACK_ALIGNMENT, 4);
    m.gl.ReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    // GL's rows run bottom to top.
    for (int y = 0; y < height / 2; ++y)
        std::swap_ranges(
            rgba.begin() + static_cast<std::ptrdiff_t>(row * static_cast<size_t>(y)),
            rgba.begin() + static_cast<std::ptrdiff_t>(row * static_cast<size_t>(y + 1)),
            rgba.begin() + static_cast<std::ptrdiff_t>(row * static_cast<size_t>(height - 1 - y)));
    // Alpha in the frame carries blending and blur data rather than opacity, so the returned image
    // is made fully opaque.
    for (size_t i = 3; i < rgba.size(); i += 4)
        rgba[i] = 255;
    // An error left over from earlier calls makes this false as well, since GL reports what it has
    // recorded so far.
    return m.gl.GetError() == GL_NO_ERROR;
}

}  // namespace engine::render
