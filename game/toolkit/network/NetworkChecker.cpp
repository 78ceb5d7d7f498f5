/*
 * Asks one public site per call whether it answers; a failure only moves the shared index, so the
 * next site is tried by the next call, not this one.
 */
#include "game/toolkit/network/NetworkChecker.h"

#include "engine/core/Debug.h"
#include "engine/net/WebRequest.h"
#include "game/toolkit/network/NetworkSettings.h"
#include "game/toolkit/tools/detail/RequestWait.h"

namespace game {

engine::Routine NetworkChecker::CheckGoogleConnectivity(std::function<void(bool connected)> onComplete) {
    const auto& commonurls = NetworkSettings::commonUrls();
    // An index of 4 asks site 1, since 4 % 3 = 1.
    auto request = engine::WebRequest::Head(commonurls[static_cast<size_t>(urlindex % 3)]);
    request->timeout = 10;
    request->SendWebRequest();
    co_await engine::WaitUntil(tools_detail::isDone(*request));
    bool connected = request->result() == engine::WebRequest::Result::Success;
    if (connected) {
        engine::Debug::Log("Network is ok....");
    } else {
        engine::Debug::Log("Network failed....");
        ++urlindex;
    }
    // The request is released before the callback runs; `connected` already holds its result.
    request.reset();
    if (onComplete) onComplete(connected);
}

}  // namespace game
