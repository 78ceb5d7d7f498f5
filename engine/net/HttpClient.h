#pragma once
// A blocking HTTP client for worker threads: each call runs one transfer to its end on the calling
// thread and streams the body to a callback, never holding it whole. Calls are independent (one
// libcurl easy handle each, driven by the calling thread), so any number of threads may use it at
// once. HTTPS certificates are always verified.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace engine {

class HttpClient {
public:
    struct Options {
        /// Ask for the bytes from this offset to the end ("Range: bytes=N-"); none = the whole file.
        std::optional<uint64_t> rangeFrom;
        /// Milliseconds to wait for the response headers, connecting included; 0 = no limit.
        int responseTimeoutMs = 0;
        /// Milliseconds the body may go without a byte before the transfer fails; 0 = no limit.
        int readTimeoutMs = 0;
        /// Stop once the headers are in, without reading the body (to learn the content length
        /// from servers that answer HEAD badly).
        bool headersOnly = false;
    };

    struct Result {
        /// The transfer completed (or, with `headersOnly`, the headers arrived) with a status below 400.
        bool ok = false;
        /// HTTP status; 0 when no response arrived.
        long statusCode = 0;
        /// Why it failed; "" when `ok`.
        std::string error;
        /// Body bytes handed to the callback.
        uint64_t bytesReceived = 0;
        /// The announced body length ("Content-Length"; for a range, the bytes of the range); -1 unknown.
        int64_t contentLength = -1;
    };

    /// Receives the body in order; `data` is valid during the call only. Return false to stop (the
    /// result is then a failure with the bytes received so far).
    using BodyCallback = std::function<bool(const uint8_t* data, size_t length)>;

    /// GET `url`, streaming the body to `onBody`. The body of an error status (400 and above) is not
    /// delivered: it is not the resource asked for.
    static Result Get(const std::string& url, const Options& options, const BodyCallback& onBody);
    /// HEAD `url`: the status and the content length.
    static Result Head(const std::string& url, const Options& options);
};

}  // namespace engine
