/*
 * Keeps one process-wide copy of the settings, derives the server addresses and save paths from
 * it, and holds the fixed level and skin tables. Addresses are rebuilt when settings are replaced,
 * while paths are checked against the data folder each time one is asked for. The accessors return
 * references into the shared state, so a rebuild changes the text behind a reference already
 * handed out. Level lookups translate between the two level numberings by matching names across
 * two tables.
 */
#include "game/config/GameConfig.h"

#include <cctype>

#include <algorithm>

#include "engine/core/Application.h"

namespace game {
namespace {

struct ConfigState {
    GameSettings settings;
    /// The data folder the paths below were built for; they are rebuilt when it changes.
    std::string pathsRoot;
    // Needed beside pathsRoot: an empty data folder would equal the initial empty pathsRoot, and
    // the paths would never be built.
    bool pathsBuilt = false;
    std::string versionURL, scenelistURL;
    std::string versionPatch, saveDataURL, dailySongPatch;
};

// Built on first call, so code running during static initialisation elsewhere can already use it.
ConfigState& state() {
    static ConfigState s;
    return s;
}

// Joins by plain concatenation, so contentBaseUrl must not end in a slash.
void buildAddresses() {
    auto& s = state();
    s.versionURL = s.settings.contentBaseUrl + "/Vellora/VelloraVersion.json";
    s.scenelistURL = s.settings.contentBaseUrl + "/Vellora/";
}

void buildPaths() {
    auto& s = state();
    const std::string& root = engine::Application::persistentDataPath();
    if (s.pathsBuilt && s.pathsRoot == root) return;
    s.pathsRoot = root;
    s.versionPatch = root + "/SaveData/VelloraVersion.json";
    s.saveDataURL = root + "/SaveData/";
    s.dailySongPatch = root + "/GameData/DailySongList.json";
    s.pathsBuilt = true;
}

// Its constructor runs once per static instance, which gives the address accessors their values
// even if Configure was never called. After Configure it only rebuilds the same text.
struct AddressInit {
    AddressInit() { buildAddresses(); }
};

}  // namespace

void GameConfig::Configure(const GameSettings& settings) {
    state().settings = settings;
    buildAddresses();
    // Forces a rebuild at the next path read, even if the folder is unchanged.
    state().pathsBuilt = false;  // the data folder may have changed with the settings
}

const GameSettings& GameConfig::settings() { return state().settings; }

const std::string& GameConfig::versionURL() {
    static AddressInit once;
    return state().versionURL;
}
const std::string& GameConfig::scenelistURL() {
    static AddressInit once;
    return state().scenelistURL;
}
const std::string& GameConfig::packName() { return state().settings.packName; }
const std::string& GameConfig::aesKey() { return state().settings.aesKey; }

const std::string& GameConfig::versionPatch() {
    buildPaths();
    return state().versionPatch;
}
const std::string& GameConfig::saveDataURL() {
    buildPaths();
    return state().saveDataURL;
}
const std::string& GameConfig::dailySongPatch() {
    buildPaths();
    return state().dailySongPatch;
}

// The index is also part of the store keys for a level's saved integers, so reordering would
// attach saved scores to other levels.
const std::array<std::string, GameConfig::LevelCount> GameConfig::LevelNames = {
    "Minuet", "Love Story", "Christmas", "Sky", "City", "Mountains", "Windstorm", "Summer", "Dragon Quest", "Spring"};

// Must hold the same names as LevelNames, spelled identically, because the lookups below match on
// text. Saved records use these indexes too, for the selected level and the crowns.
const std::array<std::string, GameConfig::LevelCount> GameConfig::LevelNamesOrder = {
    "Minuet", "Spring", "Love Story", "Christmas", "Sky", "City", "Mountains", "Windstorm", "Summer", "Dragon Quest"};

const std::array<std::string, GameConfig::LevelCount> GameConfig::CubeColors = {
    "#FFB031", "#5589C3", "#5589C3", "#5589C3", "#FF4C4E", "#70F6FF", "#FF8A00", "#FFB440", "#FF7640", "#FF7640"};

// Level 3 (Sky) uses entries 9 to 11: 23750, 47125 and 75875.
const std::array<int, GameConfig::LevelCount* 3> GameConfig::Respawns = {
    20750, 34500, 48750, 30563, 77063, 111563, 29250, 60875, 87875, 23750, 47125, 75875,  28695, 51358, 73423,
    22000, 41750, 52250, 26750, 66750, 91125,  36260, 54980, 75434, 59151, 89151, 128208, 13077, 25941, 46677};

// Saved records store these indexes, so new skins belong at the end.
const std::array<std::string, 13> GameConfig::Skins = {"Common", "Basketball", "Brush",   "Cat",   "Cloud",
                                                       "Fish",   "Hat",        "Rubik",   "Panda", "Pika",
                                                       "Plane",  "Summer",     "Football"};

const std::array<int, 2> GameConfig::themeStarID = {2, 3};
const std::array<int, 2> GameConfig::themeStarValue = {18, 60};
const std::array<int, GameConfig::LevelCount> GameConfig::Diamonds = {5, 5, 5, 5, 5, 4, 5, 5, 5, 5};
const std::array<std::string, 11> GameConfig::MusicNames = {"Minuet",
                                                            "Sunset",
                                                            "Christmas",
                                                            "ModlitwaDziewicy",
                                                            "LesDerniersJoursdAnastasiaKemsky",
                                                            "Canon",
                                                            "ForElise",
                                                            "SteppingOnTheRainyStreet",
                                                            "highland",
                                                            "Toyland",
                                                            "Spring"};

// Order 1 is "Spring", found at index 9 of LevelNames, so the result is 9. A name absent from
// LevelNames would give LevelCount, not -1.
int GameConfig::LevelIdOfOrder(int order) {
    if (order < 0 || order >= LevelCount) return -1;
    auto it = std::find(LevelNames.begin(), LevelNames.end(), LevelNamesOrder[order]);
    return static_cast<int>(it - LevelNames.begin());
}

std::string GameConfig::BundleName(const std::string& levelName) {
    std::string name = levelName;
    // The unsigned char cast matters because tolower is undefined for negative values other than
    // EOF. Spaces stay: "Love Story" becomes "love story".
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return name;
}

// Inverse of LevelIdOfOrder: id 9 gives order 1, and id 8 ("Dragon Quest") gives 9.
int GameConfig::OrderOfLevelId(int levelId) {
    if (levelId < 0 || levelId >= LevelCount) return -1;
    auto it = std::find(LevelNamesOrder.begin(), LevelNamesOrder.end(), LevelNames[levelId]);
    return static_cast<int>(it - LevelNamesOrder.begin());
}

std::string GameConfig::SkinTemplatePath(int skin) {
    // Skin 3 yields "Skin/prefab/skin_Cat"; 0, negatives and 13 upwards yield an empty string.
    if (skin <= 0 || skin >= static_cast<int>(Skins.size())) return {};
    return "Skin/prefab/skin_" + Skins[skin];
}

}  // namespace game
