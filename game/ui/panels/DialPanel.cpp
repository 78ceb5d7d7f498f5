/*
 * Runs the wheel as a chain: a button press or a watched video leads to StartSpin, which draws the
 * prize first and then starts the spinAnim coroutine, whose last light calls CollectCoin. The map
 * prize is settled there, while the others are paid by AddCoin after a delay. GameManager's
 * IsDialing is set before StartSpin and cleared once the prize is settled; meanwhile Update,
 * resetbtn and watchSpine hold back. RefreshView rebuilds the buttons and the spin mode from the
 * stored times and counts, and runs on enabling, after a prize and when a new day begins.
 */
#include "game/ui/panels/DialPanel.h"

#include <mutex>
#include <random>
#include <string>
#include <utility>

#include "engine/anim/SkeletonAnimation.h"
#include "engine/anim/TrackEntry.h"
#include "engine/core/Debug.h"
#include "engine/reflect/ComponentRegistry.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/data/PlayerLocalData.h"
#include "game/events/EventManager.h"
#include "game/events/GameEvents.h"
#include "game/gameplay/GameManager.h"
#include "game/toolkit/tools/TimeUtil.h"
#include "game/ui/UIManager.h"
#include "game/ui/panels/PanelParts.h"

namespace game {
namespace {

using panel_parts::PlaySound;
using panel_parts::SetActive;

constexpr const char* kFreeNote = "Free spin once a day!";
constexpr const char* kIdle = "animation1";
constexpr const char* kSpin = "animation2";

std::mutex seedMutex;
std::function<int32_t()> seedForTests;

void SetInteractable(engine::Button* button, bool on) {
    if (button) button->set_interactable(on);
}

// Returns null for a missing parent or an index past the last child; SetActive and RefreshView are
// handed such results directly.
engine::GameObject* ChildObject(engine::Component* parent, int index) {
    if (!parent || index >= parent->transform()->childCount()) return nullptr;
    return parent->transform()->GetChild(index)->gameObject();
}

}  // namespace

// The weights are not percentages. The six weights plus 1 each add up to 86, so GetRandomList
// scores an entry as its weight plus 1 plus a draw from 0 to 85: the map scores 6 to 91, a weight
// of 20 scores 21 to 106, and the highest score wins. Type doubles as the light's index and as the
// prize number in AddCoin, so the numbers must stay in step.
std::vector<SpineRandomObject> DialPanel::DefaultEntries(bool mapWon) {
    std::vector<SpineRandomObject> entries{{0, 10}, {1, 10}, {2, 15}, {3, 5}, {4, 20}, {5, 20}};
    if (mapWon) std::erase_if(entries, [](const SpineRandomObject& e) { return e.Type == kMapType; });
    return entries;
}

int32_t DialPanel::GetRandomSeed() {
    {
        // The lock is still held while the test source runs, so that source must not call
        // SetRandomSeedForTests.
        std::lock_guard lock(seedMutex);
        if (seedForTests) return seedForTests();
    }
    std::random_device source;  // the platform's cryptographic source
    uint32_t bytes = 0;
    // Keeps the low byte of each draw, the first one lowest: 0x11, 0x22, 0x33, 0x44 give
    // 0x44332211. The result may be negative as an int32_t; GetRandomList casts it back to
    // unsigned.
    for (int i = 0; i < 4; ++i) bytes |= (source() & 0xFFu) << (8 * i);  // little-endian
    return static_cast<int32_t>(bytes);
}

void DialPanel::SetRandomSeedForTests(std::function<int32_t()> source) {
    std::lock_guard lock(seedMutex);
    seedForTests = std::move(source);
}

int64_t DialPanel::getTomorrowBegin() { return TimeUtil::GetTomorrowBegin(TimeUtil::GetCurrentTime()); }

std::string DialPanel::formatLongToTimeStr(int64_t l) { return TimeUtil::FormatLongToTimeStr(l); }

void DialPanel::Awake() {
    power = panel_parts::FindChild(transform(), "power");
    diamond = panel_parts::FindChild(transform(), "diamond");
    heart = panel_parts::FindChild(transform(), "heart");
    WriteCounts();
    EventManager<DataEvent>::AddListener(DataEvent::Refresh, this, [this](engine::Component*) {
        WriteCounts();
        freeTime = PlayerLocalData::ModifFreeDialTime(-1);
        // Update writes no text while freeTime is 0, so the old countdown has to be replaced here.
        if (freeTime == 0) panel_parts::SetText(tipsTxt.get(), kFreeNote);
    });
    panel_parts::OnClick(spinBtn.get(), this, [this] { onSpinBtnClic(); });
    panel_parts::OnClick(closeBtn.get(), this, [this] { HidePanel(); });
    if (engine::GameObject* view = _mapDraw.get()) {
        panel_parts::OnClickChild(view->transform(), "PlayBtn", this, [this] { onPlayBtnClick(0); });
        panel_parts::OnClickChild(view->transform(), "BackBtn", this, [this] { onBackBtnClick(); });
    }
    if (engine::Transform* p = power.get())
        panel_parts::OnClick(p->GetComponent<engine::Button>(), this, [this] { onPowerBtnCiick(); });
    if (engine::Transform* d = diamond.get())
        panel_parts::OnClick(d->GetComponent<engine::Button>(), this, [this] { onDiamondBtnCiick(); });
}

void DialPanel::Start() {
    trackEntryDelegate = [this](engine::TrackEntry&) {
        engine::SkeletonAnimation* spine = skeletonSpine.get();
        if (!spine) return;
        // Disconnects before the looping idle starts, since Complete would fire again at the end
        // of each loop. An id of 0 means that nothing is connected.
        spine->animationState().Complete.Disconnect(completeId_);
        completeId_ = 0;
        spine->SetAnimation(0, kIdle, true);
    };
    if (SpineRandom.empty()) SpineRandom = DefaultEntries(PlayerLocalData::ModifDialUnlockMap(false));
}

void DialPanel::OnDestroy() { EventManager<DataEvent>::RemoveListener(this); }

void DialPanel::OnEnable() {
    // Must come before the waiting spin: RefreshView turns the close button on and sets the idle
    // animation, which would undo what watchSpine starts.
    RefreshView();
    if (pendingVideoSpin_) {
        // Cleared first because watchSpine may set it again.
        pendingVideoSpin_ = false;
        watchSpine();
    }
}

void DialPanel::WriteCounts() {
    panel_parts::WriteCount(power.get(), PlayerLocalData::ModifPower(0));
    panel_parts::WriteCount(diamond.get(), PlayerLocalData::ModifDiamond(0));
    panel_parts::WriteCount(heart.get(), PlayerLocalData::ModifHeart(0));
}

// Lights the one slot whose index matches; -1 matches none and turns them all off.
void DialPanel::ShowLight(int index) {
    for (size_t i = 0; i < sequins.size(); ++i) SetActive(sequins[i].get(), static_cast<int>(i) == index);
}

void DialPanel::RefreshView() {
    SetInteractable(closeBtn.get(), true);
    ShowLight(-1);
    if (engine::SkeletonAnimation* spine = skeletonSpine.get()) spine->SetAnimation(0, kIdle, true);
    videoSpinCount = PlayerLocalData::ModifVideoSpinCount(0);
    freeTime = PlayerLocalData::ModifFreeDialTime(-1);
    engine::Button* spin = spinBtn.get();
    // A free spin not yet used (stored time 0) takes this branch too, so the video count stays at
    // 0 until the free spin is spent.
    if (TimeUtil::GetTomorrowBegin(freeTime) < TimeUtil::GetCurrentTime()) {
        // A new game day: the free spin and the day's video spins are offered again.
        PlayerLocalData::ResetFreeDialTime();
        freeTime = 0;
        panel_parts::SetText(tipsTxt.get(), kFreeNote);
        SetInteractable(spin, true);
        SetActive(ChildObject(spin, 0), true);
        SetActive(ChildObject(spin, 2), false);
        PlayerLocalData::ResetVideoSpinCount();
        videoSpinCount = 0;
        IsVideoSpin = false;
        return;
    }
    // The free spin is used up: with 2 video spins taken the button shows its video face with "3",
    // and with all 5 taken it shows the free face but is off.
    const bool videosLeft = videoSpinCount < kVideoSpins;
    SetInteractable(spin, videosLeft);
    IsVideoSpin = videosLeft;
    SetActive(ChildObject(spin, 0), !videosLeft);
    SetActive(ChildObject(spin, 2), videosLeft);
    if (engine::GameObject* face = ChildObject(spin, 2))
        if (face->transform()->childCount() > 1)
            panel_parts::SetText(face->transform()->GetChild(1), std::to_string(kVideoSpins - videoSpinCount));
}

void DialPanel::Update() {
    if (freeTime <= 0) {
        freeTime = 0;
        return;
    }
    const int64_t now = TimeUtil::GetCurrentTime();
    // While a spin runs the refresh is put off, as it would clear the lights, restart the idle
    // animation and turn the close button on. The RefreshView after the prize then picks up the
    // new day.
    if (TimeUtil::GetTomorrowBegin(freeTime) < now && !GameManager::Instance()->IsDialing) {
        // Midnight passed with the panel open: offer the new day's spins rather than a new countdown.
        RefreshView();
        return;
    }
    panel_parts::SetText(tipsTxt.get(), "Next free time:\n" + formatLongToTimeStr(getTomorrowBegin() - now));
}

void DialPanel::onSpinBtnClic() {
    PlaySound("tap");
    SetInteractable(closeBtn.get(), false);
    SetInteractable(spinBtn.get(), false);
    if (IsVideoSpin) {
        // Gives the buttons back after 2 s if no spin has started by then.
        Invoke(&DialPanel::resetbtn, kButtonsBack);
        panel_parts::RequestVideo(this, "video_get_dial_dialPanel", [this] { watchSpine(); });
        return;
    }
    // Set before StartSpin so that the flag covers the whole spin; CollectCoin or AddCoin clears
    // it.
    GameManager::Instance()->IsDialing = true;
    StartSpin();
    PlayerLocalData::ModifFreeDialTime(TimeUtil::GetCurrentTime());
}

void DialPanel::resetbtn() {
    // A spin that has started keeps both buttons until its prize is credited.
    if (GameManager::Instance()->IsDialing) return;
    SetInteractable(closeBtn.get(), true);
    SetInteractable(spinBtn.get(), true);
}

void DialPanel::watchSpine() {
    if (!gameObject()->activeInHierarchy()) {
        // The wheel was closed while the video played: its spin runs when the wheel opens again.
        pendingVideoSpin_ = true;
        return;
    }
    GameManager* game = GameManager::Instance();
    if (game->IsDialing) {
        engine::Debug::Log("DialPanel: a spin is still running; the video's spin is not started");
        // Leaves before the counters below, so a spin that is not started uses up none of the
        // day's five.
        return;
    }
    game->IsDialing = true;
    SetInteractable(closeBtn.get(), false);
    SetInteractable(spinBtn.get(), false);
    PlayerLocalData::ModifWatchVideoCount(1);
    PlayerLocalData::ModifVideoSpinCount(1);
    videoSpinCount += 1;
    StartSpin();
}

void DialPanel::StartSpin() {
    if (SpineRandom.empty()) SpineRandom = DefaultEntries(PlayerLocalData::ModifDialUnlockMap(false));
    if (engine::SkeletonAnimation* spine = skeletonSpine.get()) {
        spine->SetAnimation(0, kSpin, false);
        // Drops a connection left by an earlier spin, so that the handler is not connected twice.
        if (completeId_ != 0) spine->animationState().Complete.Disconnect(completeId_);
        if (trackEntryDelegate) completeId_ = spine->animationState().Complete.Connect(this, trackEntryDelegate);
    }
    // The prize is fixed here, before the light moves. Indexing [0] needs a non-empty list, which
    // the refill above ensures.
    const int type = GetRandomList(SpineRandom, 1)[0].Type;
    // The extra 18 steps are three full rounds and leave the remainder unchanged, so the light
    // stops on the prize: type 3 gives 21 steps, and 21 mod 6 is 3. Each step lasts 2.5 / 21,
    // about 0.12 s.
    StartCoroutine(spinAnim(0, type, 2.5f / static_cast<float>(type + 18), type + 18));
}

engine::Routine DialPanel::spinAnim(int count, int type, float sec, int sum) {
    for (;; ++count) {
        ShowLight(count % 6);
        co_await engine::WaitForSeconds(sec);
        // Tested after the wait, so the winning light also stays on for one step before the prize
        // is given. Steps 0 to `sum` make sum + 1 waits, about 2.6 s for type 3.
        if (count >= sum) break;
    }
    CollectCoin(type);
}

// Must agree with what AddCoin pays: 0 is a heart, 2 and 4 are energy, 1 and 5 are diamonds.
engine::Transform* DialPanel::CounterOf(int type) const {
    if (type == 0) return heart.get();
    if (type == 2 || type == 4) return power.get();
    return diamond.get();
}

// The map has no counter to fly to, so it is unlocked and the spin ended at once. For the other
// types IsDialing stays true until AddCoin has paid.
void DialPanel::CollectCoin(int type) {
    if (type == kMapType) {
        PlaySound("unlock");
        SetActive(_mapDraw.get(), true);
        // The map slot leaves the wheel: the entry of that type, wherever the list holds it.
        std::erase_if(SpineRandom, [](const SpineRandomObject& e) { return e.Type == kMapType; });
        PlayerLocalData::ModifDialUnlockMap(true);
        for (SongData& row : PlayerLocalData::songDatas)
            if (row.SongName() == kMapLevel) row.SetIsUnlock(1);
        SetInteractable(closeBtn.get(), true);
        GameManager::Instance()->IsDialing = false;
        RefreshView();
        return;
    }
    PlaySound("reward");
    panel_parts::FlyIcons(transform(), CounterOf(type));
    // The invoked method takes no argument, so the prize waits in this field; watchSpine starts no
    // other spin meanwhile because IsDialing is still set.
    drawType = type;
    Invoke(&DialPanel::AddCoin, kCreditDelay);
}

void DialPanel::AddCoin() {
    switch (drawType) {
    case 0: PlayerLocalData::ModifHeart(1); break;
    case 1: PlayerLocalData::ModifDiamond(40); break;
    case 2: PlayerLocalData::ModifPower(15); break;
    case 4: PlayerLocalData::ModifPower(10); break;
    case 5: PlayerLocalData::ModifDiamond(30); break;
    default: break;
    }
    // Cleared before RefreshView, which then offers the next spin or turns the button off.
    GameManager::Instance()->IsDialing = false;
    RefreshView();
}

void DialPanel::onPlayBtnClick(int) {
    // The map view has to be closed first, or the HidePanel call below would close only that view
    // and leave the wheel open.
    SetActive(_mapDraw.get(), false);
    // Stays at -1 when no song has the map's name, and the current level is then left alone.
    int32_t position = -1;
    for (size_t i = 0; i < PlayerLocalData::songDatas.size(); ++i)
        if (PlayerLocalData::songDatas[i].SongName() == kMapLevel) position = static_cast<int32_t>(i);
    if (position >= 0) {
        GameManager::Instance()->curLevelID = position;
        PlayerLocalData::SetCurrentLevel(position);
    }
    HidePanel();
    UIManager* ui = UIManager::Instance();
    ui->HidePanel(UIManager::MAINPANEL, true);
    ui->ShowPanel(UIManager::MAINPANEL, false, UIManager::DIALPANEL);
}

void DialPanel::onBackBtnClick() { SetActive(_mapDraw.get(), false); }

// With the map view open, one call closes just that view and a second closes the wheel. The event
// at the end is posted in both cases.
void DialPanel::HidePanel() {
    PlaySound("tap");
    if (engine::GameObject* view = _mapDraw.get(); view && view->activeSelf()) {
        view->SetActive(false);
    } else {
        PlaySound("tap");
        UIManager::Instance()->HidePanel(UIManager::DIALPANEL, true);
    }
    EventManager<MainSceneEvent, bool>::PostNotification(MainSceneEvent::achieveHide, this, false);
}

void DialPanel::onPowerBtnCiick() {
    UIManager::Instance()->ShowPanel(UIManager::POWERPANEL, false, UIManager::DIALPANEL);
}

void DialPanel::onDiamondBtnCiick() {
    UIManager* ui = UIManager::Instance();
    if (!ui->IsActive(UIManager::DIAMONDPANEL)) ui->ShowPanel(UIManager::DIAMONDPANEL, false, UIManager::DIALPANEL);
}

CADENZO_COMPONENT(DialPanel, "DialPanel") {
    DescribeUIBaseFields(field);
    field("skeletonSpine", &DialPanel::skeletonSpine);
    field("sequins", &DialPanel::sequins);
    field("tipsTxt", &DialPanel::tipsTxt);
    field("_mapDraw", &DialPanel::_mapDraw);
    field("spinBtn", &DialPanel::spinBtn);
    field("closeBtn", &DialPanel::closeBtn);
}

}  // namespace game
