#pragma once
// The player store: the record in memory, the per-level rows in play order, and one small operation
// per field. Every change saves the whole record (serialise, post DataEvent::Refresh, store); callers
// read a field by calling its operation with an argument that changes nothing (0, a non-positive time,
// -1 for skins, false for one-way flags, true for FirstWeekSign). List operations return the record's
// own list. Static for the whole process; main thread only.

#include <cstdint>
#include <vector>

#include "game/data/PlayerData.h"
#include "game/data/SongData.h"

namespace game {

class PlayerLocalData {
public:
    /// The record in memory: the only copy that operations change.
    static inline PlayerData playerdata;
    /// One row per level, index = order index. Filled by PullData.
    static inline std::vector<SongData> songDatas;

    /// Where an unreadable stored record is kept (a numbered suffix when taken) before a new one starts.
    static constexpr const char* unreadableRecordKey = "Cadenzo202109.unreadable";

    static bool IsRemoveAd() { return playerdata.IsRemoveAd; }
    /// Sets the field; saves.
    static void set_IsRemoveAd(bool value);
    static bool IsFinishGuide() { return playerdata.IsFinishGuide; }
    /// Sets the field; saves.
    static void set_IsFinishGuide(bool value);

    static int32_t ModifCurrentLevel(int32_t num);
    /// Saves always.
    static int32_t SetCurrentLevel(int32_t num);
    static std::vector<int32_t>& ModifUnlockLevel(int32_t num);
    /// No lower bound: callers check the balance first.
    static int32_t ModifDiamond(int32_t num);
    /// No cap: only the refill over time stops at 10.
    static int32_t ModifPower(int32_t num);
    static int32_t ModifHeart(int32_t num);
    static std::vector<int32_t>& ModifOwnSkins(int32_t num);
    /// num >= 0: wears it, posts DataEvent::RefreshSkin, then saves.
    static int32_t ModifUseSkin(int32_t num);
    static int64_t ModifFreeDialTime(int64_t time);
    /// Clears the time without saving (the next save carries it).
    static void ResetFreeDialTime();
    static bool ModifDialUnlockMap(bool bol);
    /// Grows only while the count is at most 4.
    static int32_t ModifVideoSpinCount(int32_t num);
    static void ResetVideoSpinCount();
    static std::vector<int32_t>& ModifLevelRate(int32_t level, int32_t percent);
    static bool ModifIsProtocol(bool bol);
    static bool ModifIsProtocolNew(bool bol);
    static std::vector<int64_t>& ModifSignRate(int64_t time);
    static void ResetSignRate();
    static bool ModifFirstWeekSign(bool bol);
    static int64_t ModifInfinitePowerTime(int64_t time);
    static int32_t ModifCollectCrown(int32_t num);
    static int32_t ModifReviveCount(int32_t num);
    static int32_t ModifWatchVideoCount(int32_t num);
    /// Assigns (not adds); -1 is final.
    static int32_t ModifFirstSuccedCount(int32_t num);
    static int32_t ModifUnlockLevelCount(int32_t num);
    static bool ModifIsRate(bool bol);
    static int64_t ModifLastRateTime(int64_t time);
    static bool GetOpenBGM() { return playerdata.OpenBGM; }
    static bool GetOpenSound() { return playerdata.OpenSound; }
    static bool ModifOpenBGM(bool bol);
    static bool ModifOpenSound(bool bol);
    static int32_t ModifDailyGemsCount(int32_t num);
    static void ResetDailyGemsCount();
    static int64_t ModifLastDailyGemsTime(int64_t time);
    /// Starts a refill period only when none runs.
    static int64_t ModifReducePowerTime(int64_t time);
    /// Sets the start (0 clears it); saves always.
    static void ResetReducePowerTime(int64_t time);
    /// Grows the list with zeros to index + 1 entries (not saved by itself); a first num > 0 at an
    /// entry of 0 sets it and saves. (0, 0) reads the list.
    static std::vector<int32_t>& ModifCloudSkinCollectCrown(int32_t index, int32_t num);

    /// Serialises the record, posts DataEvent::Refresh (sender null), stores the text.
    static void SaveData();
    /// Loads the record and builds the rows; once per process, before anything reads the store.
    static void PullData();

    /// Forgets the record and the rows (a fresh process for tests).
    static void ResetForTests();
};

}  // namespace game
