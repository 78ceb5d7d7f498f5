#pragma once
// The primary ad network's user-consent service as the game uses it. Completions may come on a
// thread of the service's own.

#include <functional>
#include <optional>
#include <string>

namespace services {

class ConsentService {
public:
    /// Empty on success, else the error text.
    using Completion = std::function<void(std::optional<std::string> error)>;

    virtual ~ConsentService() = default;
    /// Asks for the consent information of this user; `tagForUnderAgeOfConsent` marks the request.
    virtual void Update(bool tagForUnderAgeOfConsent, Completion onComplete) = 0;
    /// Whether ads may be requested: the answer stored so far (from an earlier start, or a form).
    virtual bool CanRequestAds() const = 0;
    /// Shows the consent form when the last update said one is required; `onDismissed` comes when it
    /// has been answered (at once when none is needed).
    virtual void LoadAndShowConsentFormIfRequired(Completion onDismissed) = 0;
};

}  // namespace services
