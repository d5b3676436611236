#pragma once

#include "engine/Ref.h"

#include <array>
#include <map>
#include <string>
#include <vector>

namespace engine {

// A linked GL program with the standard attribute locations bound. Uniform values are kept
// here and sent when the renderer draws with the program, so a value set between two draws
// applies to the second draw only (the renderer starts a new batch when it changes).
class Program : public Ref {
public:
    Program() = default;
    // None without GL or when compiling or linking fails (`error` then holds the log).
    static Program* createWithSources(const std::string& vertexSource, const std::string& fragmentSource,
                                      std::string* error = nullptr);
    // The standard vertex program with a fragment program from a file: a full path, or a name
    // found through the search paths ("shader/ColorTransform.fsh").
    static Program* createWithFragmentFile(const std::string& path, std::string* error = nullptr);
    // The shared standard textured, coloured program; none without GL.
    static Program* standard();
    // Forgets the shared program (its context is going away).
    static void purgeStandard();

    ~Program() override;

    void setUniform(const std::string& name, float value);
    void setUniform(const std::string& name, int value);
    void setUniform(const std::string& name, const float* values, size_t count);
    void setUniformMat4(const std::string& name, const std::array<float, 16>& matrix);
    // −1 when the program has no such active uniform.
    int uniformLocation(const std::string& name);
    bool hasUniform(const std::string& name) { return uniformLocation(name) >= 0; }

    // Makes it current and sends the values changed since the last use.
    void use();
    unsigned glName() const { return name_; }
    // Changes whenever a uniform value changes.
    unsigned generation() const { return generation_; }

private:

    struct Uniform {
        enum class Kind { Float, Int, FloatArray, Mat4 } kind = Kind::Float;
        std::vector<float> floats;
        int integer = 0;
        bool dirty = true;
    };
    Uniform& slot(const std::string& name);

    unsigned name_ = 0;
    unsigned contextGeneration_ = 0;
    unsigned generation_ = 0;
    bool anyDirty_ = false;
    std::map<std::string, Uniform> uniforms_;
    std::map<std::string, int> locations_;
};

} // namespace engine
