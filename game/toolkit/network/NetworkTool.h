#pragma once
// The game's idea of whether the internet is usable: `INTERNET_CONNECTION`, refreshed by fetching the
// terms text from the policy text server (`NetworkSettings::policyServerUrl()` + "/protocol/tos.txt").
// The main panel reads it before a level download. Main thread.

#include "engine/core/Routine.h"

namespace game {

class NetworkTool {
public:
    /// The last result of `CheckInternetConnection`; true until the first one completes.
    static inline bool INTERNET_CONNECTION = true;

    /// A routine for the caller to start: fetches the terms text (no time-out of its own) and sets
    /// `INTERNET_CONNECTION` to whether it arrived without a network error or an HTTP error status.
    /// Calls are independent; the one that completes last decides.
    static engine::Routine CheckInternetConnection();

    /// Whether the platform reports reachability by carrier data or local network; logs which.
    static bool IsNetworkReachability();
};

}  // namespace game
