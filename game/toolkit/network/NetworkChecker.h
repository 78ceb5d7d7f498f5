#pragma once
// Whether the internet answers: a HEAD request to one of the well-known public sites of
// `NetworkSettings::commonUrls()`, moving on to the next site after each failure. Only the first three
// sites of the list are ever asked. The ad pacing facade runs it periodically. Main thread.

#include <cstdint>
#include <functional>

#include "engine/core/Routine.h"

namespace game {

class NetworkChecker {
public:
    /// Selects the site to ask (modulo 3); advanced after each failure, never reset.
    static inline int32_t urlindex = 0;

    /// A routine for the caller to start: asks the current site (10 s time-out), logs "Network is
    /// ok...." or "Network failed....", and calls `onComplete` once with the answer.
    static engine::Routine CheckGoogleConnectivity(std::function<void(bool connected)> onComplete);
};

}  // namespace game
