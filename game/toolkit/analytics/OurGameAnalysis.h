#pragma once
// The static analytics facade: game events to the maker's statistics library and revenue events to
// the analytics service.

#include <cstdint>
#include <string>

namespace game {

class OurGameAnalysis {
public:
    /// Starts the facade for `appName`; called once at start-up by SDKManager.
    static void Init(const std::string& appName, bool isDebug);

    /// True once Init has run.
    static bool IsInitialized();
    /// The application name given to Init (empty before).
    static const std::string& AppName();

    /// A game event with one label ("SucceedLevel", "Level03"); written to the log as
    /// "event SucceedLevel Level03" until a statistics receiver is wired in.
    static void Event(const std::string& eventName, const std::string& lable);

    // --- the ad stack's events (written to the log until a statistics receiver is wired in) ---
    /// A name-only event: "event NAME".
    static void Event(const std::string& eventName);
    /// A two-label event: "event NAME LABLE VALUE".
    static void Event(const std::string& eventName, const std::string& lable, const std::string& value);
    /// A paid-impression report, `value` in millionths of `currencyCode`; may come from any thread.
    static void AdOnpaidEvent(const std::string& currencyCode, int64_t value);
};

}  // namespace game
