/*
 * Holds the service addresses in one Settings object that the static accessors read and replace.
 * The getters return references into it, so a reference kept by a caller shows later changes.
 */
#include "game/toolkit/network/NetworkSettings.h"

namespace game {
namespace {

struct Settings {
    std::array<std::string, 4> commonUrls{
        "https://www.google.com/",
        "https://www.microsoft.com/",
        "https://www.apple.com/",
        "https://www.wikipedia.org/",
    };
    // The development content server also serves the policy texts (content/protocol/).
    std::string policyServerUrl = "http://127.0.0.1:8765";
    std::string accountServerUrl = "http://127.0.0.1:8766";
};

Settings& settings() {
    // Built on first use, so it is ready even for code that runs during static initialisation.
    static Settings s;
    return s;
}

std::string withoutTrailingSlash(std::string url) {
    while (!url.empty() && url.back() == '/') url.pop_back();
    return url;
}

}  // namespace

const std::array<std::string, 4>& NetworkSettings::commonUrls() { return settings().commonUrls; }
void NetworkSettings::SetCommonUrls(const std::array<std::string, 4>& urls) { settings().commonUrls = urls; }

const std::string& NetworkSettings::policyServerUrl() { return settings().policyServerUrl; }
void NetworkSettings::SetPolicyServerUrl(const std::string& url) {
    settings().policyServerUrl = withoutTrailingSlash(url);
}

const std::string& NetworkSettings::accountServerUrl() { return settings().accountServerUrl; }
void NetworkSettings::SetAccountServerUrl(const std::string& url) {
    settings().accountServerUrl = withoutTrailingSlash(url);
}

// Assigns over the same object, so references handed out earlier stay valid and now show the
// defaults.
void NetworkSettings::ResetToDefaults() { settings() = Settings{}; }

}  // namespace game
