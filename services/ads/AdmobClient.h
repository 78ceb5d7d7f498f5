#pragma once
// The primary ad network's client as the game uses it: initialisation, the application-state
// notifier, loads of the three full-screen formats, banner views and the device scale. A client may
// call every completion and event on a thread of its own; the receiver hands them on.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace services {

/// A paid-impression report: `valueMicros` in millionths of `currencyCode`.
struct AdValue {
    int64_t valueMicros = 0;
    std::string currencyCode;
};

/// Why a load, a show or a consent step failed.
struct AdError {
    int code = 0;
    std::string message;
    /// "code: message", for the log.
    std::string ToString() const { return std::to_string(code) + ": " + message; }
};

/// What a rewarded ad grants once its video has been watched far enough.
struct Reward {
    double amount = 0;
    std::string type;
};

enum class AppState { Background, Foreground };
enum class AdFormat { Interstitial, Rewarded, AppOpen };
enum class AdPosition { Top, Bottom };

/// A banner size in density-independent units.
struct AdSize {
    int width = 0;
    int height = 0;
};

/// A mediation adapter's state after initialisation: 0 not ready, 1 initialised.
struct AdapterStatus {
    std::string name;
    int state = 0;
};

/// The events of one full-screen ad. Called on the client's thread; any of them may be empty.
struct FullScreenAdEvents {
    std::function<void(AdValue)> OnAdPaid;
    std::function<void()> OnAdImpressionRecorded;
    std::function<void()> OnAdClicked;
    std::function<void()> OnAdFullScreenContentOpened;
    std::function<void()> OnAdFullScreenContentClosed;
    std::function<void(AdError)> OnAdFullScreenContentFailed;
};

/// A loaded interstitial, rewarded or app-open ad.
class FullScreenAd {
public:
    virtual ~FullScreenAd() = default;
    /// Whether Show would open it now (loaded, not yet shown, not destroyed).
    virtual bool CanShowAd() const = 0;
    /// Opens it; `onUserEarnedReward` (rewarded ads only, may be empty) is called when the reward is earned.
    virtual void Show(std::function<void(Reward)> onUserEarnedReward = {}) = 0;
    /// Releases it; no event comes after this.
    virtual void Destroy() = 0;
    /// The network's description of the answer that filled it (logged).
    virtual std::string GetResponseInfo() const = 0;
    /// Replaces the event handlers.
    virtual void SetEvents(FullScreenAdEvents events) = 0;
};

/// The events of a banner view. Called on the client's thread; any of them may be empty.
struct BannerViewEvents {
    std::function<void()> OnBannerAdLoaded;
    std::function<void(AdError)> OnBannerAdLoadFailed;
    std::function<void(AdValue)> OnAdPaid;
    std::function<void()> OnAdImpressionRecorded;
    std::function<void()> OnAdClicked;
    std::function<void()> OnAdFullScreenContentOpened;
    std::function<void()> OnAdFullScreenContentClosed;
};

/// A banner view at an edge of the screen; it refreshes its ad by itself once loaded.
class BannerView {
public:
    virtual ~BannerView() = default;
    virtual void LoadAd() = 0;
    virtual void Show() = 0;
    virtual void Hide() = 0;
    /// Removes the view; no event comes after this.
    virtual void Destroy() = 0;
    /// Height on the screen in pixels (0 before a load).
    virtual float GetHeightInPixels() const = 0;
    virtual std::string GetResponseInfo() const = 0;
    virtual void SetEvents(BannerViewEvents events) = 0;
};

class AdmobClient {
public:
    using InitCompletion = std::function<void(std::vector<AdapterStatus>)>;
    using LoadCompletion = std::function<void(std::shared_ptr<FullScreenAd> ad, std::optional<AdError> error)>;

    virtual ~AdmobClient() = default;
    /// Starts the client; `onComplete` gets the mediation adapters' states.
    virtual void Initialize(InitCompletion onComplete) = 0;
    /// Called with every change of the application's state (foreground, background).
    virtual void SetAppStateListener(std::function<void(AppState)> listener) = 0;
    /// Loads one ad of `format` for `unitId`; `onComplete` gets the ad or the error (both empty: a fault).
    virtual void Load(AdFormat format, const std::string& unitId, LoadCompletion onComplete) = 0;
    /// The anchored adaptive banner size for a portrait screen `widthDp` units wide.
    virtual AdSize PortraitAnchoredAdaptiveBannerSize(int widthDp) const = 0;
    /// A banner view, not yet loaded.
    virtual std::shared_ptr<BannerView> CreateBannerView(const std::string& unitId, AdSize size,
                                                         AdPosition position) = 0;
    /// Pixels per density-independent unit.
    virtual float DeviceScale() const = 0;
};

}  // namespace services
