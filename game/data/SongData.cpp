/*
 * Mirrors one level's three stored integers in a row: the constructor reads them, and each setter
 * updates the row and writes the store in the same call.
 */
#include "game/data/SongData.h"

#include "engine/prefs/PlayerPrefs.h"

namespace game {

using engine::PlayerPrefs;

// Level 3 with "IsUnlock" gives "3IsUnlock"; another format would no longer find values already
// stored.
std::string SongData::KeyOf(int32_t levelId, const char* word) { return std::to_string(levelId) + word; }

SongData::SongData(const SongItem& item)
    : levelOrder_(item.LevelOrder), levelId_(item.LevelID), songName_(item.SongName) {
    isUnlock_ = PlayerPrefs::GetInt(KeyOf(levelId_, "IsUnlock"), 0) > 0;
    levelScore_ = PlayerPrefs::GetInt(KeyOf(levelId_, "LevelScore"), 0);
    levelCrown_ = PlayerPrefs::GetInt(KeyOf(levelId_, "LevelCrown"), 0);
}

void SongData::SetIsUnlock(int32_t bol) {
    isUnlock_ = bol > 0;
    // Stores bol itself, not the flag: 2 stays 2.
    PlayerPrefs::SetInt(KeyOf(levelId_, "IsUnlock"), bol);
}

void SongData::SetLevelScore(int32_t score) {
    levelScore_ = score;
    PlayerPrefs::SetInt(KeyOf(levelId_, "LevelScore"), score);
}

void SongData::SetLevelCrown(int32_t crown) {
    levelCrown_ = crown;
    PlayerPrefs::SetInt(KeyOf(levelId_, "LevelCrown"), crown);
}

}  // namespace game
