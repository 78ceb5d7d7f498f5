#pragma once
// The cross-promotion manager: the maker's other applications. A toolkit service, made, started and
// released by SDKManager on the root object.

#include <string>
#include <vector>

#include "game/toolkit/common/Singleton.h"

namespace game {

/// One promoted application.
struct AppData {
    std::string name, description, packageName, appId;
    std::string iconPath_down, gifPath_down, bannerPath_down;
    std::string iconPath, gifPath, bannerPath;
};

class PromoManager : public Singleton<PromoManager> {
public:
    /// The promoted applications, in list order (empty until a list has been read).
    std::vector<AppData> appList;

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
