/*
 * Offers two separate answers about the network: one fetches a real page and stores the outcome in
 * the shared flag, the other only asks the platform and leaves the flag alone.
 */
#include "game/toolkit/network/NetworkTool.h"

#include "engine/core/Application.h"
#include "engine/core/Debug.h"
#include "engine/net/WebRequest.h"
#include "game/toolkit/network/NetworkSettings.h"
#include "game/toolkit/tools/detail/RequestWait.h"

namespace game {

engine::Routine NetworkTool::CheckInternetConnection() {
    auto request = engine::WebRequest::Get(NetworkSettings::policyServerUrl() + "/protocol/tos.txt");
    request->SendWebRequest();
    co_await engine::WaitUntil(tools_detail::isDone(*request));
    // Written only here, after the wait, so readers see the previous result while a check is
    // running.
    INTERNET_CONNECTION = request->result() == engine::WebRequest::Result::Success;
}

bool NetworkTool::IsNetworkReachability() {
    switch (engine::Application::internetReachability()) {
    case engine::NetworkReachability::ReachableViaCarrierDataNetwork:
        engine::Debug::Log("当前使用的是移动网络");
        return true;
    case engine::NetworkReachability::ReachableViaLocalAreaNetwork:
        engine::Debug::Log("当前使用的是：WiFi");
        return true;
    // Leaves the switch for the shared "not connected" message and false below.
    case engine::NetworkReachability::NotReachable: break;
    }
    engine::Debug::Log("当前没有联网，请您先联网后再进行操作！");
    return false;
}

}  // namespace game
