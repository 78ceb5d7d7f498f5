#pragma once
// The four event enumerations of the game's buses.

#include <cstdint>

namespace game {

/// Changes of the player record (bus EventManager<DataEvent>).
enum class DataEvent : int32_t { Favorite = 0, Refresh = 1, OPENGEMSPANEL = 2, RefreshSkin = 3 };

/// Main-scene notices (bus EventManager<MainSceneEvent, bool>).
enum class MainSceneEvent : int32_t {
    GamePlay = 0,
    GameRevive = 1,
    RefreshCoinLife = 2,
    ReScene = 3,
    Preview = 4,
    DailyRedRefresh = 5,
    TaskRedRefresh = 6,
    downloadError = 7,
    achieveHide = 8,
};

/// Run notices (bus EventManager<GameSceneEvent, bool>).
enum class GameSceneEvent : int32_t {
    GameStart = 0,
    GamePause = 1,
    GameResume = 2,
    NoteCreate = 3,
    NoteTrigger = 4,
    NoteMiss = 5,
    NotePerfect = 6,
    NoteCool = 7,
    Immune = 8,
    Resurrect = 9,
    Death = 10,
    AddStar = 11,
    Restart = 12,
    ResumeTouch = 13,
    OverGame = 14,
    GetCoin = 15,
    GetFeverEnergy = 16,
    StepOnBroken = 17,
    MapCut = 18,
};

/// Main panel shown or hidden, for ad pacing (bus EventManager<GameEventForAds>).
enum class GameEventForAds : int32_t { OnEnterGame = 0, OnGameFinished = 1, BannerHide = 2 };

}  // namespace game
