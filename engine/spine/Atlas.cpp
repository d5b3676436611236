/*
 * Parses a text atlas into pages and regions, line by line. A line without a colon opens a page or
 * a region, a line with one sets a property on whichever is open, and a blank line closes both.
 * Parsing stops at the first bad line with a numbered message, so a partly filled atlas is never
 * returned. Lookup afterwards is a linear search by name.
 */
#include "engine/spine/Atlas.h"

#include <charconv>

namespace engine::spine {

namespace {

std::string_view trim(std::string_view s)
{
    const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!s.empty() && space(s.front())) s.remove_prefix(1);
    while (!s.empty() && space(s.back())) s.remove_suffix(1);
    return s;
}

std::vector<std::string_view> splitValues(std::string_view s)
{
    std::vector<std::string_view> values;
    size_t start = 0;
    // Using <= keeps an empty value after a trailing comma and yields one value even for empty
    // input, so callers may read values[0] without checking.
    while (start <= s.size()) {
        size_t comma = s.find(',', start);
        if (comma == std::string_view::npos) comma = s.size();
        values.push_back(trim(s.substr(start, comma - start)));
        start = comma + 1;
    }
    return values;
}

bool toInt(std::string_view s, int& out)
{
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    // The whole text must be consumed, so "12px" is rejected although its leading digits parse.
    return ec == std::errc() && end == s.data() + s.size();
}

// Reads `count` integers; false leaves the targets as they were.
bool readInts(const std::vector<std::string_view>& values, std::initializer_list<int*> targets)
{
    // Surplus values are ignored; only too few is an error.
    if (values.size() < targets.size()) return false;
    std::vector<int> read;
    for (size_t i = 0; i < targets.size(); ++i) {
        int v = 0;
        if (!toInt(values[i], v)) return false;
        read.push_back(v);
    }
    size_t i = 0;
    for (int* target : targets) *target = read[i++];
    return true;
}

} // namespace

std::optional<Atlas> Atlas::parse(std::string_view text, std::string* error)
{
    Atlas atlas;
    // Both point into the atlas vectors, which may reallocate on push_back. They stay valid
    // because a page is added only when none is open, and region is closed before another is added
    // and then set again.
    AtlasPage* page = nullptr;
    AtlasRegion* region = nullptr;
    bool originGiven = false;
    int lineNumber = 0;
    auto fail = [&](const std::string& why) -> std::optional<Atlas> {
        if (error) *error = "line " + std::to_string(lineNumber) + ": " + why;
        return std::nullopt;
    };
    // The original size defaults to the packed size only on closing, because the size line may
    // come at any point among the region's properties.
    auto finishRegion = [&] {
        if (region && !originGiven) {
            region->originalWidth = region->width;
            region->originalHeight = region->height;
        }
        region = nullptr;
        originGiven = false;
    };

    size_t position = 0;
    // Using <= handles a last line without a newline; text that ends in one just produces a final
    // blank line.
    while (position <= text.size()) {
        size_t end = text.find('\n', position);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = trim(text.substr(position, end - position));
        position = end + 1;
        ++lineNumber;

        if (line.empty()) {
            finishRegion();
            page = nullptr;
            continue;
        }
        const size_t colon = line.find(':');
        if (colon == std::string_view::npos) {
            finishRegion();
            // The first name after a blank line or at the start is a page; further names are
            // regions of that page until the next blank line.
            if (!page) {
                atlas.pages.push_back({std::string(line)});
                page = &atlas.pages.back();
            } else {
                atlas.regions.push_back({std::string(line), static_cast<int>(atlas.pages.size() - 1)});
                region = &atlas.regions.back();
            }
            continue;
        }
        const std::string_view key = trim(line.substr(0, colon));
        const std::vector<std::string_view> values = splitValues(trim(line.substr(colon + 1)));
        if (region) {
            // Stays true for keys not listed here, so unknown region properties are skipped rather
            // than rejected.
            bool ok = true;
            if (key == "xy") ok = readInts(values, {&region->x, &region->y});
            else if (key == "size") ok = readInts(values, {&region->width, &region->height});
            else if (key == "bounds") ok = readInts(values, {&region->x, &region->y, &region->width, &region->height});
            else if (key == "orig") ok = originGiven = readInts(values, {&region->originalWidth, &region->originalHeight});
            else if (key == "offset") ok = readInts(values, {&region->offsetX, &region->offsetY});
            else if (key == "offsets")
                ok = originGiven = readInts(values, {&region->offsetX, &region->offsetY, &region->originalWidth, &region->originalHeight});
            else if (key == "index") ok = readInts(values, {&region->index});
            else if (key == "rotate") {
                int degrees = 0;
                if (values[0] == "true") region->rotated = true;
                else if (values[0] == "false") region->rotated = false;
                else if (toInt(values[0], degrees)) region->rotated = degrees == 90;
                else ok = false;
            }
            if (!ok) return fail("bad value for " + std::string(key));
            // Checked after each property, so the error carries the number of the offending line.
            if (region->width < 0 || region->height < 0) return fail("negative region size");
        } else if (page) {
            if (key == "size") {
                if (!readInts(values, {&page->width, &page->height})) return fail("bad page size");
            } else if (key == "filter") {
                // Only the first filter value decides; a second one is ignored.
                page->nearest = values[0] == "Nearest";
            } else if (key == "pma") {
                page->premultipliedAlpha = values[0] == "true";
            }
        } else {
            return fail("property outside a page");
        }
    }
    // Text may end without a blank line, and the last region would then miss its default original
    // size.
    finishRegion();
    if (atlas.pages.empty()) {
        if (error) *error = "no pages";
        return std::nullopt;
    }
    return atlas;
}

const AtlasRegion* Atlas::find(std::string_view name) const
{
    // With duplicate names the first in file order wins. The pointer refers into regions and is
    // valid only while that vector is left unchanged.
    for (const AtlasRegion& region : regions)
        if (region.name == name) return &region;
    return nullptr;
}

} // namespace engine::spine
