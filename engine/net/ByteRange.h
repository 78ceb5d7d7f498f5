#pragma once
// The single byte range of an HTTP "Range" request header, resolved against a resource's length.
// Shared by the loopback servers (the content server and the tests' server) so that both answer
// ranges the same way.

#include <cstdint>
#include <string_view>

namespace engine {

struct ByteRange {
    enum class Kind {
        Whole,          ///< no usable range (absent, malformed or several ranges): send 200 with everything
        Partial,        ///< send 206 with bytes [first, last]
        Unsatisfiable,  ///< send 416 with "Content-Range: bytes */<length>"
    };
    Kind kind = Kind::Whole;
    uint64_t first = 0;  ///< first byte, inclusive (Partial only)
    uint64_t last = 0;   ///< last byte, inclusive (Partial only)

    uint64_t length() const { return kind == Kind::Partial ? last - first + 1 : 0; }

    /// Resolves `header` ("bytes=N-", "bytes=N-M" or "bytes=-N") for a resource of `size` bytes.
    static ByteRange Parse(std::string_view header, uint64_t size);
};

}  // namespace engine
