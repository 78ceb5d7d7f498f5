#pragma once
// The static analytics facade. Every game event goes to the maker's statistics library; events whose
// long name begins with "FB_" also go to the analytics service; the ad network's paid-impression
// reports become revenue events for the service, with threshold events over running totals kept in
// the preferences store.

#include <cstdint>
#include <memory>
#include <string>

#include "services/analytics/AnalyticsService.h"
#include "services/analytics/StatisticsSource.h"

namespace game {

/// A revenue threshold: the event sent when a running total reaches `TriggerThreshold` US dollars.
struct AdRevenueEventConfig {
    const char* EventName;
    double TriggerThreshold;
};

class OurGameAnalysis {
public:
    static constexpr const char* EventNameImpression = "Ad_Impression_Revenue";
    static constexpr const char* TargetCurrencyCode = "USD";
    /// Each row keeps its own running total under its event name in the preferences store.
    static constexpr AdRevenueEventConfig BaseRevenueEvents[] = {
        {"Total_Ads_Revenue_001", 0.001}, {"Total_Ads_Revenue_003", 0.003}, {"Total_Ads_Revenue_005", 0.005},
        {"Total_Ads_Revenue_01", 0.01},   {"Total_Ads_Revenue_02", 0.02},   {"Total_Ads_Revenue_05", 0.05},
    };
    static constexpr AdRevenueEventConfig PerRevenueEvents[] = {
        {"Total_Ads_Revenue_Per001", 0.01}, {"Total_Ads_Revenue_Per003", 0.03}, {"Total_Ads_Revenue_Per005", 0.05},
        {"Total_Ads_Revenue_Per010", 0.1},  {"Total_Ads_Revenue_Per020", 0.2},  {"Total_Ads_Revenue_Per050", 0.5},
    };

    /// Hands the facade its two receivers (the app does, before start-up; tests give recorders).
    /// Either may be null: its calls are then dropped. The service must answer its dependency check
    /// before it is destroyed.
    static void SetReceivers(std::shared_ptr<services::StatisticsSource> statistics,
                             std::shared_ptr<services::AnalyticsService> service);

    /// Starts both receivers; called once at start-up by SDKManager with "Cadenzo" and false.
    static void Init(const std::string& appName, bool isDebug);
    /// True once Init has run.
    static bool IsInitialized();
    /// The application name given to Init (empty before).
    static const std::string& AppName();

    /// A name-only event.
    static void Event(const std::string& eventName);
    /// A one-label event ("SucceedLevel", "Level03"): the library gets the pair (lable, "default").
    static void Event(const std::string& eventName, const std::string& lable);
    /// A two-label event: the library gets the pair (lable, value).
    static void Event(const std::string& eventName, const std::string& lable, const std::string& value);

    /// A paid-impression report of the ad network: `value` in micro-units of `currencyCode`. Called by
    /// the ad format controllers' paid handlers, from any thread.
    static void AdOnpaidEvent(const std::string& currencyCode, int64_t value);

    /// `input` with every character other than a-z, A-Z, 0-9 and '_' replaced by '_' (one per
    /// character, whatever its UTF-8 length).
    static std::string ReplaceSpecialCharactersOptimized(const std::string& input);
    /// The number stored as text under `key`; `defaultValue` when absent (or, logged, unreadable).
    static double PrefsGetDouble(const std::string& key, double defaultValue);
};

}  // namespace game
