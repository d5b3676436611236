#pragma once

#include <string>
#include <string_view>

namespace content {

// Writes the XML property-list dialect the engine's property-list reader understands.
class PlistWriter {
public:
    PlistWriter();

    void beginDict();
    void endDict();
    void key(std::string_view k);
    void string(std::string_view v);
    void integer(long long v);
    void real(double v);
    void boolean(bool v);

    // Closes the root element; call once, then read text().
    const std::string& finish();
    const std::string& text() const { return out_; }

private:
    void indent();

    std::string out_;
    int depth_ = 0;
};

std::string xmlEscape(std::string_view text);
// Shortest text that reads back as the same double, so files do not depend on locale or noise.
std::string formatReal(double v);

} // namespace content
