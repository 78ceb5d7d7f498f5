#pragma once
// The daily sign-in calendar: seven days, each claimed once when offered, plainly or doubled by a
// rewarded video. The first cycle has its own table and ends with the skin "Panda"; every later
// cycle ends with 100 bonus diamonds. Days count claims, not calendar dates.

#include <array>
#include <cstdint>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/core/Routine.h"
#include "engine/core/Transform.h"
#include "game/ui/UIBase.h"

namespace engine {
class Button;
}

namespace game {

/// One day's reward.
struct SignDraw {
    /// 0 minutes of unlimited energy, 1 diamonds, 2 energy, 3 revive hearts.
    int32_t Type = 0;
    int32_t Count = 0;
};

class SignPanel : public UIBase {
public:
    static constexpr int kDays = 7;
    /// The skin the first cycle ends with ("Panda").
    static constexpr int32_t kBonusSkin = 8;
    /// Diamonds that end every later cycle.
    static constexpr int32_t kBonusDiamonds = 100;

    /// The seven-day layouts of the first and of later cycles. Children 0 to 6 are the days (child 0
    /// the unclaimed face with the "today" highlight as its child 0, child 4 the claimed mark);
    /// child 7 carries the progress text as its child 0.
    engine::Ref<engine::GameObject> Items1, Items2;
    engine::Ref<engine::Button> DoubleBtn, ClaimBtn;
    /// The bonus-skin view, shown after the first cycle's last claim.
    engine::Ref<engine::GameObject> ExtraDraw;
    /// The layout and the table in use.
    engine::Ref<engine::GameObject> useItem;
    std::array<SignDraw, kDays> UseSignDrawArray{};
    /// The counters "power", "diamond", "heart": child 1 carries the count, child "icon" is where
    /// the icons fly.
    engine::Ref<engine::Transform> power, diamond, heart;
    /// The claims of the current cycle, read when enabled.
    std::vector<int64_t> SignRate;
    std::array<SignDraw, kDays> SignDrawArray1{}, SignDrawArray2{};

    /// True while the panel's own close is handing back to the main panel, whose refresh must not
    /// offer the sign-in again at once.
    static bool HandingBack();

    void Awake() override;
    void OnEnable() override;
    void OnDestroy() override;

    /// Builds both reward tables.
    void InitSignDrawInfo();
    void OnClaimBtnClick();
    void OnDoubleBtnClick();
    void OnUseSkinBtnClick();
    void onPowerBtnCiick();
    void onDiamondBtnCiick();
    /// Closes the sign-in and shows the main panel.
    void HidePanel();
    /// Makes both buttons usable again, unless a claim is under way.
    void resetbtn();
    /// Flies the icons of a reward type to its counter (nothing for unlimited energy).
    void CollectCoin(int type);
    /// Credits the day's reward 1.2 s after the claim, records the claim and ends the cycle on its
    /// seventh day.
    engine::Routine SignFinsh(bool isBouble, SignDraw signDraw);

private:
    void WriteCounts();
    void SetButtons(bool usable);
    void SetClosable(bool closable);
    /// Marks the next day claimed, the mark growing in over `seconds`, and moves the progress on.
    void ShowClaimed(float seconds);
    void SetProgress(size_t claimed);
    /// The day being claimed, or -1 when the cycle is full.
    int NextDay() const;
    /// A claim of this showing has started (plainly or by a watched video); nothing more is
    /// claimed until the panel is shown again.
    bool claiming_ = false;
    /// The card's close button: it waits while a claim is being credited.
    engine::Ref<engine::Button> closeBtn_;
};

}  // namespace game
