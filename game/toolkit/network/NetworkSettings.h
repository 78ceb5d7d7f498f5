#pragma once
// Addresses the network services talk to: the public sites of the connectivity check, the policy text
// server and the account server. Compiled-in defaults; the executable (or a test) replaces them at
// start-up, on the main thread, before the first check or request reads them.

#include <array>
#include <string>

namespace game {

class NetworkSettings {
public:
    /// Root pages of four well-known public web sites (HTTPS), asked by `NetworkChecker`.
    static const std::array<std::string, 4>& commonUrls();
    static void SetCommonUrls(const std::array<std::string, 4>& urls);

    /// Scheme and host (and port) of the policy text server, no trailing slash; the terms text is
    /// at this + "/protocol/tos.txt".
    static const std::string& policyServerUrl();
    static void SetPolicyServerUrl(const std::string& url);

    /// Base address of the account server: scheme, host and an explicit port, no trailing slash.
    static const std::string& accountServerUrl();
    static void SetAccountServerUrl(const std::string& url);

    /// Back to the compiled-in defaults (tests).
    static void ResetToDefaults();
};

}  // namespace game
