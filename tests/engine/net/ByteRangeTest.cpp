/*
 * Checks two parsers for HTTP byte ranges through tables of header texts. The first resolves a
 * request's Range against a known length and sorts it into a part to send, a range that cannot be
 * met, or a header to ignore in favour of the whole file. The second reads a response's
 * Content-Range, where parts may be absent and a malformed text gives no value at all. In both,
 * the first and last byte are inclusive.
 */
#include "engine/net/ByteRange.h"

#include <gtest/gtest.h>

namespace {

using engine::ByteRange;
using Kind = ByteRange::Kind;

struct Case {
    const char* header;
    uint64_t size;
    Kind kind;
    uint64_t first;
    uint64_t last;
};

TEST(ByteRange, ResolvesHeadersAgainstTheLength) {
    // A suffix counts from the end: -30 of 100 starts at 100 - 30 = 70, and -300 is cut to start
    // at 0. A well-formed range with no byte inside the file is Unsatisfiable; bad syntax, another
    // unit or several ranges give Whole.
    const Case cases[] = {
        {"bytes=0-", 100, Kind::Partial, 0, 99},
        {"bytes=3145728-", 10485760, Kind::Partial, 3145728, 10485759},
        {"bytes=10-19", 100, Kind::Partial, 10, 19},
        {"bytes=10-500", 100, Kind::Partial, 10, 99},  // the end is clipped
        {"bytes=99-99", 100, Kind::Partial, 99, 99},
        {"bytes=-30", 100, Kind::Partial, 70, 99},
        {"bytes=-300", 100, Kind::Partial, 0, 99},
        {"Bytes=5-", 100, Kind::Partial, 5, 99},
        {"bytes=100-", 100, Kind::Unsatisfiable, 0, 0},
        {"bytes=0-", 0, Kind::Unsatisfiable, 0, 0},
        {"bytes=-0", 100, Kind::Unsatisfiable, 0, 0},
        {"bytes=20-10", 100, Kind::Whole, 0, 0},  // invalid: ignored
        {"bytes=1-2,5-6", 100, Kind::Whole, 0, 0},
        {"bytes=x-", 100, Kind::Whole, 0, 0},
        {"bytes=+5-", 100, Kind::Whole, 0, 0},
        {"items=0-5", 100, Kind::Whole, 0, 0},
        {"", 100, Kind::Whole, 0, 0},
    };
    for (const Case& c : cases) {
        ByteRange r = ByteRange::Parse(c.header, c.size);
        EXPECT_EQ(r.kind, c.kind) << c.header;
        // The bounds are compared only here; the zeros in the other rows are fillers.
        if (c.kind == Kind::Partial) {
            EXPECT_EQ(r.first, c.first) << c.header;
            EXPECT_EQ(r.last, c.last) << c.header;
            // Both ends count, so 10-19 is 10 bytes, not 9.
            EXPECT_EQ(r.length(), c.last - c.first + 1) << c.header;
        }
    }
}

TEST(ContentRangeTest, ReadsBothFormsAndRefusesTheRest) {
    using engine::ContentRange;
    constexpr int64_t none = -1;
    struct Case {
        const char* header;
        bool valid;
        int64_t first, last, complete;  // -1 = absent
    };
    // Either side of the slash may be a star, but not both, since that would say nothing. The
    // refused 10-20/20 is one past the end: the last byte of 20 is number 19.
    const Case cases[] = {
        {"bytes 4000-9999/10000", true, 4000, 9999, 10000},
        {"Bytes 0-0/1", true, 0, 0, 1},
        {"bytes 5-9/*", true, 5, 9, none},
        {"bytes */3000", true, none, none, 3000},
        {" bytes  10-19/20 ", true, 10, 19, 20},
        {"bytes */*", false, none, none, none},
        {"bytes 4000-9999", false, none, none, none},
        {"bytes 9-5/20", false, none, none, none},
        {"bytes 10-20/20", false, none, none, none},  // the last byte must lie inside the file
        {"bytes -5-9/20", false, none, none, none},
        {"bytes 5-9/2x", false, none, none, none},
        {"items 0-5/6", false, none, none, none},
        {"", false, none, none, none},
    };
    // Turns an absent value into the table's -1, so present and absent fields go through the same
    // comparison.
    auto value = [](const std::optional<uint64_t>& v) { return v ? static_cast<int64_t>(*v) : int64_t{-1}; };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.header);
        std::optional<ContentRange> r = ContentRange::Parse(c.header);
        ASSERT_EQ(r.has_value(), c.valid);
        // The ASSERT has matched the outcome to the table, so an empty result here is an expected
        // refusal with no fields to read.
        if (!r) continue;
        EXPECT_EQ(value(r->first), c.first);
        EXPECT_EQ(value(r->last), c.last);
        EXPECT_EQ(value(r->complete), c.complete);
    }
}

}  // namespace
