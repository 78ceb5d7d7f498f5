/*
 * Turns each statistics call into a JSON object of its name and arguments, and leaves the time
 * stamp and the writing to the shared line file.
 */
#include "services/analytics/SimulatedStatisticsSource.h"

namespace services {

void SimulatedStatisticsSource::initAppStatistics(const std::string& appName, bool isDebug) {
    file_.Append({{"call", "initAppStatistics"}, {"appName", appName}, {"isDebug", isDebug}});
}

void SimulatedStatisticsSource::sendEvent(const std::string& eventName, const std::optional<Pair>& pair) {
    nlohmann::json line = {{"call", "sendEvent"}, {"event", eventName}};
    // Both branches are json values because the conditional needs one common type.
    line["pair"] = pair ? nlohmann::json::array({pair->first, pair->second}) : nlohmann::json(nullptr);
    file_.Append(std::move(line));
}

}  // namespace services
