#pragma once
// The game's level table as the content build needs it: a level's play order, its identifier,
// the colour of its plain line, its revive points and its diamond count, read from the game's own
// configuration so that nothing here is a second copy of it.

#include <array>
#include <optional>
#include <string>

namespace level_gen {

struct CatalogueLevel {
    std::string name;
    /// Position in the play order (GameConfig::LevelNamesOrder); CubeColors is indexed by it.
    int order = -1;
    /// Position in GameConfig::LevelNames; Respawns and Diamonds are indexed by it.
    int levelId = -1;
    /// The plain line's colour, "#RRGGBB".
    std::string colour;
    /// The three revive points, run-clock seconds, in the order the line meets them.
    std::array<double, 3> respawns{};
    int diamonds = 0;
    /// Crowns every level holds.
    static constexpr int kCrowns = 3;
};

/// The level named `name` (its scene name), or nothing when the game has no such level.
std::optional<CatalogueLevel> FindCatalogueLevel(const std::string& name);

/// The lower-case form of a level name: its bundle's name and file name.
std::string BundleName(const std::string& level);

}  // namespace level_gen
