/*
 * Percent-encodes text byte by byte and reads the scheme of an address. Encoding a single
 * component and cleaning a whole address share one routine and differ only in the characters they
 * keep.
 */
#include "platform/UrlText.h"

#include <cctype>

namespace url_text {
namespace {

bool isUnreserved(unsigned char c)
{
    return std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~';
}

void appendEscape(std::string& out, unsigned char c)
{
    // The high four bits come first: a space, 0x20, becomes "%20".
    static const char hex[] = "0123456789ABCDEF";
    out += '%';
    out += hex[c >> 4];
    out += hex[c & 15];
}

} // namespace

std::string percentEncode(std::string_view text, std::string_view keep)
{
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        auto c = static_cast<unsigned char>(ch);
        // Bytes from 0x80 up are escaped whatever the keep list holds, so "é" in UTF-8 becomes
        // "%C3%A9".
        if (isUnreserved(c) || (c < 0x80 && keep.find(ch) != std::string_view::npos))
            out += ch;
        else
            appendEscape(out, c);
    }
    return out;
}

std::string scheme(std::string_view address)
{
    size_t colon = address.find(':');
    if (colon == std::string_view::npos || colon == 0)
        return {};
    std::string result;
    for (size_t i = 0; i < colon; ++i) {
        auto c = static_cast<unsigned char>(address[i]);
        // The first character must be a letter: "12:30" has no scheme, nor has "a/b:c", because of
        // its slash.
        bool ok = std::isalpha(c) || (i > 0 && (std::isdigit(c) || c == '+' || c == '-' || c == '.'));
        if (!ok)
            return {};
        result += static_cast<char>(std::tolower(c));
    }
    return result;
}

// "a%20b c" becomes "a%20b%20c": escaping "%" as well would encode the first space twice.
std::string encodeUnsafeBytes(std::string_view address)
{
    // Everything that already has a meaning in an address stays, '%' included.
    return percentEncode(address, ":/?#[]@!$&'()*+,;=%");
}

} // namespace url_text
