#pragma once
// The second ad network's client as the game uses it: placements loaded and shown by name, every
// answer to a listener. The client may call the listener on a thread of its own.

#include <memory>
#include <string>

namespace services {

enum class PelmoShowCompletionState { Completed, Skipped, Unknown };

/// Receives the second network's answers.
class PelmoAdsListener {
public:
    virtual ~PelmoAdsListener() = default;
    virtual void OnInitializationComplete() = 0;
    virtual void OnInitializationFailed(const std::string& error, const std::string& message) = 0;
    virtual void OnPelmoAdsAdLoaded(const std::string& placementId) = 0;
    virtual void OnPelmoAdsFailedToLoad(const std::string& placementId, const std::string& error,
                                        const std::string& message) = 0;
    virtual void OnPelmoAdsShowFailure(const std::string& placementId, const std::string& error,
                                       const std::string& message) = 0;
    virtual void OnPelmoAdsShowStart(const std::string& placementId) = 0;
    virtual void OnPelmoAdsShowClick(const std::string& placementId) = 0;
    virtual void OnPelmoAdsShowComplete(const std::string& placementId, PelmoShowCompletionState state) = 0;
};

class PelmoAdsClient {
public:
    virtual ~PelmoAdsClient() = default;
    /// Whether the client runs on this platform at all.
    virtual bool IsSupported() const = 0;
    virtual void Initialize(const std::string& gameId, bool testMode, std::shared_ptr<PelmoAdsListener> listener) = 0;
    /// Loads one ad for `placementId`; answered with loaded or failed to load.
    virtual void Load(const std::string& placementId, std::shared_ptr<PelmoAdsListener> listener) = 0;
    /// Shows the loaded ad of `placementId`; answered with start, then complete, or a show failure.
    virtual void Show(const std::string& placementId, std::shared_ptr<PelmoAdsListener> listener) = 0;
};

}  // namespace services
