#pragma once
// The ad pacing facade: which ad to show when, and the reward callbacks. A toolkit service, made,
// started and released by SDKManager on the root object.

#include "game/toolkit/common/Singleton.h"

namespace game {

class AdController : public Singleton<AdController> {
public:
    /// Starts the service (once, from SDKManager).
    void Init() override;
    /// Stops the service at quit.
    void Release() override;

    /// True between Init and Release.
    bool IsInitialized() const { return initialized_; }

private:
    bool initialized_ = false;
};

}  // namespace game
