#pragma once

// Private to the renderer: include only from .cpp files, never from public headers.
// Entry points are loaded at run time through SDL, so the same code runs on a desktop GL 2.1
// context and on GLES 2 without linking either library's symbols directly.

#include <string>

#define GL_GLEXT_PROTOTYPES 1
#include <SDL_opengl.h>

#define GDT_GL_FUNCTIONS(X) \
    X(ActiveTexture) X(AttachShader) X(BindAttribLocation) X(BindBuffer) X(BindFramebuffer) \
    X(BindRenderbuffer) X(BindTexture) X(BlendFunc) X(BufferData) X(BufferSubData) \
    X(CheckFramebufferStatus) X(Clear) X(ClearColor) X(ClearStencil) X(ColorMask) \
    X(CompileShader) X(CreateProgram) X(CreateShader) X(DeleteBuffers) X(DeleteFramebuffers) \
    X(DeleteProgram) X(DeleteRenderbuffers) X(DeleteShader) X(DeleteTextures) X(Disable) \
    X(DisableVertexAttribArray) X(DrawArrays) X(DrawElements) X(Enable) \
    X(EnableVertexAttribArray) X(Finish) X(FramebufferRenderbuffer) X(FramebufferTexture2D) \
    X(GenBuffers) X(GenFramebuffers) X(GenRenderbuffers) X(GenTextures) X(GetError) \
    X(GetIntegerv) X(GetProgramInfoLog) X(GetProgramiv) X(GetShaderInfoLog) X(GetShaderiv) \
    X(GetString) X(GetUniformLocation) X(LinkProgram) X(PixelStorei) X(ReadPixels) \
    X(RenderbufferStorage) X(Scissor) X(ShaderSource) X(StencilFunc) X(StencilMask) \
    X(StencilOp) X(TexImage2D) X(TexParameteri) X(TexSubImage2D) X(Uniform1f) X(Uniform1fv) \
    X(Uniform1i) X(Uniform2f) X(Uniform4f) X(UniformMatrix4fv) X(UseProgram) \
    X(VertexAttribPointer) X(Viewport)

namespace engine::gl {

#define GDT_GL_DECLARE(name) extern decltype(&::gl##name) name;
GDT_GL_FUNCTIONS(GDT_GL_DECLARE)
#undef GDT_GL_DECLARE

// Fills every entry point from the current context; false names the first one missing.
bool load(std::string* missing);
// True once a context exists and the entry points are loaded; false in runs without GL.
bool available();
void setAvailable(bool value);
// Changes with every new context: objects made under an older one must not be deleted through
// the current one.
unsigned contextGeneration();

} // namespace engine::gl
