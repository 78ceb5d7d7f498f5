#pragma once
// The home screen and level picker: one level at a time (title, background, best score, level
// dots), stepping through the ten levels, unlocking a locked level with diamonds or a video,
// downloading a level that is not built in, spending energy to start a run and showing the
// tap-to-start hand, and the buttons to every other menu panel. The selected level's scene is
// preloaded behind it as soon as the level is playable, so a run starts in place.

#include <cstdint>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/core/Routine.h"
#include "engine/core/Transform.h"
#include "game/toolkit/download/DownloadHandler.h"
#include "game/ui/BackKeyPanels.h"
#include "game/ui/UIBase.h"

namespace engine {
class Image;
class Text;
}  // namespace engine

namespace game {

class MainPanel : public UIBase, public GuideHandPanel {
public:
    static constexpr int32_t kUnlockPrice = 300;
    static constexpr int kDownloadTimeout = 180;
    static constexpr float kAutoStartBelow = 0.9f;

    engine::Ref<engine::Transform> mask, retryIcon;
    engine::Ref<engine::Text> LevelName;
    engine::Ref<engine::Text> autoText;
    engine::Ref<engine::GameObject> MainNode, HandNode, UnlockNode;
    /// Child 0: the play icon; child 1: the lock icon.
    engine::Ref<engine::GameObject> StartBtn;
    /// Each has a child "red", the reminder mark.
    engine::Ref<engine::GameObject> DialBtn, AchieveBtn;
    /// The level dots: child i stands for position i; its child 0 is the "selected" marker.
    engine::Ref<engine::Transform> BtnGroup;
    /// Child 1 carries the guide button, interactable while the guide is open for this attempt.
    engine::Ref<engine::Transform> GuideBtn;
    engine::Ref<engine::Text> LvProgress;
    engine::Ref<engine::Image> SceneBg;
    engine::Ref<engine::Transform> loadBtn, loadIcon;
    engine::Ref<engine::Text> loadText;
    /// While set, progress reports leave loadText alone.
    bool DownProgressPause = false;
    /// Found at creation under MainNode; child 1 of each carries its count.
    engine::Ref<engine::Transform> power, diamond;
    /// The position whose title and background are on screen.
    int32_t curLv = 0;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void Update() override;
    void RefreshUI() override;

    void onStartBtnCiick();
    void onLastBtnCiick();
    void onNextBtnCiick();
    void onSelectLevel(int levelNum);
    void onHandNodeBtnCiick();
    void onCloseUnlockNodeClick();
    void onGemUnlockLevelClick();
    void onWatchUnlockLevelClick();
    void onAutoBtnCiick();
    void onSkinBtnCiick();
    void onDialBtnCiick();
    void onPowerBtnCiick();
    void onDiamondBtnCiick();
    void onAchieveBtnCiick();
    void onSetBtnCiick();
    void onGuideBtnClick();
    void onLoadSceneClick();

    void onDownComplete(const std::string& msg, const std::string& taskName);
    void onDownProgress(float prg, int64_t currLength, int64_t totalLength, const std::string& taskName);
    void onDownError(ErrorCode code, const std::string& msg, const std::string& taskName);
    void onDownNetError(ErrorCode code, const std::string& msg, const std::string& taskName);
    engine::Routine onDownTimeout(std::string taskName);
    void cancleDownProgressPause();

    /// Closes the tap-to-start hand (the back key): back to the menu, the energy stays spent.
    void CloseHandNode() override;
    bool IsHandShowing() const override { return HandNode && HandNode->activeSelf(); }
    void hidePanel();
    void showAchieveRed();
    /// Whether any achievement can be claimed.
    static bool isAchieve();

    /// The current level's row is unlocked (stored, or opened for this process).
    bool IsUnlocked() const;
    /// The current level can be played without a download (built in, downloaded, or locked).
    bool IsAvailable() const;
    /// The lower-case song name of the current level: its bundle and download task.
    std::string TaskName() const;
    /// Where a level's bundle is downloaded from: the bundle folder of the content server, the
    /// resource version, and the task name as one path segment ("dragon quest" as "dragon%20quest").
    static std::string BundleUrl(const std::string& taskName);

private:
    void BindButtons();
    void WriteCounts();
    void ShowTitleAndBackground();
    void ShowStartIcons();
    void ShowDots();
    void ShowPlayableOrDownload(bool progressPause);
    void StepTo(int32_t position, bool stored);
    void CloseUnlockOffer();
    /// The achievements button's reminder mark, shown while an achievement can be claimed.
    void ShowAchieveMark();
    void UnlockedNow();
    void ShowHand();
    void SetGuideInteractable(bool on);
    bool GuideInteractable() const;
    bool Showing(const engine::Ref<engine::Transform>& part) const;
    void OpenLineGuide();
    void DownloadFailed(const std::string& msg, const std::string& taskName, const char* event);
    engine::Routine AutoStart();

    bool autoStartPending_ = false;
    bool checking_ = false;
};

}  // namespace game
