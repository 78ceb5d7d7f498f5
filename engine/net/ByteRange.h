#pragma once
// The single byte range of an HTTP "Range" request header, resolved against a resource's length, and
// the "Content-Range" of a response. The loopback servers (the content server and the tests' server)
// share the first so that both answer ranges the same way; the clients read the second to check that a
// partial answer is the part they asked for.

#include <cstdint>
#include <optional>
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

/// The "Content-Range" header of a response: "bytes FIRST-LAST/COMPLETE" (206) or "bytes */COMPLETE"
/// (416); COMPLETE may be "*" (unknown) in the first form.
struct ContentRange {
    std::optional<uint64_t> first;     ///< absent for "bytes */N"
    std::optional<uint64_t> last;      ///< with `first`
    std::optional<uint64_t> complete;  ///< the resource's full length; absent for "*"

    /// Nothing when `header` is not one of the two forms (or LAST < FIRST, or LAST not below COMPLETE).
    static std::optional<ContentRange> Parse(std::string_view header);
};

}  // namespace engine
