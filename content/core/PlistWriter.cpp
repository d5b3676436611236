/*
 * Builds property-list XML by appending to one string, from the header in the constructor to the
 * closing tag in finish. The caller keeps the structure right: dictionaries must be balanced and a
 * key must come before its value, as nothing here checks it. The depth counter affects indentation
 * alone.
 */
#include "content/core/PlistWriter.h"

#include <charconv>
#include <cmath>

namespace content {

// Works in one pass over the input, so the ampersand of an inserted entity is not escaped a second
// time.
std::string xmlEscape(std::string_view text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

std::string formatReal(double v)
{
    // XML reals have no use for NaN or infinity here, so both are written as "0.0".
    if (std::isnan(v) || std::isinf(v))
        v = 0;
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, v);
    std::string s(buffer, result.ptr);
    // Marks whole numbers as reals: 24 becomes "24.0", while 0.5 and 1e+30 stay as they are.
    if (s.find_first_of(".e") == std::string::npos)
        s += ".0";
    return s;
}

PlistWriter::PlistWriter()
{
    out_ = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\">\n";
}

void PlistWriter::indent()
{
    out_.append(static_cast<size_t>(depth_) * 4, ' ');
}

void PlistWriter::beginDict()
{
    indent();
    out_ += "<dict>\n";
    ++depth_;
}

void PlistWriter::endDict()
{
    // Lowered before indenting, so the closing tag lines up with its opening one.
    --depth_;
    indent();
    out_ += "</dict>\n";
}

void PlistWriter::key(std::string_view k)
{
    indent();
    out_ += "<key>" + xmlEscape(k) + "</key>\n";
}

void PlistWriter::string(std::string_view v)
{
    indent();
    out_ += "<string>" + xmlEscape(v) + "</string>\n";
}

void PlistWriter::integer(long long v)
{
    indent();
    out_ += "<integer>" + std::to_string(v) + "</integer>\n";
}

void PlistWriter::real(double v)
{
    indent();
    out_ += "<real>" + formatReal(v) + "</real>\n";
}

void PlistWriter::boolean(bool v)
{
    indent();
    out_ += v ? "<true/>\n" : "<false/>\n";
}

// The reference points into the writer, so copy the text if it must outlive it.
const std::string& PlistWriter::finish()
{
    out_ += "</plist>\n";
    return out_;
}

} // namespace content
