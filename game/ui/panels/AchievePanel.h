#pragma once
// The achievements: five rows under `Content` ("achieve1" to "achieve5"), each with its progress
// ("termText") and a claim button ("getBtn") usable exactly while the achievement can be claimed.
// A claim consumes its progress at once, flies the reward icons and pays 1.2 s later; until every
// pending payment has landed the close button is off and hiding leaves the panel open, so no
// reward is lost with the panel. The main panel's reminder mark asks the same conditions
// (CanClaim).

#include <cstdint>
#include <string>

#include "engine/core/Object.h"
#include "engine/core/Routine.h"
#include "engine/core/Transform.h"
#include "game/ui/UIBase.h"

namespace engine {
class Button;
}

namespace game {

class AchievePanel : public UIBase {
public:
    /// The first three achievements are repeatable: each claim consumes this much progress.
    static constexpr int32_t kRepeatTarget = 10;
    /// Seconds from a claim to its payment (the flying icons have landed by then).
    static constexpr float kCreditDelay = 1.2f;
    /// The panel's place among the panel manager's children when shown: under the shops and the bar.
    static constexpr int kSiblingIndex = 13;

    /// The children "power" and "diamond", found at creation; child 1 of each carries its count, the
    /// child "icon" of each is where the icons fly.
    engine::Ref<engine::Transform> power;
    engine::Ref<engine::Transform> diamond;
    /// Closes the panel; off while a payment is pending.
    engine::Ref<engine::Button> closeBtn;
    /// Holds the five achievements by name.
    engine::Ref<engine::Transform> Content;
    /// Cleared when the panel is enabled; nothing else reads it.
    int32_t darwNum = 0;

    /// Whether achievement `type` (1 to 5) can be claimed now; false for any other type.
    static bool CanClaim(int type);
    /// Level unlocks stored in the record beyond the first level (process-only unlocks do not count).
    static int32_t StoredUnlocksBeyondFirst();

    void Awake() override;
    void OnEnable() override;
    void OnDestroy() override;
    /// Plays "popOut"; the panel goes away only when no payment is pending. Multi-touch comes back.
    void OnHide(bool animation) override;

    /// Claims achievement `type` (1 to 5); any other type only redraws the rows.
    void onGetBtnClick(int type);
    void onPowerBtnCiick();
    void onDiamondBtnCiick();
    /// The close button: tells the main panel to look at its mark again, hides this panel and
    /// shows the one it was opened from.
    void HidePanel();

    /// Redraws the five rows from the record.
    void RefreshView();
    void refreshCollectCrown(int32_t CollectCrown);
    void refreshReviveCount(int32_t ReviveCount);
    void refreshWatchVideoCount(int32_t WatchVideoCount);
    void refreshFirstSuccedCount(int32_t FirstSuccedCount);
    void refreshUnlockLevelCount(int32_t UnlockLevelCount);
    /// Flies the diamond icons (type 1) or the energy icons (type 2 and any other but 0) from the
    /// panel's centre to their counter.
    void CollectCoin(int type);
    /// Waits 1.2 s, then pays `num` diamonds (type 1) or energy (type 2); the last pending payment
    /// turns the close button back on.
    engine::Routine AddCoin(int type, int num);

    /// Payments started and not yet made.
    int pendingCredits() const { return pendingCredits_; }

private:
    void WriteCounts();
    void ShowRow(int type, const std::string& progress, bool claimable);
    void Pay(int type, int num);

    int pendingCredits_ = 0;
};

}  // namespace game
