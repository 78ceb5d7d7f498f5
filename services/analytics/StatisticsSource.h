#pragma once
// The maker's statistics library, reached through the platform's bridge: one call to start it for the
// application, then one call per game event with an optional pair of labels. The method names are
// the library's own.

#include <optional>
#include <string>
#include <utility>

namespace services {

class StatisticsSource {
public:
    /// A pair of labels as the library takes it (first, second).
    using Pair = std::pair<std::string, std::string>;

    virtual ~StatisticsSource() = default;

    /// Starts the library for `appName`; `isDebug` marks a development build.
    virtual void initAppStatistics(const std::string& appName, bool isDebug) = 0;
    /// Sends one event; `pair` is absent for a name-only event. Any thread.
    virtual void sendEvent(const std::string& eventName, const std::optional<Pair>& pair) = 0;
};

}  // namespace services
