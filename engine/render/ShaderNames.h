#pragma once

// The names every program shares with the standard vertex program. Content fragment programs
// (shader/*.fsh) are written against exactly these, so they must never change.
//
// Source style: ES 2 GLSL without a #version line, with `precision mediump float;` under
// `#ifdef GL_ES`; that compiles on both desktop GL 2.1 and GLES 2.
namespace engine::shader {

// Vertex attributes and their fixed locations.
inline constexpr const char* kAttributePosition = "a_position"; // vec4 (x, y, z, 1)
inline constexpr const char* kAttributeColor = "a_color";       // vec4, 0..1, not premultiplied
inline constexpr const char* kAttributeTexCoord = "a_texCoord"; // vec2
inline constexpr int kLocationPosition = 0;
inline constexpr int kLocationColor = 1;
inline constexpr int kLocationTexCoord = 2;

// Varyings written by the standard vertex program.
inline constexpr const char* kVaryingColor = "v_color";       // vec4
inline constexpr const char* kVaryingTexCoord = "v_texCoord"; // vec2

// Built-in uniforms.
inline constexpr const char* kUniformMvp = "u_mvp";                       // mat4: projection × model-view
inline constexpr const char* kUniformTexture = "u_texture";               // sampler2D on unit 0
inline constexpr const char* kUniformOverlayTexture = "u_overlayTexture"; // sampler2D on unit 1
inline constexpr const char* kUniformTime = "u_time";                     // float, set by the programs that use it

// The standard textured, coloured sprite program.
inline constexpr const char* kStandardVertexSource = R"(
attribute vec4 a_position;
attribute vec4 a_color;
attribute vec2 a_texCoord;
uniform mat4 u_mvp;
#ifdef GL_ES
varying lowp vec4 v_color;
varying mediump vec2 v_texCoord;
#else
varying vec4 v_color;
varying vec2 v_texCoord;
#endif
void main()
{
    gl_Position = u_mvp * a_position;
    v_color = a_color;
    v_texCoord = a_texCoord;
}
)";

inline constexpr const char* kStandardFragmentSource = R"(
#ifdef GL_ES
precision mediump float;
#endif
varying vec4 v_color;
varying vec2 v_texCoord;
uniform sampler2D u_texture;
void main()
{
    gl_FragColor = v_color * texture2D(u_texture, v_texCoord);
}
)";

} // namespace engine::shader
