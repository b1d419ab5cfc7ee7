// The OpenGL ES 3.0 functions the renderer uses, loaded through the window's GetProcAddress (the same
// entry points exist in desktop GL 3.3 core). Private to engine/render: game code never sees GL.
#pragma once

#include <GLES3/gl3.h>

#include <string>

// clang-format off
#define MORVANE_GL_FUNCTIONS(X)                                                                          \
    X(ActiveTexture) X(AttachShader) X(BindBuffer) X(BindFramebuffer) X(BindTexture) X(BindVertexArray)  \
    X(BlendFuncSeparate) X(BufferData) X(BufferSubData) X(CheckFramebufferStatus) X(Clear)               \
    X(ClearColor) X(ColorMask) X(CompileShader) X(CreateProgram) X(CreateShader) X(CullFace)             \
    X(DeleteBuffers) X(DeleteFramebuffers) X(DeleteProgram) X(DeleteShader) X(DeleteTextures)            \
    X(DeleteVertexArrays) X(DepthFunc) X(DepthMask) X(Disable) X(DrawArrays) X(DrawArraysInstanced)      \
    X(DrawElements) X(DrawElementsInstanced) X(Enable) X(EnableVertexAttribArray)                        \
    X(FramebufferTexture2D) X(FrontFace) X(GenBuffers) X(GenFramebuffers) X(GenTextures)                 \
    X(GenerateMipmap) X(GenVertexArrays) X(GetError) X(GetIntegerv) X(GetProgramInfoLog) X(GetProgramiv) \
    X(GetShaderInfoLog) X(GetShaderiv) X(GetUniformLocation) X(LinkProgram) X(PixelStorei)               \
    X(ReadPixels) X(ShaderSource) X(TexImage2D) X(TexParameteri) X(Uniform1f) X(Uniform1fv) X(Uniform1i) \
    X(Uniform2f) X(Uniform3f) X(Uniform3fv) X(Uniform4f) X(Uniform4fv) X(UniformMatrix4fv) X(UseProgram) \
    X(VertexAttribDivisor) X(VertexAttribPointer) X(Viewport)
// clang-format on

namespace engine::render {

struct Gl {
#define MORVANE_GL_DECLARE(name) decltype(&::gl##name) name = nullptr;
    MORVANE_GL_FUNCTIONS(MORVANE_GL_DECLARE)
#undef MORVANE_GL_DECLARE

    // Loads every function; false with `missing` naming the first one the driver does not have.
    bool load(void* (*get_proc)(const char*), std::string& missing) {
#define MORVANE_GL_LOAD(name)                                      \
    name = reinterpret_cast<decltype(name)>(get_proc("gl" #name)); \
    if (!name) {                                                   \
        missing = "gl" #name;                                      \
        return false;                                              \
    }
        MORVANE_GL_FUNCTIONS(MORVANE_GL_LOAD)
#undef MORVANE_GL_LOAD
        return true;
    }
};

}  // namespace engine::render
