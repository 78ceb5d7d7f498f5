#pragma once
// The energy bar at the top of the menus: the energy count ("7/10"), the time to the next point or
// what is left of unlimited energy, and the refill itself (one point every three minutes up to ten,
// counted from the stored period start, with a catch-up for time spent away). The panel manager
// keeps it on screen and hides it by scale only, so its one-second tickers keep running.

#include <cstdint>

#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/core/Transform.h"
#include "game/ui/UIBase.h"

namespace game {

class UserDataPanel : public UIBase {
public:
    /// Energy cap of the time refill, and the refill period per point in milliseconds.
    static constexpr int32_t kMaxPower = 10;
    static constexpr int64_t kRefillMs = 180000;

    /// Carries the energy text.
    engine::Ref<engine::Transform> power;
    /// Carries the countdown text; its parent is the countdown box.
    engine::Ref<engine::Transform> timeText;
    /// The unlimited-energy mark.
    engine::Ref<engine::GameObject> infinite;
    /// Shown instead of the energy text while ads are removed.
    engine::Ref<engine::GameObject> removeAd;
    /// Copy of the stored end of unlimited energy (ms since the epoch).
    int64_t InfinitePowerTime = 0;
    /// The time of the next point: stored period start + kRefillMs.
    int64_t ReducePowerTime = 0;
    /// Set while the unlimited-energy ticker runs.
    bool DownTimeing = false;
    /// Set while the refill ticker runs.
    bool PowerDownTimeing = false;
    /// Copy of the energy.
    int32_t powerNum = 0;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void RefreshUI() override;

    /// The energy box was tapped: opens the energy panel unless another offer is on screen.
    void onPowerBtnCiick();
    /// The refill ticker's step, a second after it was started.
    void RecoverDownTime();
    /// The unlimited-energy ticker's step, a second after it was started.
    void InfiniteDownTime();

private:
    void OnRecordSaved();
    void WritePowerText();
    void ShowCountdown(int64_t remainingMs);
    void HideCountdownBox();
    void StartRefillTicker();
    void StartInfiniteTicker();
    void StopTickers();
    void ShowRemoveAd();
};

}  // namespace game
