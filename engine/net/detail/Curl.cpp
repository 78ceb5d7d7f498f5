/*
 * Opens libcurl with dlopen, keeps its functions in one process-wide table and sets the options
 * that transfers share. Curl() runs LoadCurlApi at most once per process and afterwards answers
 * from the stored result, so a library chosen through UseCurlLibrary counts only before that. The
 * option and error helpers call through the table passed to them, so a load must have succeeded
 * first.
 */
#include "engine/net/detail/Curl.h"

#include <dlfcn.h>

#include <cctype>
#include <mutex>

#include "engine/core/Debug.h"

namespace engine::net_detail {
namespace {

struct Loaded {
    std::once_flag once;
    const char* library = kCurlLibrary;
    CurlApi api;
    bool ok = false;
    std::string error;
};

// A function-local static is built on first use, so this also works when called from another
// file's static initialiser.
Loaded& loaded() {
    static Loaded instance;
    return instance;
}

// Only the first name not found is kept: if curl_multi_poll and curl_multi_wakeup are both absent,
// `missing` reads curl_multi_poll, which is looked up earlier.
template <class F> bool resolve(void* handle, const char* name, F& slot, std::string& missing) {
    slot = reinterpret_cast<F>(dlsym(handle, name));
    if (slot == nullptr && missing.empty()) missing = name;
    return slot != nullptr;
}

}  // namespace

bool LoadCurlApi(const char* library, CurlApi& api, std::string& error) {
    api = CurlApi{};
    // RTLD_LOCAL: nothing else in the process sees libcurl's symbols or those of what it brings.
    void* handle = dlopen(library, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        // dlerror() clears its message when read, so the one result is kept; a second call would
        // return null.
        const char* why = dlerror();
        error = std::string("libcurl could not be loaded (") + (why != nullptr ? why : library) + ")";
        return false;
    }
    // Filled locally, so `api` stays empty when a function is missing.
    CurlApi found;
    std::string missing;
    resolve(handle, "curl_global_init", found.global_init, missing);
    resolve(handle, "curl_easy_init", found.easy_init, missing);
    resolve(handle, "curl_easy_setopt", found.easy_setopt, missing);
    resolve(handle, "curl_easy_getinfo", found.easy_getinfo, missing);
    resolve(handle, "curl_easy_pause", found.easy_pause, missing);
    resolve(handle, "curl_easy_cleanup", found.easy_cleanup, missing);
    resolve(handle, "curl_easy_strerror", found.easy_strerror, missing);
    resolve(handle, "curl_multi_init", found.multi_init, missing);
    resolve(handle, "curl_multi_add_handle", found.multi_add_handle, missing);
    resolve(handle, "curl_multi_remove_handle", found.multi_remove_handle, missing);
    resolve(handle, "curl_multi_perform", found.multi_perform, missing);
    resolve(handle, "curl_multi_info_read", found.multi_info_read, missing);
    resolve(handle, "curl_multi_poll", found.multi_poll, missing);
    resolve(handle, "curl_multi_wakeup", found.multi_wakeup, missing);
    resolve(handle, "curl_multi_cleanup", found.multi_cleanup, missing);
    resolve(handle, "curl_slist_append", found.slist_append, missing);
    resolve(handle, "curl_slist_free_all", found.slist_free_all, missing);
    if (!missing.empty()) {
        // curl_multi_poll and curl_multi_wakeup came with libcurl 7.66 and 7.68.
        error = std::string("libcurl could not be loaded (") + library + " has no " + missing +
                "; libcurl 7.68 or later is needed)";
        dlclose(handle);
        return false;
    }
    // The handle is left open on purpose: the pointers in the table lead into the library and
    // would dangle after dlclose.
    api = found;
    return true;
}

const CurlApi* Curl() {
    Loaded& l = loaded();
    // Threads arriving during the first load wait here until it ends. A failed load returns
    // normally and so counts as done: later calls get nullptr without another attempt.
    std::call_once(l.once, [&l] {
        l.ok = LoadCurlApi(l.library, l.api, l.error);
        if (!l.ok) {
            l.error += "; web requests and downloads fail";
            Debug::LogError(l.error);
            return;
        }
        // Runs inside the call_once, so no caller receives the table before libcurl is
        // initialised.
        l.api.global_init(CURL_GLOBAL_DEFAULT);
    });
    return l.ok ? &l.api : nullptr;
}

const std::string& CurlLoadError() { return loaded().error; }

// Stores the pointer, not a copy: the string must stay valid until Curl() has loaded.
void UseCurlLibrary(const char* library) { loaded().library = library; }

const char* RedirectProtocolsFor(std::string_view url) {
    constexpr std::string_view secure = "https:";
    bool isHttps = url.size() >= secure.size();
    for (size_t i = 0; isHttps && i < secure.size(); ++i)
        isHttps = std::tolower(static_cast<unsigned char>(url[i])) == secure[i];
    return isHttps ? "https" : "http,https";
}

void ApplyCommonOptions(const CurlApi& curl, CURL* easy, const std::string& url, bool allowLocalFiles) {
    // curl_easy_setopt is variadic and reads numeric options as long, hence the L suffixes here
    // and below.
    curl.easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    // libcurl copies the string, so `url` need not outlive this call.
    curl.easy_setopt(easy, CURLOPT_URL, url.c_str());
    // An address from outside must not read local files: file:// only for callers that made the address
    // from a local path themselves. Redirects only lead to the web, and never from https to http.
    curl.easy_setopt(easy, CURLOPT_PROTOCOLS_STR, allowLocalFiles ? "http,https,file" : "http,https");
    curl.easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, RedirectProtocolsFor(url));
    curl.easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl.easy_setopt(easy, CURLOPT_MAXREDIRS, 32L);
    // Certificates are always checked; there is deliberately no switch to turn this off.
    curl.easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    // The value 2 requires the certificate to name the host; VERIFYPEER alone checks only its
    // chain.
    curl.easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    // Fewer, larger reads: the default 16 KiB buffer costs throughput on fast links.
    curl.easy_setopt(easy, CURLOPT_BUFFERSIZE, 256L * 1024L);
}

void ApplyLowSpeedLimit(const CurlApi& curl, CURL* easy, long bytesPerSecond, long seconds) {
    // The two options work as a pair: with 1000 and 0 neither is set.
    if (bytesPerSecond <= 0 || seconds <= 0) return;
    curl.easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, bytesPerSecond);
    curl.easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, seconds);
}

std::string ErrorText(const CurlApi& curl, CURLcode code, const char* errorBuffer) {
    if (errorBuffer != nullptr && errorBuffer[0] != '\0') return errorBuffer;
    return curl.easy_strerror(code);
}

}  // namespace engine::net_detail
