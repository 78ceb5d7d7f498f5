#pragma once
// libcurl plumbing shared by the request system and the blocking client (not part of the engine API).
//
// The executables do not link libcurl: its dependencies (TLS, LDAP, Kerberos, SSH, ...) cost the
// dynamic loader more than the rest of a start-up. The library is opened on the first transfer and
// its functions are called through one table; curl.h serves only for the types and constants.

#include <curl/curl.h>

#include <string>
#include <string_view>

namespace engine::net_detail {

/// The libcurl functions the engine calls, resolved from the opened library.
struct CurlApi {
    decltype(&curl_global_init) global_init = nullptr;
    decltype(&curl_easy_init) easy_init = nullptr;
    decltype(&curl_easy_setopt) easy_setopt = nullptr;
    decltype(&curl_easy_getinfo) easy_getinfo = nullptr;
    decltype(&curl_easy_pause) easy_pause = nullptr;
    decltype(&curl_easy_cleanup) easy_cleanup = nullptr;
    decltype(&curl_easy_strerror) easy_strerror = nullptr;
    decltype(&curl_multi_init) multi_init = nullptr;
    decltype(&curl_multi_add_handle) multi_add_handle = nullptr;
    decltype(&curl_multi_remove_handle) multi_remove_handle = nullptr;
    decltype(&curl_multi_perform) multi_perform = nullptr;
    decltype(&curl_multi_info_read) multi_info_read = nullptr;
    decltype(&curl_multi_poll) multi_poll = nullptr;
    decltype(&curl_multi_wakeup) multi_wakeup = nullptr;
    decltype(&curl_multi_cleanup) multi_cleanup = nullptr;
    decltype(&curl_slist_append) slist_append = nullptr;
    decltype(&curl_slist_free_all) slist_free_all = nullptr;
};

/// The library the engine opens: the soname of libcurl 7.x and 8.x.
inline constexpr const char* kCurlLibrary = "libcurl.so.4";

/// Opens `library` and fills `api` with its functions. False, with the reason in `error`, when the
/// library cannot be opened or lacks one of them (then it is closed again and `api` is left empty).
bool LoadCurlApi(const char* library, CurlApi& api, std::string& error);

/// libcurl, opened and curl_global_init'ed on the first call from any thread; nullptr when it could
/// not be loaded (the reason is logged once, and CurlLoadError() tells it). Never unloaded.
const CurlApi* Curl();
/// Why Curl() answered nullptr; empty while it has not, or when it loaded.
const std::string& CurlLoadError();
/// Makes Curl() open `library` instead of kCurlLibrary. Only before its first call (tests).
void UseCurlLibrary(const char* library);

/// The options every transfer of the engine shares: only http and https (file:// too when
/// `allowLocalFiles`), redirects that never leave https, certificate checks, no signals (transfers run
/// on threads), a larger receive buffer. Sets the address as well.
void ApplyCommonOptions(const CurlApi& curl, CURL* easy, const std::string& url, bool allowLocalFiles = false);

/// The schemes a redirect from `url` may lead to: from https only https, so a redirect cannot drop
/// the transfer to plain text; from http either.
const char* RedirectProtocolsFor(std::string_view url);

/// Sets libcurl's low-speed check: the transfer fails when fewer than `bytesPerSecond` arrive on
/// average over `seconds` (its error then reads "Operation too slow. ..."). Nothing when either is 0 or
/// less.
void ApplyLowSpeedLimit(const CurlApi& curl, CURL* easy, long bytesPerSecond, long seconds);

/// The text of a failed transfer: the error buffer's detail when filled, else curl's own message.
std::string ErrorText(const CurlApi& curl, CURLcode code, const char* errorBuffer);

}  // namespace engine::net_detail
