/*
 * Passes game events on to two optional receivers kept in one shared State, and turns ad payments
 * into threshold events. Each send copies the receiver's pointer under a lock and calls it after
 * the lock is released. SetReceivers has to come before Init, because Init starts just the
 * receivers present at that moment. AdOnpaidEvent filters a report by currency and range, then
 * processTable updates the stored totals under a second lock.
 */
#include "game/toolkit/analytics/OurGameAnalysis.h"

#include <charconv>
#include <mutex>
#include <span>

#include <fmt/format.h>

#include "engine/core/Debug.h"
#include "engine/core/Unicode.h"
#include "engine/prefs/PlayerPrefs.h"

namespace game {
namespace {

using services::AnalyticsParameter;
using services::AnalyticsService;

struct State {
    std::mutex receiversMutex;
    std::shared_ptr<services::StatisticsSource> statistics;
    std::shared_ptr<AnalyticsService> service;
    bool initialized = false;
    std::string appName;
    // Paid reports come from the ad network's threads: one report's read, add and store of the
    // running totals must not interleave with another's, or revenue is lost.
    std::mutex totalsMutex;
};

// Built on first use, which C++ guarantees to happen once even when several threads arrive
// together.
State& state() {
    static State s;
    return s;
}

// Returns a copy, so the receiver stays alive through the caller's call even if SetReceivers
// replaces it meanwhile.
std::shared_ptr<services::StatisticsSource> statistics() {
    std::lock_guard lock(state().receiversMutex);
    return state().statistics;
}

std::shared_ptr<AnalyticsService> service() {
    std::lock_guard lock(state().receiversMutex);
    return state().service;
}

void sendEvent(const std::string& eventName, const std::optional<services::StatisticsSource::Pair>& pair) {
    if (auto s = statistics()) s->sendEvent(eventName, pair);
}

void logServiceEvent(const std::string& name, const std::vector<AnalyticsParameter>& parameters) {
    if (auto s = service()) s->LogEvent(name, parameters);
}

// Without a precision, fmt writes the shortest text that parses back to the same double, so a
// total loses nothing between store and read.
std::string numberText(double value) { return fmt::format("{}", value); }

// The caller holds totalsMutex. For a threshold of 0.01, a stored 0.003 plus 0.004 is kept as
// 0.007; a further 0.005 makes 0.012, which is sent as the event's value, and 0 is stored. One
// report sends at most one event per row, however far it passes the threshold.
void processTable(std::span<const AdRevenueEventConfig> table, double amount) {
    for (const AdRevenueEventConfig& row : table) {
        double total = OurGameAnalysis::PrefsGetDouble(row.EventName, 0.0) + amount;
        if (total >= row.TriggerThreshold) {
            logServiceEvent(row.EventName, {{AnalyticsService::kParameterCurrency, std::string("USD")},
                                            {AnalyticsService::kParameterValue, total}});
            engine::Debug::Log(std::string("onpaid event:") + row.EventName);
            sendEvent(row.EventName, std::nullopt);
            // The event has carried the whole total, so keeping the excess would report it twice.
            total = 0.0;
        }
        engine::PlayerPrefs::SetString(row.EventName, numberText(total));
    }
}

}  // namespace

void OurGameAnalysis::SetReceivers(std::shared_ptr<services::StatisticsSource> statisticsSource,
                                   std::shared_ptr<services::AnalyticsService> analyticsService) {
    std::lock_guard lock(state().receiversMutex);
    state().statistics = std::move(statisticsSource);
    state().service = std::move(analyticsService);
}

void OurGameAnalysis::Init(const std::string& appName, bool isDebug) {
    engine::Debug::Log("OurGameAnalysis init.....");
    state().appName = appName;
    state().initialized = true;
    if (auto s = service()) {
        // The service outlives its check's answer, so the answer may use it.
        AnalyticsService* checked = s.get();
        s->CheckAndFixDependenciesAsync([checked](AnalyticsService::DependencyStatus status) {
            if (status == AnalyticsService::DependencyStatus::Available) {
                checked->SetAnalyticsCollectionEnabled(true);
            } else {
                engine::Debug::LogError(std::string("Could not resolve all analytics dependencies: ") +
                                        services::ToString(status));
            }
        });
    }
    if (auto s = statistics()) s->initAppStatistics(appName, isDebug);
}

bool OurGameAnalysis::IsInitialized() { return state().initialized; }

const std::string& OurGameAnalysis::AppName() { return state().appName; }

void OurGameAnalysis::Event(const std::string& eventName) {
    engine::Debug::Log("event " + eventName);
    sendEvent(eventName, std::nullopt);
    // The prefix is tested on the raw name; cleaning leaves "FB_" as it is.
    if (eventName.starts_with("FB_")) logServiceEvent(ReplaceSpecialCharactersOptimized(eventName), {});
}

void OurGameAnalysis::Event(const std::string& eventName, const std::string& lable) {
    engine::Debug::Log("event " + eventName + " " + lable);
    sendEvent(eventName, services::StatisticsSource::Pair{lable, "default"});
    // The joined name decides, so "FB" with label "x" becomes "FB_x" and qualifies. An empty label
    // adds no underscore.
    std::string longName = eventName;
    if (!lable.empty()) longName += "_" + lable;
    if (!longName.starts_with("FB_")) return;
    const std::string name = ReplaceSpecialCharactersOptimized(longName);
    logServiceEvent(name, {{name, lable}});
}

void OurGameAnalysis::Event(const std::string& eventName, const std::string& lable, const std::string& value) {
    engine::Debug::Log("event " + eventName + " " + lable + " " + value);
    sendEvent(eventName, services::StatisticsSource::Pair{lable, value});
    std::string longName = eventName;
    if (!lable.empty()) longName += "_" + lable;
    // Empty parts are skipped: "FB_Win" with no label and value "3" gives "FB_Win_3".
    if (!value.empty()) longName += "_" + value;
    if (!longName.starts_with("FB_")) return;
    const std::string name = ReplaceSpecialCharactersOptimized(longName);
    logServiceEvent(name, {{name, lable}, {lable, value}});
}

void OurGameAnalysis::AdOnpaidEvent(const std::string& currencyCode, int64_t value) {
    engine::Debug::Log("AdOnpaidEvent.........");
    const double amount = static_cast<double>(value) / 1000000.0;
    // Sent before the checks below, so reports they reject still reach the service, in their own
    // currency: 2500 micro-units go out as 0.0025.
    logServiceEvent(EventNameImpression, {{AnalyticsService::kParameterCurrency, currencyCode},
                                          {AnalyticsService::kParameterValue, amount}});
    if (currencyCode != TargetCurrencyCode) {
        engine::Debug::LogError(fmt::format("AdOnpaidCurrencyCode Error: {0}, Value: {1}", currencyCode, amount));
        Event("AdOnpaidCurrencyCodeErr", currencyCode);
        return;
    }
    // Both bounds are accepted: 0 and exactly 1.0 go on to the totals, while 1000001 micro-units
    // stop here and leave them untouched.
    if (amount > 1.0 || amount < 0.0) {
        Event("AdOnpaidValueErr", numberText(amount) + "_" + currencyCode);
        return;
    }
    // Held over both tables and the save. The mutex is not recursive, so a receiver must not call
    // AdOnpaidEvent while handling a threshold event.
    std::lock_guard lock(state().totalsMutex);
    processTable(BaseRevenueEvents, amount);
    processTable(PerRevenueEvents, amount);
    engine::PlayerPrefs::Save();
}

std::string OurGameAnalysis::ReplaceSpecialCharactersOptimized(const std::string& input) {
    std::string out;
    out.reserve(input.size());
    for (char32_t c : engine::DecodeUtf8(input)) {
        const bool kept = (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || (c >= U'0' && c <= U'9') || c == U'_';
        // The cast loses nothing, since kept characters are all ASCII.
        out += kept ? static_cast<char>(c) : '_';
    }
    return out;
}

double OurGameAnalysis::PrefsGetDouble(const std::string& key, double defaultValue) {
    // A missing key is normal before the first store, so it is not logged as an error.
    if (!engine::PlayerPrefs::HasKey(key)) return defaultValue;
    const std::string text = engine::PlayerPrefs::GetString(key);
    double parsed = 0.0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, parsed);
    // from_chars stops at the first character it cannot use, so "0.5abc" parses as 0.5; comparing
    // ptr with end rejects such text.
    if (ec != std::errc() || ptr != end || text.empty()) {
        engine::Debug::LogError("the number stored under " + key + " cannot be read: '" + text.substr(0, 40) + "'");
        return defaultValue;
    }
    return parsed;
}

}  // namespace game
