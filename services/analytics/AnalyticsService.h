#pragma once
// The analytics service client the game reports to: a start-up dependency check, the collection
// switch, and events with or without named parameters. The real client is a published library; the
// game holds it through this interface, so a desktop run and the tests can put a stand-in behind it.

#include <functional>
#include <string>
#include <variant>
#include <vector>

namespace services {

/// One named parameter of an event: a text or a number.
struct AnalyticsParameter {
    std::string name;
    std::variant<std::string, double> value;
};

class AnalyticsService {
public:
    /// What the dependency check found.
    enum class DependencyStatus { Available, UnavailableDisabled, UnavailableInvalid, UnavailableMissing };

    /// The service's own parameter names for an amount of money.
    static constexpr const char* kParameterCurrency = "currency";
    static constexpr const char* kParameterValue = "value";

    virtual ~AnalyticsService() = default;

    /// Starts the asynchronous check that the service can run; `done` is called once with the result,
    /// possibly on another thread and possibly before this returns.
    virtual void CheckAndFixDependenciesAsync(std::function<void(DependencyStatus)> done) = 0;
    /// Switches the collection of events on or off. Any thread.
    virtual void SetAnalyticsCollectionEnabled(bool enabled) = 0;
    /// Logs an event; `parameters` may be empty. Any thread.
    virtual void LogEvent(const std::string& name, const std::vector<AnalyticsParameter>& parameters) = 0;
};

/// The status as a word for the log ("Available", "UnavailableMissing", ...).
const char* ToString(AnalyticsService::DependencyStatus status);

}  // namespace services
