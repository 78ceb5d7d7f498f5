#pragma once
// The desktop's stand-in for the maker's statistics library: every call is appended as a JSON line to
// a file (by default "statistics_events.jsonl" in the persistent data folder):
//   {"call":"initAppStatistics","appName":"Cadenzo","isDebug":false,"time":...}
//   {"call":"sendEvent","event":"StartLevel","pair":["Level03","default"],"time":...}   (pair null: name only)

#include <string>

#include "services/analytics/JsonLinesFile.h"
#include "services/analytics/StatisticsSource.h"

namespace services {

class SimulatedStatisticsSource : public StatisticsSource {
public:
    /// The file name inside the data folder.
    static constexpr const char* kFileName = "statistics_events.jsonl";

    explicit SimulatedStatisticsSource(std::string path) : file_(std::move(path)) {}

    void initAppStatistics(const std::string& appName, bool isDebug) override;
    void sendEvent(const std::string& eventName, const std::optional<Pair>& pair) override;

    const std::string& path() const { return file_.path(); }

private:
    JsonLinesFile file_;
};

}  // namespace services
