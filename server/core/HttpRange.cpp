/*
 * Turns a Range header and a body size into an offset and length. Other units, several ranges and
 * malformed specs give the default RangeAnswer; a well-formed range that selects no bytes is
 * Unsatisfiable.
 */
#include "server/core/HttpRange.h"

#include <charconv>

namespace server {
namespace {

std::string_view trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

std::optional<size_t> number(std::string_view text) {
    if (text.empty()) return std::nullopt;
    size_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Digits must fill the whole text, so "12x" is refused, as is a number too large for size_t.
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

} // namespace

RangeAnswer resolveRange(std::string_view header, size_t size) {
    header = trim(header);
    constexpr std::string_view kUnit = "bytes=";
    if (header.substr(0, kUnit.size()) != kUnit) return {};
    const std::string_view spec = trim(header.substr(kUnit.size()));
    if (spec.find(',') != std::string_view::npos) return {};
    const auto dash = spec.find('-');
    if (dash == std::string_view::npos) return {};
    const auto first = number(trim(spec.substr(0, dash)));
    const std::string_view lastText = trim(spec.substr(dash + 1));
    const auto last = number(lastText);
    if (!first) {
        // "-N": the last N bytes.
        if (!last) return {};
        if (*last == 0) return {RangeKind::Unsatisfiable, {}};
        // A suffix longer than the body means all of it: for size 10, "-3" gives offset 7, length
        // 3, and "-20" gives offset 0, length 10.
        const size_t length = *last < size ? *last : size;
        if (length == 0) return {RangeKind::Unsatisfiable, {}};
        return {RangeKind::Partial, {size - length, length}};
    }
    if (!lastText.empty() && (!last || *last < *first)) return {};
    // This also catches size 0, so size - 1 below can't wrap around.
    if (*first >= size) return {RangeKind::Unsatisfiable, {}};
    // The end is inclusive and cut to the last byte: "4-20" of 10 bytes ends at 9, giving length
    // 6.
    const size_t end = last && *last < size - 1 ? *last : size - 1;
    return {RangeKind::Partial, {*first, end - *first + 1}};
}

} // namespace server
