#pragma once
// The primary ad network's manager. A toolkit service, made, started and released by SDKManager on
// the root object.

#include "game/toolkit/common/Singleton.h"

namespace game {

class AdmobManager : public Singleton<AdmobManager> {
public:
    /// Starts the service (once, from SDKManager).
    void Init() override;
    /// Stops the service at quit.
    void Release() override;

    /// Asks the ad formats to load their first ads; nothing to load while no ad network is wired in.
    void ToAdmobPreloadAds();

    /// True between Init and Release.
    bool IsInitialized() const { return initialized_; }

private:
    bool initialized_ = false;
};

}  // namespace game
