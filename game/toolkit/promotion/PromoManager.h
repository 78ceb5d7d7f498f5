#pragma once
// The cross-promotion manager: the maker's other applications. A toolkit service, made, started and
// released by SDKManager on the root object.

#include "game/toolkit/common/Singleton.h"

namespace game {

class PromoManager : public Singleton<PromoManager> {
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
