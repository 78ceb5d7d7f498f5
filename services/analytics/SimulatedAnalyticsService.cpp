/*
 * Answers the dependency check from the options and records the other calls in the file. The
 * check's thread is a member so that it can be joined before a new one starts and before the
 * object dies. The collection flag has its own mutex, apart from the file's lock, and is only
 * reported back: events are written whatever its value.
 */
#include "services/analytics/SimulatedAnalyticsService.h"

namespace services {

const char* ToString(AnalyticsService::DependencyStatus status) {
    switch (status) {
    case AnalyticsService::DependencyStatus::Available: return "Available";
    case AnalyticsService::DependencyStatus::UnavailableDisabled: return "UnavailableDisabled";
    case AnalyticsService::DependencyStatus::UnavailableInvalid: return "UnavailableInvalid";
    case AnalyticsService::DependencyStatus::UnavailableMissing: return "UnavailableMissing";
    }
    // Reached only by a value outside the enumerators.
    return "Unknown";
}

SimulatedAnalyticsService::SimulatedAnalyticsService(std::string path, Options options)
    : file_(std::move(path)), options_(options) {}

SimulatedAnalyticsService::~SimulatedAnalyticsService() {
    if (checker_.joinable()) checker_.join();
}

void SimulatedAnalyticsService::CheckAndFixDependenciesAsync(std::function<void(DependencyStatus)> done) {
    if (!done) return;
    const DependencyStatus status = options_.status;
    if (!options_.answerOnThread) {
        done(status);
        return;
    }
    // One check runs at a time; a second request waits for the first answer to have been given.
    if (checker_.joinable()) checker_.join();
    // Assigning over a joinable std::thread would terminate the program, hence the join first.
    checker_ = std::thread([done = std::move(done), status] { done(status); });
}

void SimulatedAnalyticsService::SetAnalyticsCollectionEnabled(bool enabled) {
    {
        std::lock_guard lock(mutex_);
        enabled_ = enabled;
    }
    file_.Append({{"call", "SetAnalyticsCollectionEnabled"}, {"enabled", enabled}});
}

void SimulatedAnalyticsService::LogEvent(const std::string& name, const std::vector<AnalyticsParameter>& parameters) {
    nlohmann::json line = {{"call", "LogEvent"}, {"event", name}};
    // Starts as an object so that an event without parameters is written with {} and not null.
    nlohmann::json params = nlohmann::json::object();
    // A repeated name keeps its last value.
    for (const AnalyticsParameter& p : parameters) std::visit([&](const auto& v) { params[p.name] = v; }, p.value);
    line["parameters"] = std::move(params);
    file_.Append(std::move(line));
}

bool SimulatedAnalyticsService::CollectionEnabled() const {
    std::lock_guard lock(mutex_);
    return enabled_;
}

}  // namespace services
