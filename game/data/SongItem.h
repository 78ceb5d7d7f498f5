#pragma once
// The identity of one level in the catalogue: where it stands in play order and in the id table.

#include <cstdint>
#include <string>

namespace game {

struct SongItem {
    int32_t LevelOrder = 0;  ///< index in GameConfig::LevelNamesOrder
    int32_t LevelID = 0;     ///< index of the same name in GameConfig::LevelNames
    std::string SongName;    ///< the level's name
};

}  // namespace game
