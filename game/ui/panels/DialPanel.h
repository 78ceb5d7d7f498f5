#pragma once
// The lucky wheel: six prize slots, one free spin per game day (the day ending at midnight UTC+8)
// and then up to five spins a day for rewarded videos. A spin picks a slot by weighted chance, runs
// a light round the slots until it stops on the won one, and credits the prize once the light has
// stopped. The map slot unlocks the level "City" and leaves the wheel for good once won.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <random>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/core/Routine.h"
#include "engine/core/Transform.h"
#include "game/ui/BackKeyPanels.h"
#include "game/ui/UIBase.h"

namespace engine {
class Button;
class SkeletonAnimation;
class Text;
class TrackEntry;
}  // namespace engine

namespace game {

/// One entry of the wheel: its slot and prize number (0 to 5) and its weight.
struct SpineRandomObject {
    int32_t Type = 0;
    int32_t Weight = 0;
};

class DialPanel : public UIBase, public OwnClosePanel {
public:
    /// Video spins a day after the free one.
    static constexpr int32_t kVideoSpins = 5;
    /// The map slot's type and the level it unlocks.
    static constexpr int32_t kMapType = 3;
    static constexpr const char* kMapLevel = "City";
    /// Seconds from a prize's icons taking off to its credit.
    static constexpr float kCreditDelay = 1.2f;
    /// Seconds after a video spin's press until the buttons come back when no spin started.
    static constexpr float kButtonsBack = 2.0f;

    /// The wheel's skeletal animation: "animation1" idles (looping), "animation2" is the spin.
    engine::Ref<engine::SkeletonAnimation> skeletonSpine;
    /// The six slot lights; light i marks slot i.
    std::vector<engine::Ref<engine::GameObject>> sequins;
    /// The line under the wheel: the free-spin note or the countdown to the next free spin.
    engine::Ref<engine::Text> tipsTxt;
    /// The map prize's view, with its play and back buttons.
    engine::Ref<engine::GameObject> _mapDraw;
    /// Child 0 the free-spin face, child 2 the video face (its child 1 the videos-left text).
    engine::Ref<engine::Button> spinBtn;
    engine::Ref<engine::Button> closeBtn;
    /// The spin animation's end: unsubscribes itself and sets the idle animation again.
    std::function<void(engine::TrackEntry&)> trackEntryDelegate;
    /// The entries still on the wheel.
    std::vector<SpineRandomObject> SpineRandom;
    /// The children "power", "diamond" and "heart", found at creation; child 1 of each carries its
    /// count, its child "icon" is where the icons fly.
    engine::Ref<engine::Transform> power, diamond, heart;
    /// Copy of the stored free-spin time (0: the free spin is due).
    int64_t freeTime = 0;
    /// The prize being credited.
    int32_t drawType = 0;
    /// Copy of the video spins used since the last free-spin reset.
    int32_t videoSpinCount = 0;
    /// The next spin needs a video.
    bool IsVideoSpin = false;

    /// The wheel's entries as a new install has them, without the map slot once it has been won.
    static std::vector<SpineRandomObject> DefaultEntries(bool mapWon);

    /// `count` entries chosen by weight (each scores its weight plus a draw in 0 to the total of
    /// weight + 1, highest first); the list itself when it is empty or `count` is out of 1 to
    /// size - 1.
    template <class T> static std::vector<T> GetRandomList(const std::vector<T>& list, int count);
    /// Four bytes from the platform's cryptographic source (or the source set for tests).
    static int32_t GetRandomSeed();
    /// For the tests: where GetRandomSeed takes its seeds from (an empty function: the random device).
    static void SetRandomSeedForTests(std::function<int32_t()> source);

    void Awake() override;
    void Start() override;
    void OnEnable() override;
    void OnDestroy() override;
    void Update() override;

    void onSpinBtnClic();
    /// Close button and back key: the map view first, then the panel.
    void HidePanel() override;
    void onBackBtnClick();
    void onPlayBtnClick(int levelNum);
    void onPowerBtnCiick();
    void onDiamondBtnCiick();

    void RefreshView();
    /// Both buttons back after a video press that started no spin.
    void resetbtn();
    /// A watched video's spin (kept for the next opening when the wheel has been closed meanwhile).
    void watchSpine();
    /// The light on slot `count` mod 6, one step every `sec` seconds, up to step `sum`; then the prize.
    engine::Routine spinAnim(int count, int type, float sec, int sum);
    void CollectCoin(int type);
    /// Credits `drawType`.
    void AddCoin();
    /// The first moment of the game day after now.
    static int64_t getTomorrowBegin();
    static std::string formatLongToTimeStr(int64_t l);

private:
    void WriteCounts();
    void StartSpin();
    void ShowLight(int index);
    engine::Transform* CounterOf(int type) const;
    int completeId_ = 0;
    /// A watched video's spin that came while the wheel was closed.
    bool pendingVideoSpin_ = false;
};

template <class T> std::vector<T> DialPanel::GetRandomList(const std::vector<T>& list, int count) {
    if (count <= 0 || static_cast<size_t>(count) >= list.size()) return list;
    uint32_t total = 0;
    for (const T& entry : list) total += static_cast<uint32_t>(entry.Weight) + 1;
    std::mt19937 generator(static_cast<uint32_t>(GetRandomSeed()));
    // Uniform in 0 to total - 1 by rejection, so that a seed draws the same numbers everywhere.
    const uint32_t limit = total == 0 ? 0 : UINT32_MAX - UINT32_MAX % total;
    auto draw = [&]() -> int64_t {
        if (total == 0) return 0;
        uint32_t x = generator();
        while (x >= limit) x = generator();
        return x % total;
    };
    std::vector<std::pair<int64_t, T>> scored;
    scored.reserve(list.size());
    for (const T& entry : list) scored.emplace_back(static_cast<int64_t>(entry.Weight) + draw() + 1, entry);
    std::sort(scored.begin(), scored.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<T> chosen;
    for (int i = 0; i < count; ++i) chosen.push_back(scored[static_cast<size_t>(i)].second);
    return chosen;
}

}  // namespace game
