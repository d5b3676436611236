#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace server {

struct ByteRange {
    size_t offset = 0;
    size_t length = 0;
};

enum class RangeKind {
    Whole,         // no usable Range: answer 200 with everything (also for multi-range and bad syntax)
    Partial,       // one satisfiable range: 206
    Unsatisfiable, // one range wholly past the end: 416
};

struct RangeAnswer {
    RangeKind kind = RangeKind::Whole;
    ByteRange range;
};

// Reads a Range header against a body of `size` bytes. Only one range is served: several in one
// request would let a few bytes of request ask for the file many times over.
RangeAnswer resolveRange(std::string_view header, size_t size);

} // namespace server
