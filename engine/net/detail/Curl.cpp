#include "engine/net/detail/Curl.h"

#include <cctype>
#include <mutex>

namespace engine::net_detail {

void EnsureCurlGlobal() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

const char* RedirectProtocolsFor(std::string_view url) {
    constexpr std::string_view secure = "https:";
    bool isHttps = url.size() >= secure.size();
    for (size_t i = 0; isHttps && i < secure.size(); ++i)
        isHttps = std::tolower(static_cast<unsigned char>(url[i])) == secure[i];
    return isHttps ? "https" : "http,https";
}

void ApplyCommonOptions(CURL* easy, const std::string& url, bool allowLocalFiles) {
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    // An address from outside must not read local files: file:// only for callers that made the address
    // from a local path themselves. Redirects only lead to the web, and never from https to http.
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, allowLocalFiles ? "http,https,file" : "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, RedirectProtocolsFor(url));
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 32L);
    // Certificates are always checked; there is deliberately no switch to turn this off.
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    // Fewer, larger reads: the default 16 KiB buffer costs throughput on fast links.
    curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, 256L * 1024L);
}

void ApplyLowSpeedLimit(CURL* easy, long bytesPerSecond, long seconds) {
    if (bytesPerSecond <= 0 || seconds <= 0) return;
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, bytesPerSecond);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, seconds);
}

std::string ErrorText(CURLcode code, const char* errorBuffer) {
    if (errorBuffer != nullptr && errorBuffer[0] != '\0') return errorBuffer;
    return curl_easy_strerror(code);
}

}  // namespace engine::net_detail
