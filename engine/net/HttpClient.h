#pragma once
// A blocking HTTP client for worker threads: each call runs one transfer to its end on the calling
// thread and streams the body to a callback, never holding it whole. Calls are independent (one
// libcurl easy handle each, driven by the calling thread), so any number of threads may use it at
// once. Only http and https are fetched, a redirect from https stays on https, and HTTPS certificates
// are always verified.
//
// Only a 200, or a 206 whose Content-Range starts at the byte asked for, carries the resource: any
// other final answer (a redirect without a Location, 204, an error status, ...) is a failure and its
// body is never delivered.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace engine {

class HttpClient {
public:
    struct Result;

    /// Sees the accepted answer's headers before any body byte; returns "" to go on, or the reason to
    /// stop (the result is then a failure with that error).
    using ResponseCallback = std::function<std::string(const Result& response)>;

    struct Options {
        /// Ask for the bytes from this offset to the end ("Range: bytes=N-"); none = the whole file.
        std::optional<uint64_t> rangeFrom;
        /// With `rangeFrom`: the validator (an ETag or a Last-Modified date) the bytes before the offset
        /// were fetched under, sent as "If-Range"; a server whose file changed since answers 200 with the
        /// whole file instead of the range.
        std::string ifRange;
        /// Milliseconds to wait for the response headers, connecting included; 0 = no limit.
        int responseTimeoutMs = 0;
        /// Milliseconds the body may go without a byte before the transfer fails; 0 = no limit.
        int readTimeoutMs = 0;
        /// The transfer fails when fewer than `lowSpeedLimit` bytes per second arrive on average over
        /// `lowSpeedTimeSeconds` (a trickle that never goes quiet); 0 = no limit.
        long lowSpeedLimit = 0;
        long lowSpeedTimeSeconds = 0;
        /// Stop once the headers are in, without reading the body (to learn the content length
        /// from servers that answer HEAD badly).
        bool headersOnly = false;
        /// Called once with the accepted answer, before its body; may be empty.
        ResponseCallback onResponse;
    };

    struct Result {
        /// The transfer completed (or, with `headersOnly`, the headers arrived) with an accepted answer.
        bool ok = false;
        /// HTTP status; 0 when no response arrived.
        long statusCode = 0;
        /// Why it failed; "" when `ok`.
        std::string error;
        /// Body bytes handed to the callback.
        uint64_t bytesReceived = 0;
        /// The announced body length ("Content-Length"; for a range, the bytes of the range); -1 unknown.
        int64_t contentLength = -1;
        /// The resource's full length: the content length of a 200, the total of a 206's or 416's
        /// Content-Range; -1 unknown.
        int64_t completeLength = -1;
        /// The answer's validators ("ETag", "Last-Modified"); "" when absent.
        std::string etag;
        std::string lastModified;
    };

    /// Receives the body in order; `data` is valid during the call only. Return false to stop (the
    /// result is then a failure with the bytes received so far).
    using BodyCallback = std::function<bool(const uint8_t* data, size_t length)>;

    /// GET `url`, streaming the body of an accepted answer to `onBody`.
    static Result Get(const std::string& url, const Options& options, const BodyCallback& onBody);
    /// HEAD `url`: the status and the content length.
    static Result Head(const std::string& url, const Options& options);
};

}  // namespace engine
