// Printing the record: a fresh folder gets a saved new record, printed with the levels' integers.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <sqlite3.h>

#include <fstream>
#include <functional>
#include <sstream>

#include "engine/prefs/PlayerPrefs.h"
#include "game/config/GameConfig.h"
#include "game/data/PlayerData.h"
#include "game/data/PlayerLocalData.h"
#include "game/data/RecordTool.h"
#include "support/TempDir.h"

using namespace game;

namespace {

// Runs PrintRecord against real stores in temporary folders and checks its return code, the text
// on the output stream and the reason on the error stream together. SetUp opens the store before
// it resets PlayerLocalData, and a test that wants a particular record writes it straight into the
// store. PlayerPrefs is static, so the failure tests call Open again on another path instead of
// passing a store to the tool.
class RecordToolTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(engine::PlayerPrefs::Open(dir.str()).ok);
        PlayerLocalData::ResetForTests();
    }
    void TearDown() override {
        PlayerLocalData::ResetForTests();
        // The store is closed before the dir member is destroyed, as members go only after
        // TearDown.
        engine::PlayerPrefs::Close();
    }
    testing_support::TempDir dir;
};

TEST_F(RecordToolTest, FreshFolderPrintsTheSavedNewRecordAndTheLevels) {
    std::ostringstream out, err;
    ASSERT_EQ(PrintRecord(out, err), 0);
    EXPECT_TRUE(err.str().empty());

    const std::string text = out.str();
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n');
    const std::string newRecord = PlayerData::NewRecord().ToJson();
    // A search from position 0 backwards can match only at index 0, so this is a test for the
    // exact beginning of the text, key order and spacing of the record included.
    EXPECT_EQ(text.rfind("{\"record\":" + newRecord + ",\"levels\":[", 0), 0u);
    EXPECT_EQ(engine::PlayerPrefs::GetString(GameConfig::myLocalId), newRecord);

    auto doc = nlohmann::json::parse(text);
    ASSERT_EQ(doc["levels"].size(), 10u);
    EXPECT_EQ(doc["levels"][0], nlohmann::json::parse(R"({"LevelOrder":0,"LevelID":0,"SongName":"Minuet",
        "IsUnlock":1,"LevelScore":0,"LevelCrown":0})"));
    EXPECT_EQ(doc["levels"][1]["SongName"], "Spring");
    // The position in the array is not the ID: entry 1 has LevelID 9, which is why the next test
    // stores "9LevelScore" and reads it back from levels[1].
    EXPECT_EQ(doc["levels"][1]["LevelID"], 9);
    EXPECT_EQ(doc["levels"][1]["IsUnlock"], 0);
}

TEST_F(RecordToolTest, StoredRecordIsPrintedAsStored) {
    PlayerData record = PlayerData::NewRecord();
    record.Diamond = 99;
    engine::PlayerPrefs::SetString(GameConfig::myLocalId, record.ToJson());
    engine::PlayerPrefs::SetInt("9LevelScore", 64);
    std::ostringstream out, err;
    ASSERT_EQ(PrintRecord(out, err), 0);
    auto doc = nlohmann::json::parse(out.str());
    EXPECT_EQ(doc["record"]["Diamond"], 99);
    EXPECT_EQ(doc["levels"][1]["LevelScore"], 64);
}

TEST_F(RecordToolTest, AStoreThatCannotBeWrittenFailsWithoutPrinting) {
    // A plain file sits at the path where Open expects a folder.
    const std::string blocked = dir.file("file-not-folder");
    { std::ofstream(blocked) << "x"; }
    EXPECT_FALSE(engine::PlayerPrefs::Open(blocked).ok);
    std::ostringstream out, err;
    EXPECT_EQ(PrintRecord(out, err), 1);
    EXPECT_TRUE(out.str().empty());
    EXPECT_NE(err.str().find("could not be stored"), std::string::npos);
}

// The store is usable, and what it holds still matches the record in memory, yet the tool must not
// report success: the record it would print is not the player's record as saved.
TEST_F(RecordToolTest, AStoreReplacedOrOnlyReadableFailsWithTheReason) {
    struct Case {
        const char* name;
        // Runs between Close and the next Open, so that a case can change or lock the file first.
        std::function<void(const std::string& file)> before;  // with the store closed
        const char* reason;
    };
    sqlite3* other = nullptr;
    const Case cases[] = {
        {"damaged file set aside", [](const std::string& file) { std::ofstream(file) << std::string(4096, 'x'); },
         "was damaged"},
        {"locked by another program",
         [&other](const std::string& file) {
             // BEGIN IMMEDIATE takes SQLite's write lock without writing anything, and this
             // connection keeps it until the loop closes it.
             sqlite3_open(file.c_str(), &other);
             ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
         },
         "locked by another process"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::TempDir folder;
        // A current record: loading it saves the same text again, so the store's copy matches either way.
        ASSERT_TRUE(engine::PlayerPrefs::Open(folder.str()).ok);
        engine::PlayerPrefs::SetString(GameConfig::myLocalId, PlayerData::NewRecord().ToJson());
        engine::PlayerPrefs::Close();
        PlayerLocalData::ResetForTests();
        // Shortens the wait for the lock, which would otherwise last the default timeout.
        engine::PlayerPrefs::SetBusyTimeout(100);
        c.before(folder.file("prefs.sqlite"));
        engine::PlayerPrefs::Open(folder.str());

        std::ostringstream out, err;
        EXPECT_EQ(PrintRecord(out, err), 1);
        EXPECT_TRUE(out.str().empty());
        EXPECT_NE(err.str().find(c.reason), std::string::npos) << err.str();

        engine::PlayerPrefs::Close();
        engine::PlayerPrefs::SetBusyTimeout(engine::PlayerPrefs::kDefaultBusyTimeoutMs);
        // Closing rolls back the open transaction and frees the lock. The pointer stays null in
        // the damaged-file case.
        if (other) sqlite3_close(other);
        other = nullptr;
    }
}

}  // namespace
