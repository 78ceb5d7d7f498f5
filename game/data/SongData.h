#pragma once
// One level's row in play order: its identity and its three per-level integers, which live in the
// preferences store under the level's LevelID followed by "IsUnlock", "LevelScore" and "LevelCrown".
// The setters write the store directly; they neither save the player record nor post an event.

#include <cstdint>
#include <string>

#include "game/data/SongItem.h"

namespace game {

class SongData {
public:
    /// Copies the identity and reads the level's three integers from the store (0 when absent).
    explicit SongData(const SongItem& item);

    int32_t LevelOrder() const { return levelOrder_; }
    int32_t LevelID() const { return levelId_; }
    const std::string& SongName() const { return songName_; }
    /// True when the stored "IsUnlock" value is above 0.
    bool IsUnlock() const { return isUnlock_; }
    /// Best percentage reached, 0 to 100.
    int32_t LevelScore() const { return levelScore_; }
    int32_t LevelCrown() const { return levelCrown_; }

    /// IsUnlock = bol > 0; stores bol.
    void SetIsUnlock(int32_t bol);
    void SetLevelScore(int32_t score);
    void SetLevelCrown(int32_t crown);

    /// The store key of one of the level's integers: LevelID in decimal + `word`.
    static std::string KeyOf(int32_t levelId, const char* word);

private:
    int32_t levelOrder_ = 0;
    int32_t levelId_ = 0;
    std::string songName_;
    bool isUnlock_ = false;
    int32_t levelScore_ = 0;
    int32_t levelCrown_ = 0;
};

}  // namespace game
