#pragma once
// The static analytics facade: game events to the maker's statistics library and revenue events to
// the analytics service.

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
};

}  // namespace game
