#include "game/toolkit/sdk/AdController.h"

#include "engine/core/Debug.h"

namespace game {
namespace {

AdController::RewardedVideoSource& videoSource() {
    static AdController::RewardedVideoSource source;
    return source;
}

}  // namespace

void AdController::Init() {
    engine::Debug::Log("AdController Init");
    SetInstance(this);
    initialized_ = true;
}

void AdController::Release() {
    engine::Debug::Log("AdController Release");
    initialized_ = false;
}

void AdController::_ShowRewardAd(AdCallback action, const std::string& msg, const std::string& msg2) {
    actionRewardFun = std::move(action);
    EventKey1 = msg;
    EventKey2 = msg2;
    const RewardedVideoSource& source = videoSource();
    if (!source) {
        engine::Debug::Log("rewarded video " + msg + ": no video to show");
        if (actionRewardFun) actionRewardFun(false, AdType::OurAd);
        return;
    }
    const engine::Ref<AdController> self(this);
    source([self](bool watched) {
        AdController* controller = self.get();
        if (!controller || !controller->actionRewardFun) return;
        controller->actionRewardFun(watched, watched ? AdType::Admob : AdType::OurAd);
    });
}

void AdController::_ShowInterstitialAd(AdCallback action) {
    if (action) action(false, AdType::OurAd);
}

void AdController::SetRewardedVideoSource(RewardedVideoSource source) { videoSource() = std::move(source); }

void AdController::RequestRewardAd(AdCallback action, const std::string& msg) {
    if (AdController* controller = GetInstance()) {
        controller->_ShowRewardAd(std::move(action), msg, "");
        return;
    }
    engine::Debug::Log("rewarded video " + msg + ": no ad service");
    if (action) action(false, AdType::OurAd);
}

}  // namespace game
