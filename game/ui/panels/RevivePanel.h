#pragma once
// The revive offer after a death past a checkpoint: continue from the checkpoint for a heart, for
// diamonds (15, 20, 25 in one run) or for a video, within a five-second countdown around the offer
// (the close button shows after two seconds). The countdown holds while a shop covers the panel;
// declining opens the level-complete panel.

#include <cstdint>

#include "engine/core/Object.h"
#include "engine/core/Routine.h"
#include "engine/core/Transform.h"
#include "engine/tween/Tween.h"
#include "game/ui/UIBase.h"

namespace engine {
class Button;
class Image;
class Text;
}  // namespace engine

namespace game {

class RevivePanel : public UIBase {
public:
    /// The countdown's length in seconds.
    static constexpr int32_t kSeconds = 5;

    /// The countdown number.
    engine::Ref<engine::Text> TimeLab;
    /// The radial fill around it, from 1 to 0.
    engine::Ref<engine::Image> CirMask;
    /// Seconds left.
    int32_t TotalTime = kSeconds;
    /// The diamond revive; its first child's text shows the price ("X15").
    engine::Ref<engine::Button> RestartBtn;
    /// Declines the offer; hidden for the first two seconds.
    engine::Ref<engine::Button> CloseBtn;
    /// The heart revive, shown when the player has a heart.
    engine::Ref<engine::Button> HeartBtn;
    /// The video revive, shown when the player has none.
    engine::Ref<engine::Button> WatchBtn;
    /// The children "power", "diamond" and "heart"; the text on each one's second child shows the count.
    engine::Ref<engine::Transform> power, diamond, heart;
    /// The running fill tween.
    engine::TweenPtr CirMaskTween;
    /// The countdown is held while a shop covers the panel.
    bool IsPause = false;

    /// The diamond price of the next diamond revive of this run.
    static int32_t RevivePrice();

    void Awake() override;
    void OnDestroy() override;
    void Update() override;
    void OnShow(bool animation) override;

    void onHeartBtnCiick();
    void onRestartBtnCiick();
    void onWatchBtnCiick();
    void onCancelBtnCiick();
    void onDiamondBtnCiick();
    /// Hides the energy bar and this panel.
    void hidePanel();
    /// The countdown: a step at once, then one a second, until it has passed zero.
    engine::Routine DownTime();

private:
    void WriteCounts();
    void StartOffer();
    /// A granted revive: the panel closes and the main panel resumes the run from the checkpoint.
    void Granted();
};

}  // namespace game
