// The level catalogue's two indexes and the paths below the data folder.

#include <gtest/gtest.h>

#include "engine/core/Application.h"
#include "game/config/GameConfig.h"
#include "support/TempDir.h"

using game::GameConfig;

// A level has two numbers: its place in the list (order) and its LevelID. Respawns is addressed by
// LevelID, so going from a list position to its revive points needs LevelIdOfOrder first.
TEST(GameConfigTest, OrderIndexAndLevelIdDifferAfterTheFirstLevel) {
    EXPECT_EQ(GameConfig::LevelNames.size(), GameConfig::LevelNamesOrder.size());
    EXPECT_EQ(GameConfig::CubeColors.size(), GameConfig::LevelNames.size());
    // Three entries per level keep id * 3 + 2 in range for the highest LevelID: with ten levels,
    // id 9 ends at entry 29 of 30.
    EXPECT_EQ(GameConfig::Respawns.size(), 3 * GameConfig::LevelNames.size());

    // "Spring" is listed second but has LevelID 9: its revive points are entries 27 to 29.
    EXPECT_EQ(GameConfig::LevelNamesOrder[1], "Spring");
    int id = GameConfig::LevelIdOfOrder(1);
    EXPECT_EQ(id, 9);
    EXPECT_EQ(GameConfig::Respawns[id * 3 + 0], 13077);
    EXPECT_EQ(GameConfig::Respawns[id * 3 + 2], 46677);
    EXPECT_EQ(GameConfig::CubeColors[1], "#5589C3");
    EXPECT_EQ(GameConfig::Respawns[0], 20750);
    // The round trip also proves the LevelIDs distinct: if two positions shared an id,
    // OrderOfLevelId could give back only one of them.
    for (int order = 0; order < GameConfig::LevelCount; ++order)
        EXPECT_EQ(GameConfig::OrderOfLevelId(GameConfig::LevelIdOfOrder(order)), order);
    // Ten levels take orders 0 to 9, so 10 is the first one past the end. The result is -1, which
    // must be checked before it is used as an index.
    EXPECT_EQ(GameConfig::LevelIdOfOrder(10), -1);
}

// An empty path is the answer for "no template", both for skin 0 and for the number 13, so callers
// have to test for it before loading.
TEST(GameConfigTest, SkinZeroHasNoTemplate) {
    EXPECT_EQ(GameConfig::SkinTemplatePath(0), "");
    EXPECT_EQ(GameConfig::SkinTemplatePath(1), "Skin/prefab/skin_Basketball");
    EXPECT_EQ(GameConfig::SkinTemplatePath(13), "");
}

TEST(GameConfigTest, AddressesComeFromTheSettingsAndPathsFromTheDataFolder) {
    testing_support::TempDir dir;
    engine::Application::SetPersistentDataPath(dir.str());
    game::GameSettings settings;
    settings.contentBaseUrl = "http://127.0.0.1:9";
    GameConfig::Configure(settings);
    EXPECT_EQ(GameConfig::versionURL(), "http://127.0.0.1:9/Vellora/VelloraVersion.json");
    EXPECT_EQ(GameConfig::scenelistURL(), "http://127.0.0.1:9/Vellora/");
    EXPECT_EQ(GameConfig::saveDataURL(), dir.str() + "/SaveData/");
    EXPECT_EQ(GameConfig::versionPatch(), dir.str() + "/SaveData/VelloraVersion.json");
    EXPECT_EQ(GameConfig::dailySongPatch(), dir.str() + "/GameData/DailySongList.json");
    // The settings are static and outlive the test; configuring with defaults keeps the local
    // address from reaching later tests.
    GameConfig::Configure({});
}

TEST(GameConfigTest, PathsFollowTheDataFolderWhenItChangesAfterAFirstRead) {
    testing_support::TempDir first, second;
    engine::Application::SetPersistentDataPath(first.str());
    EXPECT_EQ(GameConfig::saveDataURL(), first.str() + "/SaveData/");
    EXPECT_EQ(GameConfig::versionPatch(), first.str() + "/SaveData/VelloraVersion.json");
    EXPECT_EQ(GameConfig::dailySongPatch(), first.str() + "/GameData/DailySongList.json");

    // The first folder's paths have already been read at this point, so a path cached on first use
    // would still name that folder and fail below.
    engine::Application::SetPersistentDataPath(second.str());
    EXPECT_EQ(GameConfig::saveDataURL(), second.str() + "/SaveData/");
    EXPECT_EQ(GameConfig::versionPatch(), second.str() + "/SaveData/VelloraVersion.json");
    EXPECT_EQ(GameConfig::dailySongPatch(), second.str() + "/GameData/DailySongList.json");
}
