/*
 * Checks how a Range header is resolved against a file size, without a server: the result is a
 * part with offset and length, a range that cannot be satisfied, or the whole file when the header
 * is not one usable range.
 */
#include <gtest/gtest.h>

#include "server/core/HttpRange.h"

namespace {

using server::RangeKind;

TEST(HttpRange, OneRangeIsResolvedAgainstTheSize) {
    struct Case {
        const char* header;
        size_t size;
        RangeKind kind;
        size_t offset, length;
    };
    // For 100 bytes, "90-1000" is cut at byte 99 and leaves 10 bytes, and "-1000" gives all 100
    // but still counts as partial. An empty file satisfies no range.
    const Case cases[] = {
        {"bytes=10-19", 100, RangeKind::Partial, 10, 10},
        {"bytes=0-0", 1, RangeKind::Partial, 0, 1},
        {"bytes=90-", 100, RangeKind::Partial, 90, 10},
        {"bytes=90-1000", 100, RangeKind::Partial, 90, 10},
        {"bytes=-10", 100, RangeKind::Partial, 90, 10},
        {"bytes=-1000", 100, RangeKind::Partial, 0, 100},
        {" bytes= 5 - 6 ", 100, RangeKind::Partial, 5, 2},
        {"bytes=100-", 100, RangeKind::Unsatisfiable, 0, 0},
        {"bytes=0-", 0, RangeKind::Unsatisfiable, 0, 0},
        {"bytes=-0", 100, RangeKind::Unsatisfiable, 0, 0},
        {"bytes=-5", 0, RangeKind::Unsatisfiable, 0, 0},
        {"", 100, RangeKind::Whole, 0, 0},
        {"bytes=0-1,3-4", 100, RangeKind::Whole, 0, 0},
        {"bytes=5-4", 100, RangeKind::Whole, 0, 0},
        {"bytes=-", 100, RangeKind::Whole, 0, 0},
        {"bytes=a-b", 100, RangeKind::Whole, 0, 0},
        {"bytes=1-2x", 100, RangeKind::Whole, 0, 0},
        {"bytes=99999999999999999999999-", 100, RangeKind::Whole, 0, 0},
        {"items=0-1", 100, RangeKind::Whole, 0, 0},
    };
    for (const auto& c : cases) {
        const auto answer = server::resolveRange(c.header, c.size);
        EXPECT_EQ(answer.kind, c.kind) << c.header;
        // Offset and length are compared for a partial answer only; the zeros in the other cases
        // are fillers.
        if (c.kind == RangeKind::Partial) {
            EXPECT_EQ(answer.range.offset, c.offset) << c.header;
            EXPECT_EQ(answer.range.length, c.length) << c.header;
        }
    }
}

} // namespace
