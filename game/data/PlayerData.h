#pragma once
// The saved player record: one JSON object under GameConfig::myLocalId in the preferences store.
// Times are milliseconds since the Unix epoch (UTC, TimeUtil::GetCurrentTime). A default-constructed
// record is all zeros, false and empty lists; NewRecord() gives the record of a first start.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace game {

struct PlayerData {
    int32_t CurrentLevel = 0;                    ///< order index of the level selected in the main panel
    std::vector<int32_t> UnlockLevel;            ///< earlier form of the unlocked levels (LevelIDs)
    int32_t Diamond = 0;                         ///< diamond balance
    int32_t Heart = 0;                           ///< revive hearts
    int32_t Revive = 0;                          ///< kept for the record's shape; nothing uses it
    int32_t Power = 0;                           ///< energy
    int64_t ReducePowerTime = 0;                 ///< start of the running refill period (ms), 0: none
    std::vector<int32_t> OwnSkins;               ///< owned skin numbers
    int32_t UseSkin = 0;                         ///< skin worn by the line
    int64_t FreeDialTime = 0;                    ///< lucky wheel free-spin time (ms)
    bool DialUnlockMap = false;                  ///< lucky wheel flag (one-way)
    int32_t VideoSpinCount = 0;                  ///< lucky wheel spins paid by video
    std::vector<int32_t> LevelRate;              ///< earlier form of the best percentages, by LevelID
    bool IsProtocol = false;                     ///< the player's first run has ended (one-way)
    bool IsProtocolNew = false;                  ///< the start-up notice has been accepted (one-way)
    std::vector<int64_t> SignRate;               ///< sign-in times (ms) of the current seven-day cycle
    bool FirstWeekSign = false;                  ///< the first seven-day cycle is not complete yet
    int64_t InfinitePowerTime = 0;               ///< energy is unlimited until this time (ms)
    int32_t CollectCrown = 0;                    ///< achievement counter: crowns
    int32_t ReviveCount = 0;                     ///< achievement counter: revives
    int32_t WatchVideoCount = 0;                 ///< achievement counter: rewarded videos watched
    int32_t FirstSuccedCount = 0;                ///< 1 after the first completed level, -1 once claimed
    int32_t UnlockLevelCount = 0;                ///< achievement counter: level-unlock rewards claimed
    int64_t LastRateTime = 0;                    ///< time of the last rating prompt (ms)
    bool IsRate = false;                         ///< the player has rated the game (one-way)
    bool OpenBGM = false;                        ///< music on
    bool OpenSound = false;                      ///< sound effects on
    int32_t DailyGemsCount = 0;                  ///< free diamond claims today
    int64_t LastDailyGemsTime = 0;               ///< time of the last free diamond claim (ms)
    bool IsRemoveAd = false;                     ///< suppresses advertising
    std::vector<int32_t> CloudSkinCollectCrown;  ///< order index * 3 + n: 1 once crown n was collected
    bool IsFinishGuide = false;                  ///< the tutorial has been completed

    /// The record of a first start: 10 energy, skin 0 owned, music and sound on, the first week
    /// running, one LevelRate zero per level and three CloudSkinCollectCrown zeros per level.
    static PlayerData NewRecord();

    /// The record as one JSON object: members in declaration order, no white space.
    std::string ToJson() const;
    /// Appends ToJson() to `out` (saves an allocation on the hot save path).
    void AppendJson(std::string& out) const;

    /// Outcome of reading a record text; `error` says what made it unreadable.
    struct ReadResult {
        bool ok = false;
        std::string error;
    };
    /// Reads a record text into `out`, matching members by name: absent members keep the values of a
    /// default-constructed record, unknown members are ignored. Text that is not a JSON object, nests
    /// deeper than engine::kMaxJsonDepth, or has a member of the wrong type or out of its integer range,
    /// fails and leaves `out` unchanged.
    static ReadResult FromJson(std::string_view text, PlayerData& out);

    bool operator==(const PlayerData&) const = default;
};

}  // namespace game
