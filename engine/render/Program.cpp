/*
 * Builds GL programs and holds their uniform values until a draw needs them. A setter compares the
 * new value with the stored one and, if they differ, takes a slot, which first makes the active
 * renderer draw what is queued with this program. use() then makes the program current and uploads
 * the values marked dirty. The shared standard program and the destructor both check the GL
 * context generation, since a program name means nothing in a later context.
 */
#include "engine/render/Program.h"

#include "engine/FileUtils.h"
#include "engine/render/GL.h"
#include "engine/render/ShaderNames.h"

#include <cstring>

namespace engine {

// Defined next to the renderer and declared by hand here, so both signatures must change together.
void flushBeforeProgramChange(const Program* program);

namespace {

unsigned compile(GLenum type, const std::string& source, std::string* error)
{
    GLuint shader = gl::CreateShader(type);
    const char* text = source.c_str();
    gl::ShaderSource(shader, 1, &text, nullptr);
    gl::CompileShader(shader);
    GLint ok = 0;
    gl::GetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        if (error) {
            char log[2048] = {};
            gl::GetShaderInfoLog(shader, sizeof log - 1, nullptr, log);
            *error = std::string(type == GL_VERTEX_SHADER ? "vertex: " : "fragment: ") + log;
        }
        gl::DeleteShader(shader);
        return 0;
    }
    return shader;
}

RefPtr<Program> g_standard;

} // namespace

Program* Program::createWithSources(const std::string& vertexSource, const std::string& fragmentSource,
                                    std::string* error)
{
    if (!gl::available()) {
        if (error) *error = "no GL context";
        return nullptr;
    }
    GLuint vs = compile(GL_VERTEX_SHADER, vertexSource, error);
    if (!vs) return nullptr;
    GLuint fs = compile(GL_FRAGMENT_SHADER, fragmentSource, error);
    if (!fs) {
        gl::DeleteShader(vs);
        return nullptr;
    }
    GLuint program = gl::CreateProgram();
    gl::AttachShader(program, vs);
    gl::AttachShader(program, fs);
    // Bindings take effect only at link time, so they must come before LinkProgram. The renderer
    // points its vertex data at these same locations for whichever program it draws with.
    gl::BindAttribLocation(program, shader::kLocationPosition, shader::kAttributePosition);
    gl::BindAttribLocation(program, shader::kLocationColor, shader::kAttributeColor);
    gl::BindAttribLocation(program, shader::kLocationTexCoord, shader::kAttributeTexCoord);
    gl::LinkProgram(program);
    // GL only marks an attached shader for deletion and frees it with the program, so this can be
    // done before the link result is known.
    gl::DeleteShader(vs);
    gl::DeleteShader(fs);
    GLint ok = 0;
    gl::GetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        if (error) {
            char log[2048] = {};
            gl::GetProgramInfoLog(program, sizeof log - 1, nullptr, log);
            *error = std::string("link: ") + log;
        }
        gl::DeleteProgram(program);
        return nullptr;
    }
    Program* result = makeAutoreleased<Program>();
    result->name_ = program;
    result->contextGeneration_ = gl::contextGeneration();
    // Samplers default to their fixed units, so programs need not set them.
    if (result->hasUniform(shader::kUniformTexture)) result->setUniform(shader::kUniformTexture, 0);
    // Unit 1 is where Renderer::flush() binds the overlay. The value is only stored here and goes
    // to GL on the first use().
    if (result->hasUniform(shader::kUniformOverlayTexture)) result->setUniform(shader::kUniformOverlayTexture, 1);
    return result;
}

Program* Program::createWithFragmentFile(const std::string& path, std::string* error)
{
    std::string full = FileUtils::shared().fullPathForFilename(path);
    bool ok = false;
    // A name not found gives an empty path and leaves `ok` false, so it ends in the same error as
    // an unreadable file.
    std::string text = full.empty() ? std::string() : FileUtils::readFileAt(full, &ok);
    if (!ok) {
        if (error) *error = "cannot read " + path;
        return nullptr;
    }
    return createWithSources(shader::kStandardVertexSource, text, error);
}

Program* Program::standard()
{
    if (!gl::available()) return nullptr;
    if (!g_standard || g_standard->contextGeneration_ != gl::contextGeneration())
        g_standard = createWithSources(shader::kStandardVertexSource, shader::kStandardFragmentSource);
    return g_standard.get();
}

void Program::purgeStandard() { g_standard = nullptr; }

Program::~Program()
{
    // After a context change the same number may name another program, so only a program of the
    // present context is deleted.
    if (name_ && gl::available() && contextGeneration_ == gl::contextGeneration()) gl::DeleteProgram(name_);
}

Program::Uniform& Program::slot(const std::string& name)
{
    // This must run before the map is touched. The flush calls use(), which would send the new
    // value to quads queued under the old one. A fresh slot is also dirty with no floats yet, so
    // use() could read floats[0] of an empty vector.
    flushBeforeProgramChange(this);
    Uniform& u = uniforms_[name];
    u.dirty = true;
    anyDirty_ = true;
    ++generation_;
    return u;
}

void Program::setUniform(const std::string& name, float value)
{
    auto it = uniforms_.find(name);
    // Setting an equal value returns before slot(), so it neither flushes nor splits a batch. The
    // kind counts too: float 1 over int 1 is a change.
    if (it != uniforms_.end() && it->second.kind == Uniform::Kind::Float && it->second.floats.size() == 1
        && it->second.floats[0] == value)
        return;
    Uniform& u = slot(name);
    u.kind = Uniform::Kind::Float;
    u.floats.assign(1, value);
}

void Program::setUniform(const std::string& name, int value)
{
    auto it = uniforms_.find(name);
    if (it != uniforms_.end() && it->second.kind == Uniform::Kind::Int && it->second.integer == value) return;
    Uniform& u = slot(name);
    u.kind = Uniform::Kind::Int;
    u.integer = value;
}

void Program::setUniform(const std::string& name, const float* values, size_t count)
{
    auto it = uniforms_.find(name);
    if (it != uniforms_.end() && it->second.kind == Uniform::Kind::FloatArray && it->second.floats.size() == count
        && std::memcmp(it->second.floats.data(), values, count * sizeof(float)) == 0)
        return;
    Uniform& u = slot(name);
    u.kind = Uniform::Kind::FloatArray;
    u.floats.assign(values, values + count);
}

void Program::setUniformMat4(const std::string& name, const std::array<float, 16>& matrix)
{
    auto it = uniforms_.find(name);
    if (it != uniforms_.end() && it->second.kind == Uniform::Kind::Mat4
        && std::memcmp(it->second.floats.data(), matrix.data(), sizeof matrix) == 0)
        return;
    Uniform& u = slot(name);
    u.kind = Uniform::Kind::Mat4;
    u.floats.assign(matrix.begin(), matrix.end());
}

int Program::uniformLocation(const std::string& name)
{
    auto it = locations_.find(name);
    if (it != locations_.end()) return it->second;
    int location = gl::available() && name_ ? gl::GetUniformLocation(name_, name.c_str()) : -1;
    if (location < 0) {
        // GL names array uniforms with or without "[0]".
        if (gl::available() && name_) location = gl::GetUniformLocation(name_, (name + "[0]").c_str());
    }
    // A miss is kept as -1 as well, so later lookups of that name skip GL.
    locations_[name] = location;
    return location;
}

void Program::use()
{
    // Uniform calls act on the current program, so this comes first. GL keeps the values in the
    // program object, so unchanged ones need no resend.
    gl::UseProgram(name_);
    if (!anyDirty_) return;
    anyDirty_ = false;
    for (auto& [name, u] : uniforms_) {
        if (!u.dirty) continue;
        u.dirty = false;
        int location = uniformLocation(name);
        if (location < 0) continue;
        switch (u.kind) {
        case Uniform::Kind::Float: gl::Uniform1f(location, u.floats[0]); break;
        case Uniform::Kind::Int: gl::Uniform1i(location, u.integer); break;
        case Uniform::Kind::FloatArray:
            gl::Uniform1fv(location, static_cast<GLsizei>(u.floats.size()), u.floats.data());
            break;
        case Uniform::Kind::Mat4: gl::UniformMatrix4fv(location, 1, GL_FALSE, u.floats.data()); break;
        }
    }
}

} // namespace engine
