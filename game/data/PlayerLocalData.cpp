/*
 * Keeps the player's progress as one record in memory and one row per level, and stores the record
 * as a single JSON text. PullData has to run first: it reads that text, deals with a missing,
 * unreadable or earlier-form record, and builds the rows. After that an accepted change to a field
 * normally ends in SaveData, which serialises, notifies the Refresh listeners and stores. The
 * per-level integers take another path: the rows write them to the store under their own keys, so
 * they survive the loss of the record.
 */
#include "game/data/PlayerLocalData.h"

#include <algorithm>
#include <cassert>
#include <exception>
#include <string>

#include "engine/core/Debug.h"
#include "engine/core/GameObject.h"  // EventManager.h needs it complete
#include "engine/prefs/PlayerPrefs.h"
#include "game/config/GameConfig.h"
#include "game/events/EventManager.h"

namespace game {

using engine::Debug;
using engine::PlayerPrefs;

namespace {

// Bumped by every save; lets a save notice that a listener of its Refresh saved a newer record.
uint64_t gSaveGeneration = 0;

// Linear search. It keeps the unlock and skin lists free of duplicates, and in PullData it turns
// membership into 1 or 0.
bool contains(const std::vector<int32_t>& list, int32_t value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

// Rows for every level in play order; `adjust` runs on each row right after it has read the store.
template <class Adjust> void buildRows(Adjust adjust) {
    // Rows are appended, so a row's index equals its play order only when songDatas starts empty,
    // as it does for the one PullData of a process or after ResetForTests.
    for (int i = 0; i < GameConfig::LevelCount; ++i) {
        SongItem item{i, GameConfig::LevelIdOfOrder(i), GameConfig::LevelNamesOrder[i]};
        SongData row(item);
        // Runs before the row is moved into the list; a setter called here writes the store at
        // once, so the row and the store agree.
        adjust(row, i);
        PlayerLocalData::songDatas.push_back(std::move(row));
    }
}

// Keeps the unreadable stored record, as stored (text or not), under its own key; returns the key, or
// an empty text when the store refused it. The same value kept earlier (a start that stopped before
// saving) is not copied again.
std::string keepUnreadable() {
    std::string key = PlayerLocalData::unreadableRecordKey;
    // When the plain key holds a different value, the next tries are the key with ".2", then ".3";
    // the loop ends at a free key or at one that already holds this value.
    for (int n = 2; PlayerPrefs::HasKey(key); ++n) {
        if (PlayerPrefs::SameValue(key, GameConfig::myLocalId)) return key;
        key = std::string(PlayerLocalData::unreadableRecordKey) + "." + std::to_string(n);
    }
    // The caller saves a new record under myLocalId right afterwards, so this copy must come
    // first. An empty result only changes the log message; the new record starts either way.
    return PlayerPrefs::CopyKey(GameConfig::myLocalId, key) ? key : std::string();
}

// Completes the phrase "stored as ..., not as text"; PullData asks only when the type is neither
// None nor String.
const char* describe(PlayerPrefs::Type type) {
    switch (type) {
    case PlayerPrefs::Type::Int: return "an integer";
    case PlayerPrefs::Type::Float: return "a number";
    case PlayerPrefs::Type::Blob: return "a blob";
    case PlayerPrefs::Type::Null: return "NULL";
    default: return "text";
    }
}

// Positions are not range-checked by design, but a negative one cannot be grown to: a caller's mistake.
bool validIndex(int32_t index, const char* operation, int line) {
    // With asserts compiled in, a negative index stops the program here. With NDEBUG it is logged,
    // and false makes the caller return its list unchanged.
    assert(index >= 0);
    if (index >= 0) return true;
    // `line` is the caller's while __FILE__ is taken here; the two match because the callers are
    // in this same source file.
    Debug::LogError(std::string("PlayerLocalData::") + operation + ": negative index " + std::to_string(index) + " (" +
                    __FILE__ + ":" + std::to_string(line) + ")");
    return false;
}

// A listener's failure must not cost the change its save.
void post(DataEvent event, const char* name) {
    try {
        // A throwing listener ends the dispatch, so listeners subscribed after it miss this event,
        // but the caller carries on to its next step.
        EventManager<DataEvent>::PostNotification(event, nullptr);
    } catch (const std::exception& e) {
        Debug::LogError(std::string("PlayerLocalData: a DataEvent.") + name + " listener threw: " + e.what());
    } catch (...) {
        Debug::LogError(std::string("PlayerLocalData: a DataEvent.") + name + " listener threw");
    }
}

}  // namespace

void PlayerLocalData::SaveData() {
    // Say this save takes number 5 and a Refresh listener calls ModifDiamond(10): the nested save
    // takes 6 and stores the newer text. Back here 5 no longer matches 6, so the older text is
    // dropped.
    const uint64_t generation = ++gSaveGeneration;
    std::string text;
    // The text is fixed before the listeners run. What a listener changes without saving, for
    // example through ResetFreeDialTime, reaches the store only with a later save.
    playerdata.AppendJson(text);
    // Each save posts Refresh, so a listener may call a saving operation only if it stops doing so
    // at some point; otherwise saves nest without end.
    post(DataEvent::Refresh, "Refresh");
    // A listener that saved has stored a newer record than `text`.
    if (generation != gSaveGeneration) return;
    PlayerPrefs::SetString(GameConfig::myLocalId, text);
}

void PlayerLocalData::PullData() {
    // Only a missing (or empty) record is a first start; a value of another type is a record made
    // unreadable, to be kept like unreadable text.
    const PlayerPrefs::Type type = PlayerPrefs::GetType(GameConfig::myLocalId);
    const std::string text = PlayerPrefs::GetString(GameConfig::myLocalId, "");

    if (type == PlayerPrefs::Type::None || (type == PlayerPrefs::Type::String && text.empty())) {
        playerdata = PlayerData::NewRecord();
        buildRows([](SongData& row, int i) {
            if (i == 0) row.SetIsUnlock(1);
            // Writes 0 over whatever score the row has just read from the store.
            row.SetLevelScore(0);
        });
        SaveData();
        return;
    }

    // Parsed into a local record, so a failed read cannot leave playerdata half filled.
    PlayerData read;
    PlayerData::ReadResult result =
        type == PlayerPrefs::Type::String
            ? PlayerData::FromJson(text, read)
            : PlayerData::ReadResult{false, std::string("stored as ") + describe(type) + ", not as text"};
    if (!result.ok) {
        // The per-level integers are intact and stay as they are; only the record starts again.
        std::string kept = keepUnreadable();
        if (kept.empty()) {
            Debug::LogError("PlayerLocalData: the stored record cannot be read (" + result.error +
                            ") and could not be kept aside; starting a new record");
        } else {
            Debug::LogError("PlayerLocalData: the stored record cannot be read (" + result.error + "); kept as \"" +
                            kept + "\", starting a new record");
        }
        playerdata = PlayerData::NewRecord();
        // Unlike a first start, this writes no scores: a level stored with 80 stays at 80. Order 0
        // is unlocked so that there is a level to begin with.
        buildRows([](SongData& row, int i) {
            if (i == 0) row.SetIsUnlock(1);
        });
        SaveData();
        return;
    }

    playerdata = std::move(read);
    // Three entries per level name. A list that is too short grows at its end, so existing entries
    // keep their index: with 10 names, 24 entries become 27, then 30. A longer list is not cut.
    const size_t crownSlots = GameConfig::LevelNames.size() * 3;
    while (playerdata.CloudSkinCollectCrown.size() < crownSlots)
        playerdata.CloudSkinCollectCrown.insert(playerdata.CloudSkinCollectCrown.end(), 3, 0);

    if (!playerdata.UnlockLevel.empty()) {
        // A record of the earlier form: unlocks and best percentages move to the per-level integers.
        const std::vector<int32_t>& rates = playerdata.LevelRate;
        const std::vector<int32_t>& unlocked = playerdata.UnlockLevel;
        buildRows([&](SongData& row, int) {
            const int32_t id = row.LevelID();
            // LevelRate is indexed by LevelID, not by play order. With 5 rates, id 3 takes
            // rates[3] and id 7 gets 0.
            row.SetLevelScore(id >= 0 && static_cast<size_t>(id) < rates.size() ? rates[id] : 0);
            row.SetIsUnlock(contains(unlocked, id) ? 1 : 0);
        });
        // Finishing order 0 opens order 1, finishing order 1 opens order 2.
        if (songDatas[0].LevelScore() >= 100) songDatas[1].SetIsUnlock(1);
        // Independent of the check above: with scores 40 and 100, order 2 opens although order 0
        // is unfinished. Indexing here needs a catalogue of at least three levels.
        if (songDatas[1].LevelScore() >= 100) songDatas[2].SetIsUnlock(1);
        // `unlocked` refers to this list, so it may be emptied only after the rows are built. The
        // empty list sends the next start down the other branch; if the process stops before the
        // save, the stored list is still there and the move runs again.
        playerdata.UnlockLevel.clear();
        SaveData();
    } else {
        // Nothing to adjust: the SongData constructor has already read the stored integers.
        buildRows([](SongData&, int) {});
    }
    // Stores the padded crown list and posts Refresh once the rows are there for listeners to
    // read.
    SaveData();
}

// Clears memory only; the preferences store keeps its values.
void PlayerLocalData::ResetForTests() {
    playerdata = PlayerData{};
    songDatas.clear();
}

void PlayerLocalData::set_IsRemoveAd(bool value) {
    playerdata.IsRemoveAd = value;
    SaveData();
}

void PlayerLocalData::set_IsFinishGuide(bool value) {
    playerdata.IsFinishGuide = value;
    SaveData();
}

// Adds a signed step: from 3, a num of -1 gives 2. The result is read after the save, so it
// includes changes made by a Refresh listener.
int32_t PlayerLocalData::ModifCurrentLevel(int32_t num) {
    if (num != 0) {
        playerdata.CurrentLevel += num;
        SaveData();
    }
    return playerdata.CurrentLevel;
}

// Assigns instead of adding, so 0 is stored like any other value and does not act as a read.
int32_t PlayerLocalData::SetCurrentLevel(int32_t num) {
    playerdata.CurrentLevel = num;
    SaveData();
    return playerdata.CurrentLevel;
}

// An entry added here is picked up by the next PullData, which moves the list into the per-level
// integers and empties it.
std::vector<int32_t>& PlayerLocalData::ModifUnlockLevel(int32_t num) {
    if (!contains(playerdata.UnlockLevel, num)) {
        playerdata.UnlockLevel.push_back(num);
        SaveData();
    }
    return playerdata.UnlockLevel;
}

int32_t PlayerLocalData::ModifDiamond(int32_t num) {
    if (num != 0) {
        playerdata.Diamond += num;
        SaveData();
    }
    return playerdata.Diamond;
}

int32_t PlayerLocalData::ModifPower(int32_t num) {
    if (num != 0) {
        playerdata.Power += num;
        SaveData();
    }
    return playerdata.Power;
}

int32_t PlayerLocalData::ModifHeart(int32_t num) {
    if (num != 0) {
        playerdata.Heart += num;
        SaveData();
    }
    return playerdata.Heart;
}

// A negative num is the read; a skin already owned is neither added twice nor saved again.
std::vector<int32_t>& PlayerLocalData::ModifOwnSkins(int32_t num) {
    if (num >= 0 && !contains(playerdata.OwnSkins, num)) {
        playerdata.OwnSkins.push_back(num);
        SaveData();
    }
    return playerdata.OwnSkins;
}

// The field is set before RefreshSkin so that its listeners see the new skin. OwnSkins is not
// consulted, and choosing the current skin again still posts and saves.
int32_t PlayerLocalData::ModifUseSkin(int32_t num) {
    if (num >= 0) {
        playerdata.UseSkin = num;
        post(DataEvent::RefreshSkin, "RefreshSkin");
        SaveData();
    }
    return playerdata.UseSkin;
}

// Replaces the time. As 0 only reads, clearing goes through ResetFreeDialTime.
int64_t PlayerLocalData::ModifFreeDialTime(int64_t time) {
    if (time > 0) {
        playerdata.FreeDialTime = time;
        SaveData();
    }
    return playerdata.FreeDialTime;
}

void PlayerLocalData::ResetFreeDialTime() { playerdata.FreeDialTime = 0; }

bool PlayerLocalData::ModifDialUnlockMap(bool bol) {
    if (!playerdata.DialUnlockMap && bol) {
        playerdata.DialUnlockMap = true;
        SaveData();
    }
    return playerdata.DialUnlockMap;
}

// The limit is tested before adding: a count of 4 with num 3 becomes 7. Above 4 even a negative
// num is ignored until ResetVideoSpinCount.
int32_t PlayerLocalData::ModifVideoSpinCount(int32_t num) {
    if (num != 0 && playerdata.VideoSpinCount <= 4) {
        playerdata.VideoSpinCount += num;
        SaveData();
    }
    return playerdata.VideoSpinCount;
}

void PlayerLocalData::ResetVideoSpinCount() {
    playerdata.VideoSpinCount = 0;
    SaveData();
}

std::vector<int32_t>& PlayerLocalData::ModifLevelRate(int32_t level, int32_t percent) {
    std::vector<int32_t>& rates = playerdata.LevelRate;
    if (!validIndex(level, "ModifLevelRate", __LINE__)) return rates;
    // Level 4 on a list of 2 gives 5 entries, the new ones 0. PullData reads this list by LevelID,
    // so `level` has to be that id.
    if (rates.size() < static_cast<size_t>(level) + 1) rates.resize(static_cast<size_t>(level) + 1, 0);
    // Only an improvement counts: with 60 stored, 45 is ignored and 120 is stored as 100.
    if (rates[level] < percent) {
        rates[level] = std::min(percent, 100);
        SaveData();
    }
    return rates;
}

bool PlayerLocalData::ModifIsProtocol(bool bol) {
    if (!playerdata.IsProtocol && bol) {
        playerdata.IsProtocol = true;
        SaveData();
    }
    return playerdata.IsProtocol;
}

bool PlayerLocalData::ModifIsProtocolNew(bool bol) {
    if (!playerdata.IsProtocolNew && bol) {
        playerdata.IsProtocolNew = true;
        SaveData();
    }
    return playerdata.IsProtocolNew;
}

// Appends without a duplicate check, so the same time passed twice gives two entries.
std::vector<int64_t>& PlayerLocalData::ModifSignRate(int64_t time) {
    if (time > 0) {
        playerdata.SignRate.push_back(time);
        SaveData();
    }
    return playerdata.SignRate;
}

void PlayerLocalData::ResetSignRate() {
    playerdata.SignRate.clear();
    SaveData();
}

// A latch in the other direction: it goes from true to false and no operation here sets it back.
bool PlayerLocalData::ModifFirstWeekSign(bool bol) {
    if (playerdata.FirstWeekSign && !bol) {
        playerdata.FirstWeekSign = false;
        SaveData();
    }
    return playerdata.FirstWeekSign;
}

// Replaces the stored time; a caller that wants to extend it must pass the sum.
int64_t PlayerLocalData::ModifInfinitePowerTime(int64_t time) {
    if (time > 0) {
        playerdata.InfinitePowerTime = time;
        SaveData();
    }
    return playerdata.InfinitePowerTime;
}

// This total and CloudSkinCollectCrown are separate; neither operation updates the other.
int32_t PlayerLocalData::ModifCollectCrown(int32_t num) {
    if (num != 0) {
        playerdata.CollectCrown += num;
        SaveData();
    }
    return playerdata.CollectCrown;
}

int32_t PlayerLocalData::ModifReviveCount(int32_t num) {
    if (num != 0) {
        playerdata.ReviveCount += num;
        SaveData();
    }
    return playerdata.ReviveCount;
}

int32_t PlayerLocalData::ModifWatchVideoCount(int32_t num) {
    if (num != 0) {
        playerdata.WatchVideoCount += num;
        SaveData();
    }
    return playerdata.WatchVideoCount;
}

// With 2 stored, 3 gives 3, not 5. Once -1 is stored, a later 4 is ignored.
int32_t PlayerLocalData::ModifFirstSuccedCount(int32_t num) {
    if (num != 0 && playerdata.FirstSuccedCount != -1) {
        playerdata.FirstSuccedCount = num;
        SaveData();
    }
    return playerdata.FirstSuccedCount;
}

// A count of its own, which ModifUnlockLevel does not advance.
int32_t PlayerLocalData::ModifUnlockLevelCount(int32_t num) {
    if (num != 0) {
        playerdata.UnlockLevelCount += num;
        SaveData();
    }
    return playerdata.UnlockLevelCount;
}

bool PlayerLocalData::ModifIsRate(bool bol) {
    if (bol && !playerdata.IsRate) {
        playerdata.IsRate = true;
        SaveData();
    }
    return playerdata.IsRate;
}

int64_t PlayerLocalData::ModifLastRateTime(int64_t time) {
    if (time > 0) {
        playerdata.LastRateTime = time;
        SaveData();
    }
    return playerdata.LastRateTime;
}

// No fixed argument is neutral here, so reading goes through GetOpenBGM. Only the record changes;
// AudioManager's turnBGM is not set here.
bool PlayerLocalData::ModifOpenBGM(bool bol) {
    if (playerdata.OpenBGM != bol) {
        playerdata.OpenBGM = bol;
        SaveData();
    }
    return playerdata.OpenBGM;
}

bool PlayerLocalData::ModifOpenSound(bool bol) {
    if (playerdata.OpenSound != bol) {
        playerdata.OpenSound = bol;
        SaveData();
    }
    return playerdata.OpenSound;
}

// Unlike the signed counters, this ignores a negative num; only ResetDailyGemsCount lowers it.
int32_t PlayerLocalData::ModifDailyGemsCount(int32_t num) {
    if (num > 0) {
        playerdata.DailyGemsCount += num;
        SaveData();
    }
    return playerdata.DailyGemsCount;
}

void PlayerLocalData::ResetDailyGemsCount() {
    playerdata.DailyGemsCount = 0;
    SaveData();
}

int64_t PlayerLocalData::ModifLastDailyGemsTime(int64_t time) {
    if (time > 0) {
        playerdata.LastDailyGemsTime = time;
        SaveData();
    }
    return playerdata.LastDailyGemsTime;
}

// A stored 0 means no period runs. With 1000 stored, a call with 2000 changes nothing and returns
// 1000.
int64_t PlayerLocalData::ModifReducePowerTime(int64_t time) {
    if (time > 0 && playerdata.ReducePowerTime == 0) {
        playerdata.ReducePowerTime = time;
        SaveData();
    }
    return playerdata.ReducePowerTime;
}

void PlayerLocalData::ResetReducePowerTime(int64_t time) {
    playerdata.ReducePowerTime = time;
    SaveData();
}

std::vector<int32_t>& PlayerLocalData::ModifCloudSkinCollectCrown(int32_t index, int32_t num) {
    std::vector<int32_t>& crowns = playerdata.CloudSkinCollectCrown;
    if (!validIndex(index, "ModifCloudSkinCollectCrown", __LINE__)) return crowns;
    if (crowns.size() < static_cast<size_t>(index) + 1) crowns.resize(static_cast<size_t>(index) + 1, 0);
    // The first positive value stays: an entry of 2 is not replaced by 3.
    if (num > 0 && crowns[index] == 0) {
        crowns[index] = num;
        SaveData();
    }
    return crowns;
}

}  // namespace game
