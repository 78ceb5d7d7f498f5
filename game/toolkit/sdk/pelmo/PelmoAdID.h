#pragma once
// The identifiers the second ad network gives this application: its game ids and placement names.
// The game ids are the project's own placeholders until the maker's account is wired in.

namespace game {

struct PelmoAdID {
    static constexpr const char* pelmoAdIosGameId = "0000001";
    static constexpr const char* pelmoAdAndroidGameId = "0000002";
    static constexpr const char* pelmoAdInterstitialiOS = "Interstitial_iOS";
    static constexpr const char* pelmoAdRewardediOS = "Rewarded_iOS";
    static constexpr const char* pelmoAdInterstitialAndroid = "Interstitial_Android";
    static constexpr const char* pelmoAdRewardedAndroid = "Rewarded_Android";
};

}  // namespace game
