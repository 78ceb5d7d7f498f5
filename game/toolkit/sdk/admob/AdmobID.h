#pragma once
// The identifiers the primary ad network gives this application and its ad units. They name the
// game's account at the network and are no secret; the values are the project's own placeholders
// until the maker's account is wired in.

namespace game {

struct AdmobID {
    static constexpr const char* appId = "cadenzo-app~0000000001";
    /// The unit ids the four formats load.
    static constexpr const char* bannerId_auto = "cadenzo-banner/0000000001";
    static constexpr const char* interId_auto = "cadenzo-interstitial/0000000001";
    static constexpr const char* rewardId_auto = "cadenzo-rewarded/0000000001";
    static constexpr const char* appopenId_auto = "cadenzo-appopen/0000000001";
    /// Units the account holds that the game does not load.
    static constexpr const char* bannerId_origin = "cadenzo-banner/0000000002";
    static constexpr const char* nativeId_auto = "cadenzo-native/0000000001";
    static constexpr const char* bannerId_hi = "cadenzo-banner/0000000003";
    static constexpr const char* bannerId_mid = "cadenzo-banner/0000000004";
    static constexpr const char* bannerId_low = "cadenzo-banner/0000000005";
    static constexpr const char* interId_hi = "cadenzo-interstitial/0000000002";
    static constexpr const char* interId_mid = "cadenzo-interstitial/0000000003";
    static constexpr const char* interId_low = "cadenzo-interstitial/0000000004";
    static constexpr const char* rewardId_hi = "cadenzo-rewarded/0000000002";
    static constexpr const char* rewardId_mid = "cadenzo-rewarded/0000000003";
    static constexpr const char* rewardId_low = "cadenzo-rewarded/0000000004";
};

}  // namespace game
