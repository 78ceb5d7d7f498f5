#pragma once
// The desktop's stand-in for the analytics service: the dependency check answers a configured status
// from a thread of its own (as the real client does), and every call is appended as a JSON line to
// a file (by default "analytics_events.jsonl" in the persistent data folder):
//   {"call":"SetAnalyticsCollectionEnabled","enabled":true,"time":...}
//   {"call":"LogEvent","event":"Ad_Impression_Revenue","parameters":{"currency":"USD","value":0.0015},"time":...}

#include <mutex>
#include <string>
#include <thread>

#include "services/analytics/AnalyticsService.h"
#include "services/analytics/JsonLinesFile.h"

namespace services {

class SimulatedAnalyticsService : public AnalyticsService {
public:
    struct Options {
        /// What the dependency check reports.
        DependencyStatus status = DependencyStatus::Available;
        /// Answer the check from another thread (true) or inside the call (deterministic tests).
        bool answerOnThread = true;
    };

    /// The file name inside the data folder.
    static constexpr const char* kFileName = "analytics_events.jsonl";

    SimulatedAnalyticsService(std::string path, Options options);
    explicit SimulatedAnalyticsService(std::string path) : SimulatedAnalyticsService(std::move(path), Options{}) {}
    /// Waits for a check still answering.
    ~SimulatedAnalyticsService() override;

    void CheckAndFixDependenciesAsync(std::function<void(DependencyStatus)> done) override;
    void SetAnalyticsCollectionEnabled(bool enabled) override;
    void LogEvent(const std::string& name, const std::vector<AnalyticsParameter>& parameters) override;

    /// Whether collection has been switched on.
    bool CollectionEnabled() const;
    const std::string& path() const { return file_.path(); }

private:
    JsonLinesFile file_;
    Options options_;
    mutable std::mutex mutex_;
    bool enabled_ = false;
    std::thread checker_;
};

}  // namespace services
