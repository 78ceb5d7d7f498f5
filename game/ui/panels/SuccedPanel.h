#pragma once
// The level-complete panel, shown at the end of every run that takes no revive: the level, the
// progress reached, the run's crowns and diamonds with what they earn, the best score, and the way
// on (next level, retry, home, or a tripled reward for a video).

#include <cstdint>

#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/core/Transform.h"
#include "game/ui/UIBase.h"

namespace engine {
class Animator;
class Text;
}  // namespace engine

namespace game {

class SuccedPanel : public UIBase {
public:
    /// Width of the progress bar, moved along local X.
    static constexpr float kBarWidth = 546.0f;
    /// Where the reward rows wait before they slide in.
    static constexpr float kRowsOut = 720.0f;
    /// Time since the last rate prompt before another may show (48 hours).
    static constexpr int64_t kRateAgainMs = 172800000;

    engine::Ref<engine::Text> LevelName;
    engine::Ref<engine::Text> percent;
    /// The new-best note.
    engine::Ref<engine::Text> tips;
    engine::Ref<engine::Transform> scrollbar;
    /// Plays "crown0", or "crown" + the crown count.
    engine::Ref<engine::Animator> crowns;
    engine::Ref<engine::Text> CrownCount, DiamondCount;
    engine::Ref<engine::Text> CrownDraw, DiamondDraw;
    engine::Ref<engine::Text> DiamondPercent;
    engine::Ref<engine::Transform> Draw1, Draw2;
    engine::Ref<engine::GameObject> HomeBtn, NextBtn, ClaimBtn, RetryBtn, CloseBtn;
    /// Diamonds earned by crowns and by collected diamonds.
    int32_t CrownDrawNum = 0;
    int32_t DiamondDrawNum = 0;
    /// The children "power" and "diamond"; the second child of each shows the count.
    engine::Ref<engine::Transform> power, diamond;

    /// Diamonds a run earns for `crowns` crowns (0, 3, 6, 10; 0 above three).
    static int32_t CrownReward(int32_t crowns);

    void Awake() override;
    void OnDestroy() override;
    void OnShow(bool animation) override;

    void onNextBtnClick();
    void onRestartBtnClick();
    void onHomeBtnClick();
    void onClaimBtnClick();
    void ShowCloseBtn();
    /// Credits the base reward and closes.
    void CollectCoin();
    /// Credits the tripled reward and closes.
    void CollectCoin3();
    void ClosePanel();
    void hidePanel();

private:
    void WriteCounts();
    void Present();
    void SetButtonsUsable(bool usable);
    void Collect();
    void MoveOn();
    void ShowChoices();
    int32_t BaseReward() const { return CrownDrawNum + DiamondDrawNum; }
    bool won_ = false;
};

}  // namespace game
