#pragma once
// libcurl plumbing shared by the request system and the blocking client (not part of the engine API).

#include <curl/curl.h>

#include <string>

namespace engine::net_detail {

/// curl_global_init, once per process, before the first handle is made; safe from any thread.
void EnsureCurlGlobal();

/// The options every transfer of the engine shares: protocols, redirects, certificate checks, no
/// signals (transfers run on threads), a larger receive buffer.
void ApplyCommonOptions(CURL* easy);

/// The text of a failed transfer: the error buffer's detail when filled, else curl's own message.
std::string ErrorText(CURLcode code, const char* errorBuffer);

}  // namespace engine::net_detail
