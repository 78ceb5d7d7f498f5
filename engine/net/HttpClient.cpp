#include "engine/net/HttpClient.h"

#include <curl/curl.h>

#include <chrono>

#include "engine/net/detail/Curl.h"

namespace engine {
namespace {

using Clock = std::chrono::steady_clock;

struct Call {
    const HttpClient::Options* options = nullptr;
    const HttpClient::BodyCallback* onBody = nullptr;
    CURL* easy = nullptr;
    Clock::time_point start;
    Clock::time_point lastData;
    bool headersDone = false;
    bool sawLocation = false;
    bool stoppedAfterHeaders = false;
    bool stoppedOnErrorStatus = false;
    bool refused = false;
    long status = 0;
    std::string statusLine;
    std::string timeoutError;
    uint64_t received = 0;
    char errorBuffer[CURL_ERROR_SIZE] = {};
};

std::string_view trimLine(std::string_view s) {
    while (!s.empty() && (s.back() == '\r' || s.back() == '\n' || s.back() == ' ')) s.remove_suffix(1);
    return s;
}

long elapsedMs(Clock::time_point since) {
    return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count());
}

size_t onHeader(char* buffer, size_t size, size_t count, void* user) {
    auto& call = *static_cast<Call*>(user);
    size_t n = size * count;
    std::string_view line = trimLine(std::string_view(buffer, n));
    if (line.substr(0, 5) == "HTTP/") {
        call.statusLine = std::string(line);
        call.sawLocation = false;
    } else if (line.size() >= 9 && curl_strnequal(line.data(), "location:", 9)) {
        call.sawLocation = true;
    } else if (line.empty()) {
        long code = 0;
        curl_easy_getinfo(call.easy, CURLINFO_RESPONSE_CODE, &code);
        bool interim = code >= 100 && code < 200;
        bool followed = code >= 300 && code < 400 && call.sawLocation;
        if (!interim && !followed) {
            call.headersDone = true;
            call.status = code;
            call.lastData = Clock::now();
            if (call.options->headersOnly) {
                call.stoppedAfterHeaders = true;
                return 0;  // ends the transfer before the body
            }
        }
    }
    return n;
}

size_t onWrite(char* data, size_t size, size_t count, void* user) {
    auto& call = *static_cast<Call*>(user);
    size_t n = size * count;
    if (call.status >= 400) {
        call.stoppedOnErrorStatus = true;
        return 0;
    }
    call.headersDone = true;  // bodies without a status line (local files) count as answered
    call.lastData = Clock::now();
    if (n == 0) return 0;
    if (!(*call.onBody)(reinterpret_cast<const uint8_t*>(data), n)) {
        call.refused = true;
        return 0;
    }
    call.received += n;
    return n;
}

// The time-outs, checked by the loop that drives the transfer (libcurl's own low-speed check counts
// whole seconds). Fills the error and answers true when the transfer must stop.
bool timedOut(Call& call) {
    const auto& o = *call.options;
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
    CURLM* multi = curl_multi_init();
    if (multi == nullptr) return CURLE_OUT_OF_MEMORY;
    curl_multi_add_handle(multi, call.easy);
    CURLcode code = CURLE_OK;
    bool done = false;
    while (!done) {
        int running = 0;
        if (curl_multi_perform(multi, &running) != CURLM_OK) {
            code = CURLE_FAILED_INIT;
            break;
        }
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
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
        curl_multi_poll(multi, nullptr, 0, 50, nullptr);
    }
    curl_multi_remove_handle(multi, call.easy);
    curl_multi_cleanup(multi);
    return code;
}

HttpClient::Result run(const std::string& url, const HttpClient::Options& options, const HttpClient::BodyCallback& onBody,
                       bool head) {
    net_detail::EnsureCurlGlobal();
    HttpClient::Result result;
    CURL* easy = curl_easy_init();
    if (easy == nullptr) {
        result.error = "Could not create the transfer";
        return result;
    }
    Call call;
    call.options = &options;
    call.onBody = &onBody;
    call.easy = easy;
    call.start = call.lastData = Clock::now();

    net_detail::ApplyCommonOptions(easy);
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, call.errorBuffer);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &onHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &call);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &onWrite);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &call);
    if (options.responseTimeoutMs > 0) curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, long{options.responseTimeoutMs});
    if (head) curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
    std::string range;
    if (options.rangeFrom) {
        range = std::to_string(*options.rangeFrom) + "-";
        curl_easy_setopt(easy, CURLOPT_RANGE, range.c_str());
    }

    CURLcode code = perform(call);

    curl_off_t length = -1;
    if (curl_easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK) result.contentLength = length;
    if (call.status == 0) curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &call.status);
    curl_easy_cleanup(easy);

    result.statusCode = call.status;
    result.bytesReceived = call.received;
    bool answered = code == CURLE_OK || call.stoppedAfterHeaders;
    if (call.status >= 400 && (answered || call.stoppedOnErrorStatus)) {
        result.error = call.statusLine.empty() ? "HTTP " + std::to_string(call.status) : call.statusLine;
    } else if (answered) {
        result.ok = true;
    } else if (!call.timeoutError.empty()) {
        result.error = call.timeoutError;
    } else if (call.refused) {
        result.error = "Receiver stopped the transfer";
    } else {
        result.error = net_detail::ErrorText(code, call.errorBuffer);
    }
    return result;
}

}  // namespace

HttpClient::Result HttpClient::Get(const std::string& url, const Options& options, const BodyCallback& onBody) {
    return run(url, options, onBody, false);
}

HttpClient::Result HttpClient::Head(const std::string& url, const Options& options) {
    static const BodyCallback discard = [](const uint8_t*, size_t) { return true; };
    return run(url, options, discard, true);
}

}  // namespace engine
