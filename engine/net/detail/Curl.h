#pragma once
// libcurl plumbing shared by the request system and the blocking client (not part of the engine API).

#include <curl/curl.h>

#include <string>
#include <string_view>

namespace engine::net_detail {

/// curl_global_init, once per process, before the first handle is made; safe from any thread.
void EnsureCurlGlobal();

/// The options every transfer of the engine shares: only http and https (file:// too when
/// `allowLocalFiles`), redirects that never leave https, certificate checks, no signals (transfers run
/// on threads), a larger receive buffer. Sets the address as well.
void ApplyCommonOptions(CURL* easy, const std::string& url, bool allowLocalFiles = false);

/// The schemes a redirect from `url` may lead to: from https only https, so a redirect cannot drop
/// the transfer to plain text; from http either.
const char* RedirectProtocolsFor(std::string_view url);

/// Sets libcurl's low-speed check: the transfer fails when fewer than `bytesPerSecond` arrive on
/// average over `seconds` (its error then reads "Operation too slow. ..."). Nothing when either is 0 or
/// less.
void ApplyLowSpeedLimit(CURL* easy, long bytesPerSecond, long seconds);

/// The text of a failed transfer: the error buffer's detail when filled, else curl's own message.
std::string ErrorText(CURLcode code, const char* errorBuffer);

}  // namespace engine::net_detail
