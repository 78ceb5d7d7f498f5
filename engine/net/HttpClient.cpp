/*
 * Performs one blocking HTTP transfer per call on the caller's thread and streams the body to a
 * callback. `run` sets up an easy handle and a `Call` on its stack, and `perform` drives the
 * handle while libcurl calls back into `onHeader` and `onWrite` with that `Call`. `onHeader`
 * collects the headers of each response block and has `judge` rule on the final one; `onWrite`
 * passes bytes on only after that ruling accepted the answer. Once the transfer has ended, `run`
 * builds the result from the flags and texts left in `Call`.
 */
#include "engine/net/HttpClient.h"

#include <cctype>
#include <charconv>
#include <chrono>
#include <string_view>

#include "engine/net/ByteRange.h"
#include "engine/net/detail/Curl.h"

namespace engine {
namespace {

using Clock = std::chrono::steady_clock;

// The state of one transfer, shared by `run`, `perform` and the libcurl callbacks. They all run on
// the calling thread, so it needs no lock. The pointers borrow from the arguments of `run`, which
// outlive it.
struct Call {
    const net_detail::CurlApi* curl = nullptr;
    const HttpClient::Options* options = nullptr;
    const HttpClient::BodyCallback* onBody = nullptr;
    CURL* easy = nullptr;
    Clock::time_point start;
    Clock::time_point lastData;
    // Set by the final header block, accepted or not; from then on the read time-out applies
    // instead of the response time-out.
    bool headersDone = false;
    bool accepted = false;  // the final answer carries the resource
    bool sawLocation = false;
    // Marks the deliberate stop for `headersOnly`, which libcurl reports as an error but `run`
    // counts as success.
    bool stoppedAfterHeaders = false;
    bool refused = false;
    long status = 0;
    std::string statusLine;
    std::string contentRange;
    std::string contentLength;
    std::string etag;
    std::string lastModified;
    std::string rejection;  // why the answer was not taken; set when the header callback stopped it
    std::string timeoutError;
    uint64_t received = 0;
    char errorBuffer[CURL_ERROR_SIZE] = {};
};

std::string_view trimLine(std::string_view s) {
    // Stripping the line end turns the blank line that closes a header block into an empty view,
    // which `onHeader` tests for.
    while (!s.empty() && (s.back() == '\r' || s.back() == '\n' || s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

std::string_view trimFront(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    return s;
}

bool startsWithIgnoreCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    // The casts matter: `std::tolower` is undefined for negative values, which a plain `char` can
    // hold.
    for (size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != std::tolower(static_cast<unsigned char>(prefix[i])))
            return false;
    return true;
}

// The value of `line` when it is header `name` ("Name: value"), else nothing.
std::optional<std::string> headerValue(std::string_view line, std::string_view name) {
    // The size test comes first because it makes the index valid. The colon must follow the name
    // directly, so "Content-Length-X: 1" does not match "Content-Length".
    if (line.size() <= name.size() || line[name.size()] != ':' || !startsWithIgnoreCase(line, name))
        return std::nullopt;
    return std::string(trimFront(line.substr(name.size() + 1)));
}

long elapsedMs(Clock::time_point since) {
    return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count());
}

int64_t parseLength(const std::string& text) {
    int64_t n = -1;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    // The whole text must be one non-negative number: "123" gives 123, while "", "12a" and "-5"
    // give -1, as does a value too large for 64 bits.
    return ec == std::errc() && end == text.data() + text.size() && n >= 0 ? n : -1;
}

std::string statusError(const Call& call) {
    return call.statusLine.empty() ? "HTTP " + std::to_string(call.status) : call.statusLine;
}

// The answer as far as the headers tell, for the response callback and the result.
void describe(const Call& call, HttpClient::Result& out) {
    out.statusCode = call.status;
    out.contentLength = parseLength(call.contentLength);
    out.etag = call.etag;
    out.lastModified = call.lastModified;
    out.completeLength = -1;
    // A 200 carries the whole resource, so both lengths agree. Otherwise the total comes from the
    // range: "bytes 100-199/1000" with a Content-Length of 100 gives a `contentLength` of 100 and
    // a `completeLength` of 1000.
    if (call.status == 200) {
        out.completeLength = out.contentLength;
    } else if (auto range = ContentRange::Parse(call.contentRange); range && range->complete) {
        out.completeLength = static_cast<int64_t>(*range->complete);
    }
}

// Whether the final answer is the resource asked for; otherwise the reason.
std::string judge(const Call& call) {
    // A 200 passes even when a range was asked for; the response callback can tell from the status
    // that the body starts at byte 0.
    if (call.status == 200) return {};
    if (call.status != 206) return statusError(call);
    std::optional<ContentRange> range = ContentRange::Parse(call.contentRange);
    if (!range || !range->first) return "Partial answer without a usable Content-Range: \"" + call.contentRange + "\"";
    uint64_t asked = call.options->rangeFrom.value_or(0);
    // With `rangeFrom` 100, "bytes 0-99/500" is refused, since the receiver would take its bytes
    // for those from offset 100 on. A 206 that nobody asked for is refused too.
    if (!call.options->rangeFrom || *range->first != asked)
        return "Partial answer starts at byte " + std::to_string(*range->first) + ", not at " + std::to_string(asked);
    return {};
}

size_t onHeader(char* buffer, size_t size, size_t count, void* user) {
    auto& call = *static_cast<Call*>(user);
    size_t n = size * count;
    std::string_view line = trimLine(std::string_view(buffer, n));
    if (line.substr(0, 5) == "HTTP/") {
        // A new response (after an interim 1xx or a followed redirect) replaces the previous block.
        call.statusLine = std::string(line);
        call.sawLocation = false;
        call.contentRange.clear();
        call.contentLength.clear();
        call.etag.clear();
        call.lastModified.clear();
    } else if (headerValue(line, "Location")) {
        call.sawLocation = true;
    } else if (auto v = headerValue(line, "Content-Range")) {
        call.contentRange = *v;
    } else if (auto v = headerValue(line, "Content-Length")) {
        call.contentLength = *v;
    } else if (auto v = headerValue(line, "ETag")) {
        call.etag = *v;
    } else if (auto v = headerValue(line, "Last-Modified")) {
        call.lastModified = *v;
    } else if (line.empty()) {
        long code = 0;
        call.curl->easy_getinfo(call.easy, CURLINFO_RESPONSE_CODE, &code);
        bool interim = code >= 100 && code < 200;
        // libcurl goes on to the Location by itself, so that block is skipped; a 3xx without one
        // is the final answer and gets judged.
        bool followed = code >= 300 && code < 400 && call.sawLocation;
        if (!interim && !followed) {
            call.headersDone = true;
            call.status = code;
            // The read time-out counts from here, so a slow wait for the headers does not use it
            // up.
            call.lastData = Clock::now();
            call.rejection = judge(call);
            // The caller's callback sees only answers that `judge` let through, and a reason it
            // returns is handled like one from `judge`.
            if (call.rejection.empty() && call.options->onResponse) {
                HttpClient::Result response;
                describe(call, response);
                call.rejection = call.options->onResponse(response);
            }
            if (!call.rejection.empty()) return 0;  // ends the transfer before the body
            call.accepted = true;
            if (call.options->headersOnly) {
                // Returning 0 makes libcurl fail the transfer, so the flag must be set first to
                // tell this stop from a real failure.
                call.stoppedAfterHeaders = true;
                return 0;
            }
        }
    }
    return n;
}

size_t onWrite(char* data, size_t size, size_t count, void* user) {
    auto& call = *static_cast<Call*>(user);
    size_t n = size * count;
    if (!call.accepted) return 0;
    call.lastData = Clock::now();
    if (n == 0) return 0;
    if (!(*call.onBody)(reinterpret_cast<const uint8_t*>(data), n)) {
        call.refused = true;
        return 0;
    }
    // Counted after the callback took the piece, so a refused piece is not part of
    // `bytesReceived`.
    call.received += n;
    return n;
}

// The time-outs, checked by the loop that drives the transfer (libcurl's own low-speed check counts
// whole seconds). Fills the error and answers true when the transfer must stop.
bool timedOut(Call& call) {
    const auto& o = *call.options;
    // `start` is not reset by redirects, so this limit covers connecting and all hops together.
    if (!call.headersDone && o.responseTimeoutMs > 0 && elapsedMs(call.start) >= o.responseTimeoutMs) {
        call.timeoutError = "Response time-out: no answer within " + std::to_string(o.responseTimeoutMs) + " ms";
        return true;
    }
    if (call.headersDone && o.readTimeoutMs > 0 && elapsedMs(call.lastData) >= o.readTimeoutMs) {
        call.timeoutError = "Read time-out: no data for " + std::to_string(o.readTimeoutMs) + " ms";
        return true;
    }
    return false;
}

// Runs the easy handle to its end on this thread. A private multi handle drives it so that the
// loop wakes often enough to enforce millisecond time-outs.
CURLcode perform(Call& call) {
    CURLM* multi = call.curl->multi_init();
    if (multi == nullptr) return CURLE_OUT_OF_MEMORY;
    call.curl->multi_add_handle(multi, call.easy);
    CURLcode code = CURLE_OK;
    bool done = false;
    while (!done) {
        int running = 0;
        if (call.curl->multi_perform(multi, &running) != CURLM_OK) {
            code = CURLE_FAILED_INIT;
            break;
        }
        int left = 0;
        // The message queue is emptied before the time-outs are checked, so a transfer that
        // finished in this round is not reported as timed out.
        while (CURLMsg* message = call.curl->multi_info_read(multi, &left)) {
            if (message->msg == CURLMSG_DONE) {
                code = message->data.result;
                done = true;
            }
        }
        if (done) break;
        if (timedOut(call)) {
            code = CURLE_OPERATION_TIMEDOUT;
            break;
        }
        // Returns early on socket activity and after 50 ms at the latest, which bounds how late a
        // silent transfer's time-out is noticed.
        call.curl->multi_poll(multi, nullptr, 0, 50, nullptr);
    }
    // The easy handle must leave the multi handle before that is cleaned up; it still belongs to
    // `run`, which reads from it afterwards.
    call.curl->multi_remove_handle(multi, call.easy);
    call.curl->multi_cleanup(multi);
    return code;
}

HttpClient::Result run(const std::string& url, const HttpClient::Options& options,
                       const HttpClient::BodyCallback& onBody, bool head) {
    HttpClient::Result result;
    const net_detail::CurlApi* api = net_detail::Curl();
    if (api == nullptr) {
        result.error = net_detail::CurlLoadError();
        return result;
    }
    const net_detail::CurlApi& curl = *api;
    CURL* easy = curl.easy_init();
    if (easy == nullptr) {
        result.error = "Could not create the transfer";
        return result;
    }
    Call call;
    call.curl = &curl;
    call.options = &options;
    call.onBody = &onBody;
    call.easy = easy;
    call.start = call.lastData = Clock::now();

    net_detail::ApplyCommonOptions(curl, easy, url);
    curl.easy_setopt(easy, CURLOPT_ERRORBUFFER, call.errorBuffer);
    curl.easy_setopt(easy, CURLOPT_HEADERFUNCTION, &onHeader);
    curl.easy_setopt(easy, CURLOPT_HEADERDATA, &call);
    curl.easy_setopt(easy, CURLOPT_WRITEFUNCTION, &onWrite);
    curl.easy_setopt(easy, CURLOPT_WRITEDATA, &call);
    // This bounds only the connecting phase inside libcurl; `timedOut` enforces the limit on the
    // whole wait for the headers.
    if (options.responseTimeoutMs > 0)
        curl.easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, long{options.responseTimeoutMs});
    net_detail::ApplyLowSpeedLimit(curl, easy, options.lowSpeedLimit, options.lowSpeedTimeSeconds);
    if (head) curl.easy_setopt(easy, CURLOPT_NOBODY, 1L);
    std::string range;
    curl_slist* headers = nullptr;
    if (options.rangeFrom) {
        // An offset of 100 becomes "100-", which libcurl sends as "Range: bytes=100-".
        range = std::to_string(*options.rangeFrom) + "-";
        curl.easy_setopt(easy, CURLOPT_RANGE, range.c_str());
        // A validator with a line break would forge headers; such a value is not sent at all.
        if (!options.ifRange.empty() && options.ifRange.find_first_of("\r\n") == std::string::npos) {
            headers = curl.slist_append(headers, ("If-Range: " + options.ifRange).c_str());
            curl.easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
        }
    }

    CURLcode code = perform(call);

    // The status is still 0 when no final header block was reached; libcurl may know the code of
    // an earlier one.
    if (call.status == 0) curl.easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &call.status);
    curl.easy_cleanup(easy);
    // The list may be freed only after the handle that refers to it is gone; a null list is fine
    // here.
    curl.slist_free_all(headers);

    describe(call, result);
    result.bytesReceived = call.received;
    bool answered = code == CURLE_OK || call.stoppedAfterHeaders;
    // The order matters: a rejection also ends the transfer with a libcurl write error, and the
    // reason recorded by `onHeader` says more than that code.
    if (!call.rejection.empty()) {
        result.error = call.rejection;
    } else if (answered && call.accepted) {
        result.ok = true;
    } else if (answered) {
        result.error = statusError(call);  // an answer that ended before its headers were judged
    } else if (!call.timeoutError.empty()) {
        result.error = call.timeoutError;
    } else if (call.refused) {
        result.error = "Receiver stopped the transfer";
    } else {
        result.error = net_detail::ErrorText(curl, code, call.errorBuffer);
    }
    return result;
}

}  // namespace

HttpClient::Result HttpClient::Get(const std::string& url, const Options& options, const BodyCallback& onBody) {
    return run(url, options, onBody, false);
}

HttpClient::Result HttpClient::Head(const std::string& url, const Options& options) {
    // `run` needs a callback, though a HEAD transfer brings no body to give it.
    static const BodyCallback discard = [](const uint8_t*, size_t) { return true; };
    return run(url, options, discard, true);
}

}  // namespace engine
