/*
 * Builds the two analytics receivers, each writing under its own file name in the persistent data
 * folder, and gives them to the game; the folder path is read here, so later changes do not reach
 * them.
 */
#include "app/ServiceWiring.h"

#include <memory>

#include "engine/core/Application.h"
#include "game/toolkit/analytics/OurGameAnalysis.h"
#include "services/analytics/SimulatedAnalyticsService.h"
#include "services/analytics/SimulatedStatisticsSource.h"

namespace app {

void WireAnalyticsServices() {
    const std::string folder = engine::Application::persistentDataPath() + "/";
    game::OurGameAnalysis::SetReceivers(
        std::make_shared<services::SimulatedStatisticsSource>(folder + services::SimulatedStatisticsSource::kFileName),
        std::make_shared<services::SimulatedAnalyticsService>(folder + services::SimulatedAnalyticsService::kFileName));
}

}  // namespace app
