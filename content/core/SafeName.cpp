/*
 * Decides whether a name may be used as a path below a folder, by looking at the text alone and
 * never at the disk. The set-file test builds on the relative-name test, and the two require
 * functions turn a refusal into an exception.
 */
#include "content/core/SafeName.h"

#include "content/core/ContentError.h"

#include <string>

namespace content {

bool isSafeRelativeName(std::string_view name)
{
    if (name.empty() || name.front() == '/')
        return false;
    // Read as unsigned so that UTF-8 bytes of 0x80 and above are not taken for control bytes.
    for (unsigned char c : name) {
        if (c < 0x20 || c == 0x7f || c == '\\' || c == ':')
            return false;
    }
    size_t start = 0;
    // The equals sign matters: for "a/" the last round starts at 2, the size, finds an empty
    // segment and refuses the name.
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string_view::npos)
            end = name.size();
        std::string_view segment = name.substr(start, end - start);
        if (segment.empty() || segment == "." || segment == "..")
            return false;
        start = end + 1;
    }
    return true;
}

bool isSafeSetFileName(std::string_view name)
{
    return isSafeRelativeName(name) && name.find('/') == std::string_view::npos;
}

void requireSafeRelativeName(std::string_view name, std::string_view what)
{
    if (!isSafeRelativeName(name))
        throw ContentError("refusing " + std::string(what) + " name \"" + std::string(name) + "\": it would leave its folder");
}

void requireSafeSetFileName(std::string_view name, std::string_view what)
{
    if (!isSafeSetFileName(name))
        throw ContentError("refusing " + std::string(what) + " name \"" + std::string(name) + "\": set files must be plain names inside the set folder");
}

} // namespace content
