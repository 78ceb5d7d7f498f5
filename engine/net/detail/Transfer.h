#pragma once
// One transfer as the network thread and the main thread share it (not part of the engine API).

#include <curl/curl.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "engine/net/detail/Curl.h"

namespace engine::net_detail {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

struct Transfer {
    // Fixed by the main thread before the network thread sees the transfer.
    std::string method;
    std::string url;
    std::string body;
    std::vector<std::string> requestHeaders;
    long timeoutSeconds = 0;
    long lowSpeedLimit = 0;
    long lowSpeedTime = 0;
    bool allowLocalFiles = false;
    size_t queueLimit = 0;
    const CurlApi* curl = nullptr;  // the loaded library's functions

    // Network thread only.
    CURL* easy = nullptr;
    curl_slist* headerList = nullptr;
    char errorBuffer[CURL_ERROR_SIZE] = {};
    std::string pendingStatus;
    HeaderList pendingHeaders;

    /// Set by the main thread when nobody wants the rest; the callbacks then stop the transfer.
    std::atomic<bool> cancelled{false};

    // Guarded by `mutex`: the hand-over between the threads.
    std::mutex mutex;
    std::deque<std::vector<uint8_t>> chunks;
    size_t queuedBytes = 0;
    uint64_t received = 0;                    // body bytes taken from libcurl so far
    std::vector<std::vector<uint8_t>> spare;  // drained chunk buffers, reused to avoid page faults
    bool paused = false;                      // the write callback paused; the drain must resume it
    bool headersReady = false;
    long responseCode = 0;
    std::string statusLine;
    HeaderList headers;
    int64_t contentLength = -1;
    bool finished = false;
    CURLcode code = CURLE_OK;
    std::string error;
};

}  // namespace engine::net_detail
