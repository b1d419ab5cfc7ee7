// The renderer's GLSL programs, written once for GLSL ES 3.00 and desktop GLSL 3.30 (a version line is put
// in front of each). Private to engine/render.
#pragma once

namespace engine::render::shaders {

// Lit, fogged, instanced primitives.
extern const char* const scene_vs;
extern const char* const scene_fs;
// The night sky behind everything: gradient, moon, stars, fog at the horizon.
extern const char* const sky_vs;
extern const char* const sky_fs;
// Camera-facing particle quads and streaks.
extern const char* const particle_vs;
extern const char* const particle_fs;
// The depth-of-field pass over the finished frame.
extern const char* const fullscreen_vs;
extern const char* const dof_down_fs;
extern const char* const dof_wide_fs;
extern const char* const dof_compose_fs;
// Canvas quads: shapes with fills, and text from the distance-field atlas.
extern const char* const ui_vs;
extern const char* const ui_shape_fs;
extern const char* const ui_glyph_fs;

}  // namespace engine::render::shaders
