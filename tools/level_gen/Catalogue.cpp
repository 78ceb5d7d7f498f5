/*
 * Looks a level up by name in the game's configuration and gathers its place in the play order,
 * colour, revive times and diamonds into one record. A name missing from either the name table or
 * the play order gives nothing.
 */
#include "tools/level_gen/Catalogue.h"

#include <algorithm>
#include <cctype>

#include "game/config/GameConfig.h"

namespace level_gen {

std::optional<CatalogueLevel> FindCatalogueLevel(const std::string& name) {
    using game::GameConfig;
    const auto id = std::find(GameConfig::LevelNames.begin(), GameConfig::LevelNames.end(), name);
    if (id == GameConfig::LevelNames.end()) return std::nullopt;
    CatalogueLevel level;
    level.name = name;
    level.levelId = static_cast<int>(id - GameConfig::LevelNames.begin());
    level.order = GameConfig::OrderOfLevelId(level.levelId);
    if (level.order < 0) return std::nullopt;
    level.colour = GameConfig::CubeColors[level.order];
    // Each level owns three neighbouring entries: level 2 reads 6, 7 and 8.
    for (int k = 0; k < 3; ++k) level.respawns[k] = GameConfig::Respawns[level.levelId * 3 + k] / 1000.0;
    level.diamonds = GameConfig::Diamonds[level.levelId];
    return level;
}

std::string BundleName(const std::string& level) { return game::GameConfig::BundleName(level); }

}  // namespace level_gen
