#pragma once
// The game's fixed numbers, file locations and the ten-level catalogue. Nothing here changes while
// the game runs. Server addresses, the package identifier and key material are settings: compiled-in
// defaults that the executable may replace (Configure) before anything reads them.

#include <array>
#include <string>
#include <vector>

namespace game {

/// What the build leaves to its settings; `cadenzo` fills these from its command line.
struct GameSettings {
    /// Scheme and host of the content server (no trailing slash).
    std::string contentBaseUrl = "http://127.0.0.1:8765";
    /// The application's package identifier (store page of the game).
    std::string packName = "com.brindle.cadenzo";
    /// Key text for AESUtils; empty unless configured (the player record is not enciphered).
    std::string aesKey;
    /// Package ids this device has installed, as the platform tools answer for them (a desktop has
    /// no store applications of its own).
    std::vector<std::string> installedApplications;
    /// Host of the iOS store's review page (itms-apps addresses).
    std::string iosStoreHost = "itunes.apple.com";
    /// Root of the promotion server, ending in '/': the list is "V2/GameAndroid.xml" below it, the
    /// artwork at the paths the list gives. Empty: the content server's "/promotion/".
    std::string promotionBaseUrl;
};

class GameConfig {
public:
    /// Replaces the settings; call before the first read (start-up, tests).
    static void Configure(const GameSettings& settings);
    static const GameSettings& settings();

    // --- constants ---
    static constexpr const char* myLocalId = "Cadenzo202109";
    static constexpr int dePower = 10;
    static constexpr int maxPower = 10;
    static constexpr int getEnergyTime = 180;
    static constexpr int defaultCoin = 0;
    static constexpr float reviveTime = 5.0f;

    static constexpr bool isGameTest = false;
    static constexpr bool isAdsTestKey = false;
    static constexpr int addVideoCoin = 80;
    static constexpr int facebookCoin = 100;
    static constexpr int reviveCoin = 80;
    static constexpr int maxTheme = 6;
    static constexpr int deThemeID = 4;
    static constexpr int deThemeID2 = 7;
    static constexpr int trialThemeID = 5;
    static constexpr float deSensitivity = 0.0f;
    static constexpr float maxSensitivity = 1.0f;
    static constexpr int deVibration = 20;
    static constexpr int maxVibration = 100;
    static constexpr float deBgmVolume = 0.5f;
    static constexpr float deSoundsVolume = 0.5f;
    static constexpr int deRankNum = 100;
    static constexpr const char* dailySongLocalPatch = "GameData/DailySongList";

    // --- addresses (from the settings) ---
    /// Where the version file is fetched from when no local copy exists.
    static const std::string& versionURL();
    /// Root of the level bundles: + resource version + "/" + lower-case level name.
    static const std::string& scenelistURL();
    static const std::string& packName();
    static const std::string& aesKey();

    // --- paths below the persistent data folder: they follow the folder when it changes (a reference
    // stays valid, and may read the new path after Application::SetPersistentDataPath) ---
    static const std::string& versionPatch();
    static const std::string& saveDataURL();
    static const std::string& dailySongPatch();

    // --- level tables ---
    static constexpr int LevelCount = 10;
    /// A level's LevelID is its index here.
    static const std::array<std::string, LevelCount> LevelNames;
    /// The listing and unlocking order: a level's order index is its index here.
    static const std::array<std::string, LevelCount> LevelNamesOrder;
    /// Colour of the plain line per order index.
    static const std::array<std::string, LevelCount> CubeColors;
    /// Three revive points (music ms) per level at LevelID * 3 + n.
    static const std::array<int, LevelCount * 3> Respawns;
    /// Skin names by skin number; skin 0 is the plain line without a template.
    static const std::array<std::string, 13> Skins;

    static const std::array<int, 2> themeStarID;
    static const std::array<int, 2> themeStarValue;
    static const std::array<int, LevelCount> Diamonds;
    static const std::array<std::string, 11> MusicNames;

    /// LevelID of the level at `order` (index into LevelNamesOrder), -1 when out of range.
    static int LevelIdOfOrder(int order);
    /// Order index of the level with `levelId`, -1 when out of range.
    static int OrderOfLevelId(int levelId);
    /// A level's name in lower case: the name of its downloadable bundle and of its download task.
    static std::string BundleName(const std::string& levelName);
    /// The resource path of a skin's template object, empty for skin 0 and unknown numbers.
    static std::string SkinTemplatePath(int skin);
};

}  // namespace game
