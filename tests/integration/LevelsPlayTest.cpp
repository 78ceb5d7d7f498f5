// Every level the build made, played to its end by the built `cadenzo` executable as a player's
// device holds it: a built-in level from the resources, a downloadable one from its bundle in the
// data folder's download place. Auto-play and the chart's own taps win it with all its diamonds and
// crowns; taps 50 ms late or early still win, 250 ms late end in a fall. A downloadable level is
// not in the resources, and fetched from the development content server into a fresh data folder
// it plays and wins. The levels come from the build's level index (build/levels/LevelIndex.json).

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/render/Sprite.h"
#include "engine/resources/Resources.h"
#include "game/gameplay/GameManager.h"
#include "support/EngineTest.h"
#include "support/Subprocess.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

const std::string kBuild = CADENZO_BUILD_DIR;
const std::string kCadenzo = kBuild + "/cadenzo";

using testing_support::ReadFile;
using Outcome = testing_support::ProcessOutcome;

json readJson(const std::string& path) {
    const std::string text = ReadFile(path);
    return text.empty() ? json() : json::parse(text, nullptr, false);
}

/// The levels of the build, in play order; empty (and a failure in every test) without the index.
const json& levelIndex() {
    static const json index = readJson(kBuild + "/levels/LevelIndex.json");
    static const json empty = json::array();
    return index.is_object() && index.contains("levels") ? index["levels"] : empty;
}

/// Runs `args` (no shell: names with spaces stay one argument) with its output in `dir`.
Outcome run(const std::vector<std::string>& args, const testing_support::TempDir& dir) {
    return testing_support::RunProcess(args, dir.str());
}

/// The bundle folder the game asks the content server for (GameManager's resVersion).
const std::string& resVersion() {
    static const std::string version = game::GameManager().resVersion;
    return version;
}

/// The content tree's copy of a level's bundle.
std::string bundleFile(const json& level) {
    return testing_support::ContentServer::kTree + "/Vellora/" + resVersion() + "/" +
           level["bundle"].get<std::string>();
}

/// A fresh data folder holding what a player who downloaded the level has: its bundle in SaveData/.
void installBundle(const json& level, const testing_support::TempDir& dir) {
    if (level["builtIn"].get<bool>()) return;
    fs::create_directories(dir.file("data/SaveData"));
    fs::copy_file(bundleFile(level), dir.file("data/SaveData/" + level["bundle"].get<std::string>()));
}

/// A path segment as it travels in a URL: a bundle name may hold a space ("dragon quest").
std::string urlSegment(const std::string& text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::string tapList(const json& level) {
    const json summary = readJson(level["summary"].get<std::string>());
    std::string taps;
    for (const json& t : summary["taps"]) taps += (taps.empty() ? "" : ",") + t.dump();
    return taps;
}

std::string winLine(const json& level) {
    return "result: win percent=100 diamonds=" + level["diamonds"].dump() + " crowns=" + level["crowns"].dump() +
           " checkpoints=3";
}

// --- one level, one way of playing it ---

struct PlayCase {
    std::string level;
    std::string how;  // "auto", or "taps" with a shift in milliseconds
    int shiftMs = 0;
    bool wins = true;
};

void PrintTo(const PlayCase& c, std::ostream* os) {
    *os << c.level << " " << c.how;
    if (c.how == "taps") *os << " shifted " << c.shiftMs << " ms";
}

std::vector<PlayCase> playCases() {
    std::vector<PlayCase> cases;
    for (const json& level : levelIndex()) {
        const std::string name = level["name"];
        cases.push_back({name, "auto", 0, true});
        for (int shift : {0, 50, -50}) cases.push_back({name, "taps", shift, true});
        cases.push_back({name, "taps", 250, false});
    }
    return cases;
}

std::string caseName(const testing::TestParamInfo<PlayCase>& info) {
    std::string name;
    for (char c : info.param.level)
        if (std::isalnum(static_cast<unsigned char>(c))) name += c;
    name += "_" + info.param.how;
    if (info.param.how == "taps")
        name += info.param.shiftMs < 0 ? "_early" + std::to_string(-info.param.shiftMs)
                                       : "_late" + std::to_string(info.param.shiftMs);
    return name;
}

class LevelPlayTest : public testing::TestWithParam<PlayCase> {
protected:
    testing_support::TempDir dir;
};

TEST(LevelIndexTest, TheBuildListsItsLevelsWithTheFirstThreeOfThePlayOrderBuiltIn) {
    const json& levels = levelIndex();
    ASSERT_FALSE(levels.empty()) << "build/levels/LevelIndex.json is written with the resources";
    const json sceneList = readJson(kBuild + "/resources/SceneList.json");
    for (const json& level : levels) {
        SCOPED_TRACE(level["name"].get<std::string>());
        const bool builtIn = level["builtIn"];
        EXPECT_EQ(builtIn, level["order"].get<int>() < 3);
        bool listed = false;
        for (const json& scene : sceneList["scenes"]) listed |= scene["name"] == level["name"];
        EXPECT_EQ(listed, builtIn) << "a level is in the scene list exactly when it is built in";
        EXPECT_EQ(fs::exists(kBuild + "/resources/scenes/" + level["name"].get<std::string>() + ".scene.json"),
                  builtIn);
        if (!builtIn) {
            EXPECT_TRUE(fs::exists(bundleFile(level)));
        }
    }
}

TEST_P(LevelPlayTest, EndsAsTheTapsDeserve) {
    const PlayCase& c = GetParam();
    json level;
    for (const json& l : levelIndex())
        if (l["name"] == c.level) level = l;
    ASSERT_TRUE(level.is_object());
    ASSERT_TRUE(fs::exists(kCadenzo)) << kCadenzo << " has not been built";
    installBundle(level, dir);
    std::vector<std::string> args{kCadenzo,         "--headless", "--quiet", "--data-dir",
                                  dir.file("data"), "--scene",    c.level};
    if (c.how == "auto") {
        args.push_back("--auto");
    } else {
        args.insert(args.end(), {"--taps", tapList(level), "--tap-shift", std::to_string(c.shiftMs)});
    }
    const Outcome o = run(args, dir);
    ASSERT_EQ(o.status, 0) << o.err << o.out;
    const std::string result = testing_support::LastLine(o.out);
    if (c.wins) {
        EXPECT_EQ(result, winLine(level)) << o.out;
    } else {
        EXPECT_EQ(result.rfind("result: dead", 0), 0u) << o.out;
    }
}

INSTANTIATE_TEST_SUITE_P(Levels, LevelPlayTest, testing::ValuesIn(playCases()), caseName);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(LevelPlayTest);

// --- downloadable levels ---

class BundledLevelTest : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        for (const json& l : levelIndex())
            if (!l["builtIn"].get<bool>()) bundled.push_back(l);
        if (bundled.empty()) GTEST_SKIP() << "every level of this build is built in";
    }
    std::vector<json> bundled;
    testing_support::TempDir dir;
};

TEST_F(BundledLevelTest, ADownloadableLevelIsNotInTheResourcesAndCannotBePlayedWithoutItsBundle) {
    for (const json& level : bundled) {
        SCOPED_TRACE(level["name"].get<std::string>());
        const Outcome o = run({kCadenzo, "--headless", "--quiet", "--data-dir", dir.file("empty"), "--scene",
                               level["name"].get<std::string>(), "--auto"},
                              dir);
        EXPECT_EQ(o.status, 3) << o.out << o.err;
        EXPECT_EQ(o.out.find("result:"), std::string::npos) << o.out;
    }
}

TEST_F(BundledLevelTest, ALevelFetchedFromTheContentServerIntoAFreshDataFolderIsWon) {
    const json& level = bundled.front();
    const std::string bundle = level["bundle"];
    SCOPED_TRACE(level["name"].get<std::string>());
    const testing_support::ContentServer server(dir, {"--quiet"});
    const std::string& base = server.url();
    ASSERT_FALSE(base.empty()) << "the content server did not start";

    // The version file and the bundle, where the game keeps them (GameConfig's versionPatch and
    // saveDataURL), from the addresses the game builds (versionURL, scenelistURL + resVersion).
    const std::string data = dir.file("data");
    const Outcome version =
        run({kCadenzo, "--data-dir", data, "--quiet", "--fetch", base + "/Vellora/VelloraVersion.json", "--out",
             data + "/SaveData/VelloraVersion.json"},
            dir);
    ASSERT_EQ(version.status, 0) << version.err;
    const json versionFile = readJson(data + "/SaveData/VelloraVersion.json");
    ASSERT_TRUE(versionFile.is_object());
    const Outcome fetch =
        run({kCadenzo, "--data-dir", data, "--quiet", "--fetch",
             base + "/Vellora/" + resVersion() + "/" + urlSegment(bundle), "--out", data + "/SaveData/" + bundle},
            dir);
    ASSERT_EQ(fetch.status, 0) << fetch.err;
    EXPECT_EQ(ReadFile(data + "/SaveData/" + bundle), ReadFile(bundleFile(level)));
    // Every downloadable level's full length, as the main panel reads it for a partial download.
    for (const json& l : bundled)
        EXPECT_EQ(versionFile["bundleLength"][l["bundle"].get<std::string>()].get<uintmax_t>(),
                  fs::file_size(bundleFile(l)))
            << l["bundle"];
    EXPECT_EQ(versionFile["bundleLength"].size(), bundled.size());

    const Outcome play = run(
        {kCadenzo, "--headless", "--quiet", "--data-dir", data, "--scene", level["name"].get<std::string>(), "--auto"},
        dir);
    ASSERT_EQ(play.status, 0) << play.err << play.out;
    EXPECT_EQ(testing_support::LastLine(play.out), winLine(level)) << play.out;
}

}  // namespace

namespace {

// --- the main panel's backgrounds ---

class LevelBackgroundTest : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        oldRoot_ = engine::Resources::root();
        engine::Resources::SetRoot(kBuild + "/resources");
    }
    void TearDown() override {
        EngineTest::TearDown();
        engine::Resources::SetRoot(oldRoot_);
    }
    std::string oldRoot_;
};

TEST_F(LevelBackgroundTest, EveryDrawnBackgroundLoadsAsAFullScreenSpriteByItsPanelPath) {
    const fs::path sources = CADENZO_SOURCE_DIR "/content/ui/scenebg";
    int found = 0;
    for (const auto& entry : fs::directory_iterator(sources)) {
        if (entry.path().extension() != ".svg") continue;
        const std::string path = "UIPanel/MainPanel/Images/" + entry.path().stem().string();
        SCOPED_TRACE(path);
        ++found;
        std::string error;
        std::shared_ptr<engine::Sprite> sprite = engine::Resources::Load<engine::Sprite>(path, &error);
        ASSERT_NE(sprite, nullptr) << error;
        EXPECT_EQ(sprite->rect().width, 720);
        EXPECT_EQ(sprite->rect().height, 1280);
    }
    // Minuet's, LevelID 0, is drawn; the others come with their levels.
    EXPECT_TRUE(fs::exists(sources / "scenebg_1.svg"));
    EXPECT_GE(found, 1);
}

}  // namespace
