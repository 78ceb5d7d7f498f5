#pragma once
// The two shops of the menus: the energy panel (diamonds for energy) and the diamond panel (free
// diamonds for rewarded videos, five a day, the day ending at midnight UTC+8). Both show their
// counts, fly the bought icons to their counter and credit the amount 1.2 s later.

#include <cstdint>

#include "engine/core/Object.h"
#include "engine/core/Transform.h"
#include "game/ui/UIBase.h"

namespace engine {
class Button;
class Text;
}  // namespace engine

namespace game {

class PowerPanel : public UIBase {
public:
    /// The small exchange (type 1) and the large one (any other type): price in diamonds, energy gained.
    static constexpr int32_t kSmallPrice = 50, kSmallGain = 10, kLargePrice = 250, kLargeGain = 50;

    /// The children "power" and "diamond", found at creation; child 1 of `diamond` carries the
    /// diamond count, the child "icon" of `power` is where the icons fly.
    engine::Ref<engine::Transform> power;
    engine::Ref<engine::Transform> diamond;
    /// Energy to add when the icons arrive.
    int32_t darwNum = 0;

    void Awake() override;
    void OnEnable() override;
    void OnDestroy() override;

    void onExchangeBtnClick(int type);
    void onDiamondBtnCiick();
    /// Credits the pending energy.
    void CollectCoin();
    void HidePanel();

private:
    void WriteCounts();
};

class DiamondPanel : public UIBase {
public:
    /// Diamonds per video and videos per day.
    static constexpr int32_t kVideoGems = 30, kVideosPerDay = 5;

    /// Videos left today.
    engine::Ref<engine::Text> WatchCount;
    /// Watch a video.
    engine::Ref<engine::Button> WatchBtn;
    /// The children "power" and "diamond"; child 1 of each carries its count, the child "icon" of
    /// `diamond` is where the icons fly.
    engine::Ref<engine::Transform> power;
    engine::Ref<engine::Transform> diamond;
    /// Diamonds to add when the icons arrive.
    int32_t darwNum = 0;
    /// Copy of today's claims.
    int32_t DailyGemsCount = 0;

    void Awake() override;
    void OnEnable() override;
    void OnDestroy() override;

    void onAdBtnClick();
    /// Credits the pending diamonds.
    void CollectCoin();
    void onPowerBtnCiick();
    void HidePanel();

private:
    void WriteCounts();
    void ShowClaimsLeft();
};

}  // namespace game
