/*
 * Reads the line-based manifest into picture entries and stops at the first bad line with a
 * ContentError. State carries from line to line: the last "@atlas" name applies to the frame lines
 * below it, and the set of names seen so far catches repeats. Line order therefore matters, and
 * the entries keep the order of the text.
 */
#include "content/core/Manifest.h"

#include "content/core/ContentError.h"
#include "content/core/SafeName.h"

#include <algorithm>
#include <cstdio>
#include <set>
#include <sstream>

namespace content {

namespace {

Placement placementOf(const std::string& word, const std::string& where)
{
    if (word == "frame")
        return Placement::Frame;
    if (word == "file")
        return Placement::AppFile;
    if (word == "gdt")
        return Placement::SetFile;
    if (word == "frame+gdt")
        return Placement::FrameAndSetFile;
    throw ContentError(where + ": unknown placement \"" + word + "\"");
}

} // namespace

Manifest parseManifest(const std::string& text, const std::string& sourceName)
{
    Manifest manifest;
    std::istringstream in(text);
    std::string line;
    std::string atlas;
    std::set<std::string> names;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        std::string where = sourceName + ":" + std::to_string(number);
        // getline leaves the carriage return of a Windows line ending, which would make a blank
        // line look filled and would end up in captions.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream words(line);
        std::string first;
        words >> first;
        if (first == "@atlas") {
            words >> atlas;
            requireSafeSetFileName(atlas + ".plist", "atlas");
            if (std::find(manifest.atlases.begin(), manifest.atlases.end(), atlas) == manifest.atlases.end())
                manifest.atlases.push_back(atlas);
            continue;
        }
        PictureEntry e;
        e.placement = placementOf(first, where);
        std::string size;
        if (!(words >> e.name >> size >> e.style))
            throw ContentError(where + ": expected \"placement name WxH style [caption]\"");
        requireSafeSetFileName(e.name, "picture");
        // "64x32" gives width 64 and height 32; a side below 1 or above 2048 is refused.
        if (std::sscanf(size.c_str(), "%dx%d", &e.width, &e.height) != 2 || e.width < 1 || e.height < 1 || e.width > 2048 ||
            e.height > 2048)
            throw ContentError(where + ": bad size \"" + size + "\"");
        // The caption is the rest of the line with its inner spaces; std::ws drops the gap before
        // it, and with nothing left the caption stays empty.
        std::getline(words >> std::ws, e.caption);
        if (e.placement == Placement::Frame || e.placement == Placement::FrameAndSetFile) {
            if (atlas.empty())
                throw ContentError(where + ": a frame before any @atlas line");
            e.atlas = atlas;
        }
        // Names are unique over the whole manifest, even across atlases and placements.
        if (!names.insert(e.name).second)
            throw ContentError(where + ": \"" + e.name + "\" is listed twice");
        manifest.pictures.push_back(std::move(e));
    }
    return manifest;
}

} // namespace content
