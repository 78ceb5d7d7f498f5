/*
 * Runs the home screen: it shows the selected level, steps between levels, unlocks or downloads
 * them, and starts a run. The level index lives in GameManager, and the panel keeps its own copy
 * so RefreshUI can tell whether the level changed elsewhere. What the screen offers follows from
 * two questions, whether the level is unlocked and whether its scene can be loaded. Starting takes
 * two taps: the start button charges a cube and brings up the hand, and tapping the hand begins
 * the run. Downloads sit in a shared map keyed by bundle name, so they carry on while the player
 * looks at other levels.
 */
#include "game/ui/panels/MainPanel.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "engine/core/Debug.h"
#include "engine/core/SceneManager.h"
#include "engine/net/WebRequest.h"
#include "engine/reflect/ComponentRegistry.h"
#include "engine/render/Sprite.h"
#include "engine/resources/Resources.h"
#include "engine/tween/TransformTweens.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/config/GameConfig.h"
#include "game/data/PlayerLocalData.h"
#include "game/events/EventManager.h"
#include "game/events/GameEvents.h"
#include "game/gameplay/GameManager.h"
#include "game/gameplay/LineController.h"
#include "game/toolkit/analytics/OurGameAnalysis.h"
#include "game/toolkit/download/DownloadManager.h"
#include "game/toolkit/network/NetworkTool.h"
#include "game/toolkit/tools/TimeUtil.h"
#include "game/ui/UIManager.h"
#include "game/ui/panels/AchievePanel.h"
#include "game/ui/panels/PanelParts.h"
#include "game/ui/panels/SignPanel.h"

namespace game {
namespace {

using panel_parts::CurrentRow;
using panel_parts::SetActive;
using panel_parts::Toast;

// A missing node counts as hidden, so callers can pass an unset reference straight in.
bool activeSelf(const engine::GameObject* go) { return go && go->activeSelf(); }
// Gives null for a missing object or too few children. Only the upper bound is tested, so the
// index must not be negative; callers here use 0 and 1.
engine::Transform* childOf(engine::GameObject* go, int index) {
    if (!go || index >= go->transform()->childCount()) return nullptr;
    return go->transform()->GetChild(index);
}
void tap() { panel_parts::PlaySound("tap"); }

/// Downloads that ended in one of their own callbacks, released a frame later (never inside the call).
std::vector<std::shared_ptr<Downloader>>& retired() {
    // One list for the whole process, created on first use. Update empties it, and the completion
    // and failure handlers add to it.
    static std::vector<std::shared_ptr<Downloader>> list;
    return list;
}

}  // namespace

// --- state ---

std::string MainPanel::TaskName() const {
    // The result serves as download map key, file name in the save folder and last part of the
    // address, so all three must keep using this one function. It is empty when there is no
    // current row.
    const SongData* row = CurrentRow();
    return row ? GameConfig::BundleName(row->SongName()) : std::string();
}

// Percent-encodes the bundle name byte by byte, leaving only letters, digits and four punctuation
// marks as they are. A space (0x20) gives high half 2 and low half 0, so "a b" becomes "a%20b"; a
// two-byte UTF-8 letter becomes two escapes.
std::string MainPanel::BundleUrl(const std::string& taskName) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string segment;
    // The bytes must be unsigned: as a signed char, a byte above 0x7F would be negative and the
    // shift below would index before the start of kHex.
    for (unsigned char c : taskName) {
        const bool unreserved = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                                c == '-' || c == '.' || c == '_' || c == '~';
        if (unreserved) {
            segment += static_cast<char>(c);
        } else {
            segment += '%';
            segment += kHex[c >> 4];
            segment += kHex[c & 15];
        }
    }
    // Only the slash after the version is added here, so any separator between the base address
    // and the version has to be part of one of those two strings.
    return GameConfig::scenelistURL() + GameManager::Instance()->resVersion + "/" + segment;
}

// There are two records of an unlock: the flag on the song row, which a gem purchase sets, and the
// game manager's list, which a watched video extends. Either is enough, and without a current row
// the list alone decides.
bool MainPanel::IsUnlocked() const {
    const GameManager* gm = GameManager::Instance();
    const SongData* row = CurrentRow();
    if (row && row->IsUnlock()) return true;
    return std::find(gm->UnlockLevels.begin(), gm->UnlockLevels.end(), gm->curLevelID) != gm->UnlockLevels.end();
}

// Tries the scenes the build can load first, then a downloaded file in the save folder. A locked
// level also answers true, so true alone does not mean the scene is there; callers that go on to
// load it ask IsUnlocked as well.
bool MainPanel::IsAvailable() const {
    const SongData* row = CurrentRow();
    if (!row) return false;
    if (engine::SceneManager::sceneSource() && engine::SceneManager::CanLoadScene(row->SongName())) return true;
    if (DownloadManager::checkFileExists(GameConfig::saveDataURL() + TaskName())) return true;
    return !IsUnlocked();  // a locked level shows its lock, never the download button
}

bool MainPanel::Showing(const engine::Ref<engine::Transform>& part) const {
    return part && part->gameObject()->activeSelf();
}

// The guide's open state is kept in the interactable flag of the button on child 1, not in a
// field. A guide with fewer than two children reads as closed.
bool MainPanel::GuideInteractable() const {
    engine::Transform* guide = GuideBtn.get();
    if (!guide || guide->childCount() < 2) return false;
    auto* button = guide->GetChild(1)->GetComponent<engine::Button>();
    return button && button->interactable();
}

void MainPanel::SetGuideInteractable(bool on) {
    engine::Transform* guide = GuideBtn.get();
    if (!guide || guide->childCount() < 2) return;
    if (auto* button = guide->GetChild(1)->GetComponent<engine::Button>()) button->set_interactable(on);
}

// Does nothing while no line controller exists. Callers that change OpenGuide set it before
// calling this.
void MainPanel::OpenLineGuide() {
    if (LineController* line = GameManager::Instance()->lineController.get()) line->OpenGuide();
}

// --- creation and life ---

void MainPanel::Awake() {
    UIManager::Instance()->ShowPanel(UIManager::USERDATAPANEL, false, UIManager::MAINPANEL);
    // Taking the current level now keeps the first RefreshUI out of its level-changed branch, so
    // the first-install start and the revive handling there can be reached.
    curLv = GameManager::Instance()->curLevelID;
    ShowTitleAndBackground();
    // These two are looked up by name and must be found before WriteCounts and BindButtons, which
    // both use them.
    if (engine::GameObject* node = MainNode.get()) {
        power = panel_parts::FindChild(node->transform(), "power");
        diamond = panel_parts::FindChild(node->transform(), "diamond");
    }
    WriteCounts();
    // The callback holds a bare pointer to this panel, so OnDestroy has to remove the listener.
    EventManager<DataEvent>::AddListener(DataEvent::Refresh, this, [this](engine::Component*) { WriteCounts(); });
    BindButtons();
}

void MainPanel::BindButtons() {
    engine::Transform* t = transform();
    // Accepts any component on the button's object and finds the Button from it. A part that is
    // not set is skipped, so an incomplete layout loses that button and the rest still get bound.
    auto bind = [this](engine::Component* part, std::function<void()> action) {
        if (part) panel_parts::OnClick(part->GetComponent<engine::Button>(), this, std::move(action));
    };
    if (StartBtn) bind(StartBtn->transform(), [this] { onStartBtnCiick(); });
    if (HandNode) bind(HandNode->transform(), [this] { onHandNodeBtnCiick(); });
    if (DialBtn) bind(DialBtn->transform(), [this] { onDialBtnCiick(); });
    if (AchieveBtn) bind(AchieveBtn->transform(), [this] { onAchieveBtnCiick(); });
    bind(loadBtn.get(), [this] { onLoadSceneClick(); });
    // The guide's own button takes the taps; child 1's interactable state only says whether the guide
    // is open, and a button that cannot be used takes no taps at all.
    if (GuideBtn) bind(GuideBtn.get(), [this] { onGuideBtnClick(); });
    bind(power.get(), [this] { onPowerBtnCiick(); });
    bind(diamond.get(), [this] { onDiamondBtnCiick(); });
    panel_parts::OnClickChild(t, "LastBtn", this, [this] { onLastBtnCiick(); });
    panel_parts::OnClickChild(t, "NextBtn", this, [this] { onNextBtnCiick(); });
    panel_parts::OnClickChild(t, "AutoBtn", this, [this] { onAutoBtnCiick(); });
    panel_parts::OnClickChild(t, "SkinBtn", this, [this] { onSkinBtnCiick(); });
    panel_parts::OnClickChild(t, "SetBtn", this, [this] { onSetBtnCiick(); });
    if (UnlockNode) {
        engine::Transform* offer = UnlockNode->transform();
        panel_parts::OnClickChild(offer, "CloseBtn", this, [this] { onCloseUnlockNodeClick(); });
        panel_parts::OnClickChild(offer, "GemBtn", this, [this] { onGemUnlockLevelClick(); });
        panel_parts::OnClickChild(offer, "WatchBtn", this, [this] { onWatchUnlockLevelClick(); });
    }
    // The index is captured by value, so each dot keeps its own number. Child order is therefore
    // level order: the third dot selects position 2.
    if (engine::Transform* dots = BtnGroup.get())
        for (int i = 0; i < dots->childCount(); ++i) bind(dots->GetChild(i), [this, i] { onSelectLevel(i); });
}

void MainPanel::OnEnable() {
    const GameManager* gm = GameManager::Instance();
    engine::Debug::Log(">>>>>>>>>>>>>>>>>>>>>>>>>>>>>>on main pannel onenable<<<<<<<<<<<<<<<<<<<<<");
    engine::Debug::Log(std::string(">>>>>>>GameManager.Instance.IsRestart<<<<<") + (gm->IsRestart ? "True" : "False"));
    engine::Debug::Log(std::string(">>>>>>>GameManager.Instance.IsRevive<<<<<") + (gm->IsRevive ? "True" : "False"));
    engine::Debug::Log(std::string(">>>>>>>HandNode.activeSelf<<<<<") +
                       (activeSelf(HandNode.get()) ? "True" : "False"));
    // Coming back with the hand showing means a run is about to start, so it is not reported as a
    // finished game; nor is anything reported before the player has completed the guide.
    if (!activeSelf(HandNode.get()) && PlayerLocalData::IsFinishGuide())
        EventManager<GameEventForAds>::PostNotification(GameEventForAds::OnGameFinished, this);
}

// Sent whenever the panel is disabled, whatever caused it, not just when a run begins.
void MainPanel::OnDisable() {
    engine::Debug::Log(">>>>>>>>>>>>>>>>>>>>on main panel disable<<<<<<<<<<<<<<<<<<<<<<<<<<");
    EventManager<GameEventForAds>::PostNotification(GameEventForAds::OnEnterGame, this);
}

// Undoes the registration made in Awake and the one renewed in RefreshUI; both callbacks would
// otherwise be called on a destroyed panel.
void MainPanel::OnDestroy() {
    EventManager<DataEvent>::RemoveListener(this);
    EventManager<MainSceneEvent, bool>::RemoveListener(this);
}

// --- drawing ---

void MainPanel::WriteCounts() {
    // Passing a change of zero reads the balance without altering it; the same convention is used
    // for the other Modif calls with 0 in this panel.
    panel_parts::WriteCount(power.get(), PlayerLocalData::ModifPower(0));
    panel_parts::WriteCount(diamond.get(), PlayerLocalData::ModifDiamond(0));
}

void MainPanel::ShowTitleAndBackground() {
    const SongData* row = CurrentRow();
    if (!row) return;
    if (engine::Text* title = LevelName.get())
        title->set_text(std::to_string(GameManager::Instance()->curLevelID + 1) + "." + row->SongName());
    if (engine::Image* bg = SceneBg.get()) {
        std::string error;
        auto sprite = engine::Resources::Load<engine::Sprite>(
            "UIPanel/MainPanel/Images/scenebg_" + std::to_string(row->LevelID() + 1), &error);
        // If the picture cannot be loaded, the previous level's background stays on screen and the
        // error is logged.
        if (sprite) bg->set_sprite(std::move(sprite));
        else engine::Debug::LogError("MainPanel: no background for " + row->SongName() + ": " + error);
    }
}

// Child 0 of the start button is shown for an unlocked level and child 1, the lock, for a locked
// one. onStartBtnCiick reads the lock's visibility to decide whether a run may start, so this must
// run after every change of level or unlock state that does not set the icons itself.
void MainPanel::ShowStartIcons() {
    const bool unlocked = IsUnlocked();
    SetActive(childOf(StartBtn.get(), 0), unlocked);
    SetActive(childOf(StartBtn.get(), 1), !unlocked);
    if (engine::Text* score = LvProgress.get()) {
        score->gameObject()->SetActive(unlocked);
        if (const SongData* row = CurrentRow()) score->set_text(std::to_string(row->LevelScore()) + "%");
    }
}

void MainPanel::ShowDots() {
    engine::Transform* dots = BtnGroup.get();
    if (!dots) return;
    for (int i = 0; i < dots->childCount(); ++i) {
        engine::Transform* dot = dots->GetChild(i);
        if (dot->childCount() > 0) dot->GetChild(0)->gameObject()->SetActive(i == GameManager::Instance()->curLevelID);
    }
}

// Chooses between the start button and the download button for the current level. With
// progressPause set, progress reports are ignored briefly, so the text written here is not
// overwritten at once after a step to another level.
void MainPanel::ShowPlayableOrDownload(bool progressPause) {
    const SongData* row = CurrentRow();
    if (!row) return;
    if (IsAvailable()) {
        SetActive(loadBtn.get(), false);
        SetActive(StartBtn.get(), true);
        // A locked level counts as available, so the extra test keeps its scene from being
        // preloaded.
        if (IsUnlocked()) GameManager::Instance()->PreloadLoadingScene(row->SongName());
        return;
    }
    SetActive(loadBtn.get(), true);
    const std::string task = TaskName();
    if (DownloadManager::TaskMap().count(task)) {
        if (progressPause) {
            DownProgressPause = true;
            // Dropping the earlier timer restarts the 0.1 second pause on each step. Otherwise,
            // when stepping quickly, the first timer would end the pause of a later step too
            // early.
            CancelInvoke(&MainPanel::cancleDownProgressPause);
            Invoke(&MainPanel::cancleDownProgressPause, 0.1f);
        }
        SetActive(loadIcon.get(), false);
        if (engine::Text* text = loadText.get()) {
            text->gameObject()->SetActive(true);
            text->set_text("0%");
            const auto& lengths = GameManager::Instance()->bundleLength;
            // Offline, no progress report will replace the "0%", so the percentage is worked out
            // from the partial file and the known bundle length: 250 of 1000 bytes gives 25%. A
            // missing, non-numeric or zero length leaves "0%" and avoids a division by zero.
            if (!NetworkTool::INTERNET_CONNECTION && lengths.is_object() && lengths.contains(task) &&
                lengths[task].is_number() && lengths[task].get<double>() > 0) {
                const double done =
                    static_cast<double>(DownloadManager::checkTempLength(GameConfig::saveDataURL() + task));
                text->set_text(std::to_string(static_cast<int>(std::floor(done / lengths[task].get<double>() * 100))) +
                               "%");
            }
        }
    } else {
        // No download is running for this level. The icon has to be visible here, because
        // onLoadSceneClick ignores taps while it is hidden.
        SetActive(loadIcon.get(), true);
        if (engine::Text* text = loadText.get()) text->gameObject()->SetActive(false);
    }
    SetActive(StartBtn.get(), false);
    if (engine::Text* score = LvProgress.get()) score->gameObject()->SetActive(false);
}

// Brings the whole panel in line with the game state, in one of three ways: the level changed
// elsewhere, a run is being revived or restarted, or this is a plain return to the home screen.
// The level test comes first, so a changed level never goes on to the hand.
void MainPanel::RefreshUI() {
    GameManager* gm = GameManager::Instance();
    SetActive(MainNode.get(), true);
    SetActive(HandNode.get(), false);
    WriteCounts();
    if (engine::Text* text = autoText.get()) text->set_text("开启自动模式");
    SetActive(UnlockNode.get(), false);
    gm->IsUnlockLeveling = false;
    ShowStartIcons();

    // StepTo updates curLv itself, so this is true only when something other than the panel's own
    // stepping moved the level.
    if (curLv != gm->curLevelID) {
        curLv = gm->curLevelID;
        ShowTitleAndBackground();
        ShowPlayableOrDownload(false);
    } else if (gm->IsRevive || gm->IsRestart) {
        ShowHand();
        gm->RespawnGame();
        UIManager::Instance()->HidePanel(UIManager::USERDATAPANEL, true);
        SetGuideInteractable(gm->OpenGuide);
        OpenLineGuide();
    } else {
        SetActive(MainNode.get(), true);
        SetActive(HandNode.get(), false);
        // The guide line is free on the first level only; on later ones it has to be opened again
        // through the guide button or auto mode.
        gm->OpenGuide = gm->curLevelID <= 0;
        SetGuideInteractable(gm->OpenGuide);
        // A one-time request: the flag is cleared before the reset, so later refreshes leave the
        // game as it is.
        if (ResetGame) {
            ResetGame = false;
            gm->ResetGame();
        }
        ShowPlayableOrDownload(false);
        // A first install starts the first level by itself, once, while its scene is still loading.
        if (IsAvailable() && IsUnlocked() && !PlayerLocalData::ModifIsProtocol(false) && !autoStartPending_) {
            // Set before the start so that a further refresh cannot start the level twice.
            // ShowPlayableOrDownload has already hidden the download button by now, which
            // onStartBtnCiick requires.
            autoStartPending_ = true;
            onStartBtnCiick();
            if (!PlayerLocalData::IsFinishGuide()) UIManager::Instance()->ShowPanel(UIManager::GUIDEPANEL, true);
        }
    }

    if (const SongData* row = CurrentRow())
        if (engine::Text* score = LvProgress.get()) score->set_text(std::to_string(row->LevelScore()) + "%");
    ShowDots();
    showAchieveRed();
    // RefreshUI runs many times in the panel's life; removing the old callback first keeps one
    // listener instead of adding another on every refresh.
    EventManager<MainSceneEvent, bool>::RemoveCallback(MainSceneEvent::achieveHide, this);
    EventManager<MainSceneEvent, bool>::AddListener(MainSceneEvent::achieveHide, this,
                                                    [this](engine::Component*, bool) { showAchieveRed(); });
    // Not over the hand of a revived or retried run (closing the sign-in refreshes this panel again,
    // which would drop the hand and the paid revive with it), and not in the refresh of the sign-in's
    // own close: it is offered again at a later refresh of the home screen.
    if (PlayerLocalData::ModifIsProtocol(false) && PlayerLocalData::ModifSignRate(0).empty() &&
        !activeSelf(HandNode.get()) && !SignPanel::HandingBack())
        UIManager::Instance()->ShowPanel(UIManager::SIGNPANEL, true);
}

// Swaps the main node for the hand and grows it from nothing to full size in half a second. Its
// button stays off until the growth ends, so a tap during the animation cannot begin the run.
void MainPanel::ShowHand() {
    SetActive(MainNode.get(), false);
    engine::GameObject* hand = HandNode.get();
    if (!hand) return;
    hand->SetActive(true);
    auto* button = hand->GetComponent<engine::Button>();
    if (button) button->set_interactable(false);
    hand->transform()->set_localScale(engine::Vector3::zero());
    // The callback runs later, when the button may be gone, so it holds a Ref and tests it instead
    // of keeping the bare pointer.
    const engine::Ref<engine::Button> handButton(button);
    engine::DOScale(hand->transform(), 1.0f, 0.5f)->OnComplete([handButton] {
        if (engine::Button* b = handButton.get()) b->set_interactable(true);
    });
}

// --- stepping through the levels ---

void MainPanel::StepTo(int32_t position, bool stored) {
    GameManager* gm = GameManager::Instance();
    const int32_t step = position - gm->curLevelID;
    gm->curLevelID = position;
    if (stored) PlayerLocalData::SetCurrentLevel(position);
    else PlayerLocalData::ModifCurrentLevel(step);
    curLv = position;
    ShowTitleAndBackground();
    ShowStartIcons();
    ShowDots();
    // An opened guide does not carry over to another level.
    SetGuideInteractable(false);
    // Comes after ShowStartIcons because it hides the score again when the level still has to be
    // downloaded.
    ShowPlayableOrDownload(true);
}

// Stepping stops at the first level and does not wrap round to the last.
void MainPanel::onLastBtnCiick() {
    tap();
    const int32_t cur = GameManager::Instance()->curLevelID;
    if (cur <= 0) return;
    StepTo(cur - 1, false);
}

void MainPanel::onNextBtnCiick() {
    tap();
    const int32_t cur = GameManager::Instance()->curLevelID;
    // The size is made signed before subtracting. With an empty list the limit is then -1 and the
    // tap is ignored, where an unsigned size would wrap to a huge number.
    if (cur >= static_cast<int32_t>(GameConfig::LevelNames.size()) - 1) return;
    StepTo(cur + 1, false);
}

void MainPanel::onSelectLevel(int levelNum) {
    tap();
    if (levelNum == GameManager::Instance()->curLevelID) return;
    // The layout may hold more dots than there are songs; a tap on a surplus dot does nothing.
    if (levelNum < 0 || levelNum >= static_cast<int>(PlayerLocalData::songDatas.size())) return;
    StepTo(levelNum, true);
}

// --- starting a run ---

void MainPanel::onStartBtnCiick() {
    GameManager* gm = GameManager::Instance();
    const SongData* row = CurrentRow();
    if (!row) return;
    engine::Transform* lockIcon = childOf(StartBtn.get(), 1);
    if (lockIcon && lockIcon->gameObject()->activeSelf()) {
        // How a locked level is opened depends on which it is: positions 1 and 2 by finishing the
        // one before, "City" by the turntable, the others from position 3 on by the unlock offer.
        // "City" is matched by name ahead of the position test, so it never gets the offer.
        if (gm->curLevelID == 1 || gm->curLevelID == 2) {
            Toast("Complete previous level to unlock");
        } else if (row->SongName() == "City") {
            Toast("Unlock by turntable");
        } else if (gm->curLevelID >= 3) {
            SetActive(UnlockNode.get(), true);
            gm->IsUnlockLeveling = true;
            if (UnlockNode)
                if (engine::Transform* title = panel_parts::FindChild(UnlockNode->transform(), "title"))
                    if (auto* text = title->GetComponent<engine::Text>()) text->set_text("The " + row->SongName());
        }
        return;
    }
    if (Showing(loadBtn)) {
        engine::Debug::Log("onStartBtnCiick: not find bundle");
        return;
    }
    const int64_t now = TimeUtil::GetCurrentTime();
    // A run is free while the unlimited period lasts, up to but not including its end time, and
    // for players with ads removed. Otherwise it costs one cube, and the time of spending is
    // passed on with it.
    if (now >= PlayerLocalData::ModifInfinitePowerTime(0) && !PlayerLocalData::IsRemoveAd()) {
        if (PlayerLocalData::ModifPower(0) <= 0) {
            Toast("Lack of cube");
            OpenLineGuide();
            return;
        }
        PlayerLocalData::ModifPower(-1);
        PlayerLocalData::ModifReducePowerTime(now);
    }
    gm->IsRevive = false;
    UIManager* ui = UIManager::Instance();
    ui->ShowPanel(UIManager::WAITPANEL, true);
    ui->HidePanel(UIManager::USERDATAPANEL, true);
    OurGameAnalysis::Event("StartLevel", panel_parts::LevelLabel(gm->curLevelID));
    SetActive(MainNode.get(), false);
    SetActive(HandNode.get(), true);
    // Position 0 opens the guide line by itself. The value must be stored before the two calls
    // below, the first of which takes it as its argument.
    gm->OpenGuide = gm->curLevelID <= 0;
    SetGuideInteractable(gm->OpenGuide);
    OpenLineGuide();
}

void MainPanel::onHandNodeBtnCiick() {
    // The level's cover is still up (it hands the screen back half a second after the start): a tap
    // now would start a run that the cover's hand-back then interrupts.
    if (UIManager::Instance()->IsActive(UIManager::WAITPANEL)) return;
    UIManager::Instance()->HidePanel(UIManager::MAINPANEL, true);
    GameManager* gm = GameManager::Instance();
    // Clearing this keeps the next RefreshUI from treating a fresh run as a revived one.
    gm->IsRevive = false;
    gm->gameStart();
}

// Returns from the waiting hand to the home screen without playing.
void MainPanel::CloseHandNode() {
    SetActive(HandNode.get(), false);
    SetActive(MainNode.get(), true);
    UIManager::Instance()->ShowPanel(UIManager::USERDATAPANEL, true);
    GameManager* gm = GameManager::Instance();
    gm->OpenGuide = false;
    if (gm->IsRevive) {
        // Leaving the hand of a revived run gives that run up: the next start plays the level from
        // its beginning with fresh counts, not on from the checkpoint with the old run's.
        gm->IsRevive = false;
        gm->ResetGame();
        gm->RevivedCount = 0;
        gm->DiamondRevivedCount = 0;
        // The reset run needs its level scene again, and no refresh follows here that would ask
        // for it.
        if (const SongData* row = CurrentRow()) gm->PreloadLoadingScene(row->SongName());
    }
}

void MainPanel::hidePanel() { UIManager::Instance()->HidePanel(UIManager::MAINPANEL, true); }

// --- unlocking ---

void MainPanel::CloseUnlockOffer() {
    SetActive(UnlockNode.get(), false);
    GameManager::Instance()->IsUnlockLeveling = false;
}

void MainPanel::onCloseUnlockNodeClick() {
    tap();
    CloseUnlockOffer();
}

// Shows the result of an unlock at once, without a full refresh. It only draws, so callers record
// the unlock themselves. If the scene is already on the device it is preloaded and the start
// button appears; if not, the download button takes its place.
void MainPanel::UnlockedNow() {
    CloseUnlockOffer();
    SetActive(childOf(StartBtn.get(), 0), true);
    SetActive(childOf(StartBtn.get(), 1), false);
    const SongData* row = CurrentRow();
    if (!row) return;
    const bool builtIn = engine::SceneManager::sceneSource() && engine::SceneManager::CanLoadScene(row->SongName());
    if (builtIn || DownloadManager::checkFileExists(GameConfig::saveDataURL() + TaskName())) {
        GameManager::Instance()->PreloadLoadingScene(row->SongName());
        SetActive(StartBtn.get(), true);
        if (engine::Text* score = LvProgress.get()) score->gameObject()->SetActive(true);
    } else {
        SetActive(StartBtn.get(), false);
        SetActive(loadBtn.get(), true);
        SetActive(loadIcon.get(), true);
        if (engine::Text* text = loadText.get()) text->gameObject()->SetActive(false);
        if (engine::Text* score = LvProgress.get()) score->gameObject()->SetActive(false);
    }
}

void MainPanel::onGemUnlockLevelClick() {
    tap();
    // A balance equal to the price is enough and leaves zero. The check comes before the
    // deduction, so the balance cannot go below zero here.
    if (PlayerLocalData::ModifDiamond(0) < kUnlockPrice) {
        Toast("Lack of gem");
        return;
    }
    PlayerLocalData::ModifDiamond(-kUnlockPrice);
    if (SongData* row = CurrentRow()) row->SetIsUnlock(1);
    UnlockedNow();
    ShowAchieveMark();
}

void MainPanel::onWatchUnlockLevelClick() {
    tap();
    panel_parts::RequestVideo(this, "video_get_unlockLevel_mainPanel", [this] {
        GameManager* gm = GameManager::Instance();
        PlayerLocalData::ModifWatchVideoCount(1);
        // Watching again for a level already on the list adds no second entry. The level is read
        // when the reward arrives, so it is the one selected at that moment.
        if (std::find(gm->UnlockLevels.begin(), gm->UnlockLevels.end(), gm->curLevelID) == gm->UnlockLevels.end()) {
            gm->UnlockLevels.push_back(gm->curLevelID);
            ShowAchieveMark();
        }
        UnlockedNow();
        // Makes the listeners of this event, this panel among them, work out their reminder marks
        // again now that the video count has risen.
        EventManager<MainSceneEvent, bool>::PostNotification(MainSceneEvent::achieveHide, this, false);
    });
}

// --- guide and auto mode ---

void MainPanel::onGuideBtnClick() {
    tap();
    // An open guide needs no second video, so the tap ends here.
    if (GuideInteractable()) return;
    panel_parts::RequestVideo(this, "video_get_guide_mainPanel", [this] {
        PlayerLocalData::ModifWatchVideoCount(1);
        SetGuideInteractable(true);
        GameManager::Instance()->OpenGuide = true;
        OpenLineGuide();
        EventManager<MainSceneEvent, bool>::PostNotification(MainSceneEvent::achieveHide, this, false);
    });
}

// The label names what the next tap will do, so it offers to turn auto mode on while it is off.
// Turning it on also opens the guide line; turning it off leaves the guide as it was.
void MainPanel::onAutoBtnCiick() {
    GameManager* gm = GameManager::Instance();
    gm->IsAuto = !gm->IsAuto;
    if (!gm->IsAuto) {
        if (engine::Text* text = autoText.get()) text->set_text("开启自动模式");
        return;
    }
    if (engine::Text* text = autoText.get()) text->set_text("关闭自动模式");
    gm->OpenGuide = true;
    OpenLineGuide();
}

// --- other panels ---

void MainPanel::onSkinBtnCiick() {
    tap();
    UIManager::Instance()->ShowPanel(UIManager::SKINPANEL, true);
}
void MainPanel::onDialBtnCiick() {
    tap();
    UIManager::Instance()->ShowPanel(UIManager::DIALPANEL, true);
}
void MainPanel::onPowerBtnCiick() {
    tap();
    UIManager::Instance()->ShowPanel(UIManager::POWERPANEL, false, UIManager::MAINPANEL);
}
void MainPanel::onDiamondBtnCiick() {
    tap();
    UIManager* ui = UIManager::Instance();
    // A second tap while the gem panel is open does not show it again.
    if (!ui->IsActive(UIManager::DIAMONDPANEL)) ui->ShowPanel(UIManager::DIAMONDPANEL, false, UIManager::MAINPANEL);
}
void MainPanel::onAchieveBtnCiick() {
    tap();
    UIManager::Instance()->ShowPanel(UIManager::ACHIECEPANEL, false, UIManager::MAINPANEL);
}
void MainPanel::onSetBtnCiick() {
    tap();
    UIManager::Instance()->ShowPanel(UIManager::SETPANEL, false, UIManager::MAINPANEL);
}

// --- downloads ---

void MainPanel::onLoadSceneClick() {
    if (!NetworkTool::INTERNET_CONNECTION) {
        Toast("Please check the network!");
        return;
    }
    const std::string task = TaskName();
    auto& tasks = DownloadManager::TaskMap();
    // Ignores the tap when there is no level, when this bundle is already downloading, or when the
    // icon is hidden, so one bundle never has two downloads from here.
    if (task.empty() || tasks.count(task) || !Showing(loadIcon)) return;
    SetActive(loadIcon.get(), false);
    if (engine::Text* text = loadText.get()) {
        text->gameObject()->SetActive(true);
        text->set_text("0%");
    }
    const std::string url = BundleUrl(task);
    const std::string file = GameConfig::saveDataURL() + task;
    // A download can outlast the panel. The callbacks hold a Ref and do nothing once the panel is
    // gone.
    const engine::Ref<MainPanel> self(this);
    auto downloader = std::make_shared<Downloader>(
        task, url, file,
        [self](const std::string& msg, const std::string& name) {
            if (MainPanel* panel = self.get()) panel->onDownComplete(msg, name);
        },
        [self](float prg, int64_t curr, int64_t total, const std::string& name) {
            if (MainPanel* panel = self.get()) panel->onDownProgress(prg, curr, total, name);
        },
        [self](ErrorCode code, const std::string& msg, const std::string& name) {
            if (MainPanel* panel = self.get()) panel->onDownError(code, msg, name);
        });
    downloader->Start(kDownloadTimeout);
    tasks[task] = downloader;
    OurGameAnalysis::Event("download_level_click", task);
    // Watches the same time limit from the panel's side, in case the download reports neither
    // success nor failure.
    StartCoroutine(onDownTimeout(task));
}

// The name is taken by value because the coroutine goes on after the caller's string has gone; a
// reference would dangle after the wait.
engine::Routine MainPanel::onDownTimeout(std::string taskName) {
    co_await engine::WaitForSeconds(static_cast<float>(kDownloadTimeout));
    // Both completion and failure remove the entry, so one that is still present means the
    // download has not ended.
    if (DownloadManager::TaskMap().count(taskName)) {
        onDownError(ErrorCode::DownloadContentEmpty, " 下载超时 ", taskName);
        OurGameAnalysis::Event("download_level_timeout", taskName);
    }
}

void MainPanel::cancleDownProgressPause() { DownProgressPause = false; }

void MainPanel::onDownProgress(float, int64_t currLength, int64_t totalLength, const std::string& taskName) {
    // Reports for a level that is not on screen are dropped, since there is one text for all
    // downloads. A total of zero or less would make the division meaningless.
    if (DownProgressPause || taskName != TaskName() || totalLength <= 0) return;
    if (engine::Text* text = loadText.get())
        text->set_text(std::to_string(static_cast<int>(
                           std::floor(static_cast<float>(currLength) / static_cast<float>(totalLength) * 100.0f))) +
                       "%");
}

void MainPanel::onDownComplete(const std::string&, const std::string& taskName) {
    engine::Debug::Log("下载完成:" + taskName);
    auto& tasks = DownloadManager::TaskMap();
    if (auto it = tasks.find(taskName); it != tasks.end()) {
        // The map may hold the last reference, and this call comes from the downloader itself.
        // Taking a share before the erase keeps it alive through this function, and the retired
        // list then keeps it until a later Update.
        std::shared_ptr<Downloader> done = it->second;
        tasks.erase(it);
        done->Dispose();
        if (done->downloadHandler) {
            done->downloadHandler->Dispose();
            done->downloadHandler->Close();
        }
        retired().push_back(std::move(done));
    }
    // If another level is on screen, its buttons are left alone. The finished file is found by
    // IsAvailable when the player steps to that level.
    if (taskName == TaskName()) {
        SetActive(loadBtn.get(), false);
        if (const SongData* row = CurrentRow()) GameManager::Instance()->PreloadLoadingScene(row->SongName());
        SetActive(StartBtn.get(), true);
        ShowStartIcons();
    }
    OurGameAnalysis::Event("download_level_complete", taskName);
}

// Common end for errors, network failures and timeouts, which differ in the event name they
// report. The buttons change only if an entry was still in the map and its level is on screen; the
// event is sent either way.
void MainPanel::DownloadFailed(const std::string& msg, const std::string& taskName, const char* event) {
    engine::Debug::Log("下载失败:" + msg + " , " + taskName);
    auto& tasks = DownloadManager::TaskMap();
    if (auto it = tasks.find(taskName); it != tasks.end()) {
        retired().push_back(it->second);  // the request may be the caller: released next frame
        tasks.erase(it);
        if (taskName == TaskName()) {
            SetActive(loadBtn.get(), true);
            SetActive(loadIcon.get(), true);
            if (engine::Text* text = loadText.get()) text->gameObject()->SetActive(false);
        }
    }
    OurGameAnalysis::Event(event, taskName);
}

// The error code is not used; only the message reaches the log.
void MainPanel::onDownError(ErrorCode, const std::string& msg, const std::string& taskName) {
    DownloadFailed(msg, taskName, "download_level_fail");
}

void MainPanel::onDownNetError(ErrorCode, const std::string& msg, const std::string& taskName) {
    DownloadFailed(msg, taskName, "download_level_networkError");
}

// --- every frame ---

void MainPanel::Update() {
    // Frees the downloads set aside since the previous Update, before the checks below can add
    // another.
    retired().clear();
    UIManager* ui = UIManager::Instance();
    // Repeated each frame, so the player data bar stays hidden under the hand even if something
    // else shows it again.
    if (activeSelf(HandNode.get())) ui->HidePanel(UIManager::USERDATAPANEL, true);
    // Lets other code dismiss the offer just by clearing the flag.
    if (!GameManager::Instance()->IsUnlockLeveling && activeSelf(UnlockNode.get())) SetActive(UnlockNode.get(), false);
    if (Showing(loadBtn) && !checking_) {
        // One connectivity check at a time while the download button shows.
        checking_ = true;
        const engine::Ref<MainPanel> self(this);
        // The Ref is passed as a parameter, not captured: the lambda object is gone after this
        // statement, and its captures with it, while parameters are copied into the coroutine and
        // survive the wait.
        StartCoroutine([](engine::Ref<MainPanel> panel) -> engine::Routine {
            co_await NetworkTool::CheckInternetConnection();
            if (MainPanel* p = panel.get()) p->checking_ = false;
        }(self));
    }
    auto& tasks = DownloadManager::TaskMap();
    if (!tasks.empty()) {
        // Looks at the first entry of the map only, so at most one failure is handled per frame.
        // Both names refer into the map and must not be used after onDownNetError, which erases
        // the entry.
        const auto& [name, downloader] = *tasks.begin();
        if (downloader && downloader->request) {
            const auto result = downloader->request->result();
            if (result == engine::WebRequest::Result::ConnectionError ||
                result == engine::WebRequest::Result::ProtocolError) {
                const std::string task = name;  // the entry goes in the call
                onDownNetError(ErrorCode::DownloadContentEmpty, " 网络错误 ", task);
            }
        }
    }
}

// --- reminder marks ---

bool MainPanel::isAchieve() {
    for (int type = 1; type <= 5; ++type)
        if (AchievePanel::CanClaim(type)) return true;
    return false;
}

void MainPanel::ShowAchieveMark() {
    if (AchieveBtn) SetActive(panel_parts::FindChild(AchieveBtn->transform(), "red"), isAchieve());
}

// Sets both marks. The one on the dial is lit while the video spin count is at most 4; from 5 on
// it is dark until the day after the stored free spin has begun.
void MainPanel::showAchieveRed() {
    ShowAchieveMark();
    if (!DialBtn) return;
    engine::Transform* red = panel_parts::FindChild(DialBtn->transform(), "red");
    if (!red) return;
    if (PlayerLocalData::ModifVideoSpinCount(0) > 4) {
        red->gameObject()->SetActive(false);
        if (TimeUtil::GetCurrentTime() > TimeUtil::GetTomorrowBegin(PlayerLocalData::ModifFreeDialTime(0))) {
            // Drawing the mark also changes saved data here: once the new day has begun, the
            // stored free spin time is reset before the mark is lit.
            PlayerLocalData::ResetFreeDialTime();
            red->gameObject()->SetActive(true);
        }
    } else {
        red->gameObject()->SetActive(true);
    }
}

// Lists the references that are set from outside; this code never assigns them, which is why the
// methods test them for null. The power and diamond parts are not listed because Awake finds them
// by name.
CADENZO_COMPONENT(MainPanel, "MainPanel") {
    DescribeUIBaseFields(field);
    field("mask", &MainPanel::mask);
    field("retryIcon", &MainPanel::retryIcon);
    field("LevelName", &MainPanel::LevelName);
    field("autoText", &MainPanel::autoText);
    field("MainNode", &MainPanel::MainNode);
    field("HandNode", &MainPanel::HandNode);
    field("UnlockNode", &MainPanel::UnlockNode);
    field("StartBtn", &MainPanel::StartBtn);
    field("DialBtn", &MainPanel::DialBtn);
    field("AchieveBtn", &MainPanel::AchieveBtn);
    field("BtnGroup", &MainPanel::BtnGroup);
    field("GuideBtn", &MainPanel::GuideBtn);
    field("LvProgress", &MainPanel::LvProgress);
    field("SceneBg", &MainPanel::SceneBg);
    field("loadBtn", &MainPanel::loadBtn);
    field("loadIcon", &MainPanel::loadIcon);
    field("loadText", &MainPanel::loadText);
}

}  // namespace game
