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
        if (c.kind == Kind::Partial) {
            EXPECT_EQ(r.first, c.first) << c.header;
            EXPECT_EQ(r.last, c.last) << c.header;
            EXPECT_EQ(r.length(), c.last - c.first + 1) << c.header;
        }
    }
}

}  // namespace
