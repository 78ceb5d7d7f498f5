// The player store: first start, the earlier form's conversion, reading and saving through the
// operations, the gated counters and one-way flags, and an unreadable record kept aside.

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/Debug.h"
#include "engine/core/GameObject.h"
#include "engine/prefs/PlayerPrefs.h"
#include "game/config/GameConfig.h"
#include "game/data/PlayerLocalData.h"
#include "game/events/EventManager.h"
#include "support/EngineTest.h"
#include "support/TempDir.h"

using engine::PlayerPrefs;
using game::DataEvent;
using game::EventManager;
using game::GameConfig;
using game::PlayerData;
using game::PlayerLocalData;
using game::SongData;

namespace {

// Adds nothing to MonoBehaviour; it only gives listeners an owning component, which is also the
// handle RemoveListener takes.
class Listener : public engine::MonoBehaviour {};

// Reads the store directly, past the SongData rows. The fallback -99 is a value no test stores, so
// a key that was never written can be told from a stored 0.
int storedInt(int levelId, const char* word) { return PlayerPrefs::GetInt(SongData::KeyOf(levelId, word), -99); }

// Runs the static player store on a preferences database in a temporary folder. A Refresh listener
// notes what the store and the record held at the moment of each post, which lets tests check the
// order of posting and saving, not just the final state.
class PlayerLocalDataTest : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        ASSERT_TRUE(PlayerPrefs::Open(dir.str()).ok);
        // The record and the listener table are static, so both are emptied here as well as in
        // TearDown; otherwise a test would start with what an earlier one left.
        PlayerLocalData::ResetForTests();
        EventManager<DataEvent>::SetListeners({});
        owner = engine::GameObject::Create("Listener")->AddComponent<Listener>();
        EventManager<DataEvent>::AddListener(DataEvent::Refresh, owner, [this](engine::Component*) {
            ++refreshes;
            // Taken inside the callback on purpose: read after the operation, the store would hold
            // the new text whichever of post and save came first.
            storedAtRefresh.push_back(stored());
            diamondAtRefresh.push_back(PlayerLocalData::playerdata.Diamond);
            events.push_back("Refresh");
        });
        EventManager<DataEvent>::AddListener(DataEvent::RefreshSkin, owner,
                                             [this](engine::Component*) { events.push_back("RefreshSkin"); });
        // Only errors are collected, and each line is copied into a string because a string_view
        // does not own its text.
        logId = engine::Debug::AddListener([this](bool isError, std::string_view line) {
            if (isError) errors.emplace_back(line);
        });
    }
    // The listeners capture this, so they are removed before the fixture is destroyed. The store
    // is closed while the temporary folder still exists, since dir is a member and goes only after
    // TearDown.
    void TearDown() override {
        engine::Debug::RemoveListener(logId);
        EventManager<DataEvent>::SetListeners({});
        PlayerLocalData::ResetForTests();
        PlayerPrefs::Close();
        EngineTest::TearDown();
    }

    // Gives an empty string when no record is stored, which is how a first start shows in
    // storedAtRefresh.
    static std::string stored() { return PlayerPrefs::GetString(GameConfig::myLocalId, ""); }
    // A failed ASSERT_TRUE returns from this helper only; the calling test is marked as failed but
    // runs on.
    void store(const std::string& text) { ASSERT_TRUE(PlayerPrefs::SetString(GameConfig::myLocalId, text)); }

    // A loaded current-form record, then a marker in the store: any save replaces the marker.
    void loadAndMark(PlayerData record) {
        // The order matters: PullData itself posts and saves, so the marker is written and the
        // counters are cleared only after it. The marker is not a readable record, so PullData
        // must not run again while it is stored.
        store(record.ToJson());
        PlayerLocalData::PullData();
        store("marker");
        refreshes = 0;
        events.clear();
        storedAtRefresh.clear();
        diamondAtRefresh.clear();
    }
    // Detects a write, not a change: saving an identical record also replaces the marker and
    // counts as saved.
    bool saved() const { return stored() != "marker"; }

    testing_support::TempDir dir;
    Listener* owner = nullptr;
    int refreshes = 0;
    std::vector<std::string> storedAtRefresh;
    std::vector<int> diamondAtRefresh;
    std::vector<std::string> events;
    std::vector<std::string> errors;
    int logId = 0;
};

// With no text under myLocalId, PullData builds the new record, sets the stored scores to 0,
// unlocks the first level in the list and saves once. Level 3 gets leftover integers to show which
// of them survive.
TEST_F(PlayerLocalDataTest, FirstStartMakesTheNewRecordUnlocksTheFirstLevelAndSavesOnce) {
    // Best percentages left over without a record are reset; the other integers are read as stored.
    PlayerPrefs::SetInt(SongData::KeyOf(3, "LevelScore"), 55);
    PlayerPrefs::SetInt(SongData::KeyOf(3, "IsUnlock"), 1);
    PlayerPrefs::SetInt(SongData::KeyOf(3, "LevelCrown"), 2);

    PlayerLocalData::PullData();

    const PlayerData& d = PlayerLocalData::playerdata;
    EXPECT_EQ(d, PlayerData::NewRecord());  // its exact text is pinned in PlayerDataJsonTest
    EXPECT_EQ(stored(), d.ToJson());
    EXPECT_EQ(refreshes, 1);
    EXPECT_EQ(storedAtRefresh, std::vector<std::string>{""});  // posted before the text is stored

    ASSERT_EQ(PlayerLocalData::songDatas.size(), 10u);
    // Rows are in list order while the stored integers are keyed by LevelID, so each row's
    // LevelID() is used to build the key.
    for (int order = 0; order < 10; ++order) {
        const SongData& row = PlayerLocalData::songDatas[order];
        EXPECT_EQ(row.LevelOrder(), order);
        EXPECT_EQ(row.LevelID(), GameConfig::LevelIdOfOrder(order));
        EXPECT_EQ(row.SongName(), GameConfig::LevelNamesOrder[order]);
        // A result of 0 and not -99 shows that a zero was really written for every level,
        // including those that had no score before.
        EXPECT_EQ(storedInt(row.LevelID(), "LevelScore"), 0);
        // Two levels are open: order 0 by the first start itself, and LevelID 3 through the
        // IsUnlock integer left in the store.
        EXPECT_EQ(row.IsUnlock(), order == 0 || row.LevelID() == 3);
    }
    EXPECT_EQ(storedInt(0, "IsUnlock"), 1);  // "Minuet"
    EXPECT_EQ(PlayerLocalData::songDatas[GameConfig::OrderOfLevelId(3)].LevelCrown(), 2);
}

// The earlier form keeps unlocks and scores in lists inside the record. Loading moves them to
// per-level integers, and a level at 100 also opens the one after it in list order. LevelRate is
// indexed by LevelID: in "chain", entries 0 and 9 are 100, so Minuet (order 0) opens Spring (order
// 1), and Spring opens id 1 (order 2).
TEST_F(PlayerLocalDataTest, EarlierFormMovesUnlocksAndScoresToTheLevelsAndOpensTheNextLevels) {
    struct Case {
        const char* name;
        std::vector<int32_t> unlockLevel;
        std::vector<int32_t> levelRate;
        std::vector<int> unlockedIds;
        std::vector<std::pair<int, int>> scores;  // LevelID, score
    };
    const Case cases[] = {
        // Minuet at 100 opens Spring (order 1, id 9) besides the listed ids 0 and 1.
        {"listed", {0, 1}, {100, 40, 0, 0, 0, 0, 0, 0, 0, 0}, {0, 1, 9}, {{0, 100}, {1, 40}, {9, 0}}},
        // Spring at 100 opens Love Story (order 2, id 1).
        {"chain", {0}, {100, 0, 0, 0, 0, 0, 0, 0, 0, 100}, {0, 1, 9}, {{0, 100}, {9, 100}, {1, 0}}},
        // A short LevelRate gives 0 for the rest; Minuet below 100 opens nothing; Minuet stays locked
        // when it is not listed.
        {"short", {2}, {99}, {2}, {{0, 99}, {2, 0}, {9, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case must look like a fresh start, so both the static state and the stored integers
        // of the previous case are dropped.
        PlayerLocalData::ResetForTests();
        PlayerPrefs::DeleteAll();
        refreshes = 0;
        // Stale integers from before the conversion are overwritten.
        PlayerPrefs::SetInt(SongData::KeyOf(5, "IsUnlock"), 1);
        // LevelID 5 is in no case's unlock list and has no score in any LevelRate, so both of its
        // integers must end at 0.
        PlayerPrefs::SetInt(SongData::KeyOf(5, "LevelScore"), 70);
        // Default-constructed rather than NewRecord(), so lists that are not set here stay empty
        // and the crown list starts with just the two entries given below.
        PlayerData old;
        old.UnlockLevel = c.unlockLevel;
        old.LevelRate = c.levelRate;
        old.Diamond = 321;
        old.CloudSkinCollectCrown = {1, 1};
        store(old.ToJson());

        PlayerLocalData::PullData();

        for (int id = 0; id < GameConfig::LevelCount; ++id) {
            // The stored integer and the row are checked separately: the first is found by
            // LevelID, the second by list position.
            bool expected = std::find(c.unlockedIds.begin(), c.unlockedIds.end(), id) != c.unlockedIds.end();
            EXPECT_EQ(storedInt(id, "IsUnlock"), expected ? 1 : 0) << "LevelID " << id;
            EXPECT_EQ(PlayerLocalData::songDatas[GameConfig::OrderOfLevelId(id)].IsUnlock(), expected);
        }
        for (auto [id, score] : c.scores) EXPECT_EQ(storedInt(id, "LevelScore"), score) << "LevelID " << id;
        EXPECT_EQ(storedInt(5, "LevelScore"), 0);

        PlayerData after;
        // Parses the stored text instead of looking at playerdata, which proves that the converted
        // record reached the store.
        ASSERT_TRUE(PlayerData::FromJson(stored(), after).ok);
        // The unlock list is emptied once its content has moved to the levels, while LevelRate
        // stays as it was, even at the single entry of "short".
        EXPECT_TRUE(after.UnlockLevel.empty());
        EXPECT_EQ(after.LevelRate, c.levelRate);  // kept, only read
        EXPECT_EQ(after.Diamond, 321);
        // Two entries grow through 5, 8 and so on to 29, which is still short of 30, so one more
        // step ends at 32.
        EXPECT_EQ(after.CloudSkinCollectCrown.size(), 32u);  // grown three at a time to at least 30
        EXPECT_EQ(refreshes, 2);                             // the conversion's save and the closing one
    }
}

// A record without an unlock list is loaded without touching the level integers; only the crown
// list is filled up, and the completed record is saved back.
TEST_F(PlayerLocalDataTest, CurrentFormKeepsTheLevelsAsStoredAndFillsTheCrownSlots) {
    PlayerPrefs::SetInt(SongData::KeyOf(4, "IsUnlock"), 1);
    PlayerPrefs::SetInt(SongData::KeyOf(4, "LevelScore"), 77);
    // No lists at all, as a record written before those members existed.
    store("{\"Diamond\":15,\"UseSkin\":3,\"CloudSkinCollectCrown\":[1,0,1,1]}");

    PlayerLocalData::PullData();

    const PlayerData& d = PlayerLocalData::playerdata;
    EXPECT_EQ(d.Diamond, 15);
    EXPECT_EQ(d.UseSkin, 3);
    EXPECT_TRUE(d.OwnSkins.empty());
    EXPECT_TRUE(d.SignRate.empty());
    // Four entries plus nine steps of three make 31; after eight steps there would be 28, still
    // below 30.
    ASSERT_EQ(d.CloudSkinCollectCrown.size(), 31u);
    // The loaded crowns keep their positions and the added slots are zeros.
    EXPECT_EQ((std::vector<int32_t>(d.CloudSkinCollectCrown.begin(), d.CloudSkinCollectCrown.begin() + 5)),
              (std::vector<int32_t>{1, 0, 1, 1, 0}));
    EXPECT_EQ(storedInt(4, "LevelScore"), 77);
    EXPECT_TRUE(PlayerLocalData::songDatas[GameConfig::OrderOfLevelId(4)].IsUnlock());
    EXPECT_FALSE(PlayerLocalData::songDatas[0].IsUnlock());  // nothing is written for a loaded record
    // The fallback shows the key was never written: unlocking the first level belongs to a first
    // start, not to every load.
    EXPECT_EQ(storedInt(0, "IsUnlock"), -99);
    // The text read had only a few members and four crowns; now the store holds the complete
    // record, so loading has written it back.
    EXPECT_EQ(stored(), d.ToJson());
    EXPECT_EQ(refreshes, 1);
}

// The Modif operations double as getters: an argument that changes nothing, such as 0, -1 for a
// skin or the present value of a switch, must return the current value without saving or posting.
// Screens can then read through them without setting off a refresh.
TEST_F(PlayerLocalDataTest, ReadingThroughAnOperationNeitherSavesNorPosts) {
    PlayerData record = PlayerData::NewRecord();
    // Values that differ from a new record's, so the results 40 and 5000 must come from the loaded
    // record and not from defaults.
    record.Diamond = 40;
    record.ReducePowerTime = 5000;
    loadAndMark(record);

    const std::vector<std::pair<const char*, std::function<void()>>> reads = {
        {"ModifDiamond(0)", [] { EXPECT_EQ(PlayerLocalData::ModifDiamond(0), 40); }},
        {"ModifCurrentLevel(0)", [] { PlayerLocalData::ModifCurrentLevel(0); }},
        {"ModifPower(0)", [] { EXPECT_EQ(PlayerLocalData::ModifPower(0), 10); }},
        {"ModifHeart(0)", [] { PlayerLocalData::ModifHeart(0); }},
        {"ModifOwnSkins(-1)", [] { EXPECT_EQ(PlayerLocalData::ModifOwnSkins(-1), std::vector<int32_t>{0}); }},
        {"ModifOwnSkins(0)", [] { PlayerLocalData::ModifOwnSkins(0); }},  // owned already
        {"ModifUseSkin(-1)", [] { PlayerLocalData::ModifUseSkin(-1); }},
        {"ModifFreeDialTime(0)", [] { PlayerLocalData::ModifFreeDialTime(0); }},
        {"ModifFreeDialTime(-1)", [] { PlayerLocalData::ModifFreeDialTime(-1); }},
        {"ModifSignRate(0)", [] { EXPECT_TRUE(PlayerLocalData::ModifSignRate(0).empty()); }},
        {"ModifInfinitePowerTime(0)", [] { PlayerLocalData::ModifInfinitePowerTime(0); }},
        {"ModifCollectCrown(0)", [] { PlayerLocalData::ModifCollectCrown(0); }},
        {"ModifReviveCount(0)", [] { PlayerLocalData::ModifReviveCount(0); }},
        {"ModifWatchVideoCount(0)", [] { PlayerLocalData::ModifWatchVideoCount(0); }},
        {"ModifFirstSuccedCount(0)", [] { PlayerLocalData::ModifFirstSuccedCount(0); }},
        {"ModifUnlockLevelCount(0)", [] { PlayerLocalData::ModifUnlockLevelCount(0); }},
        {"ModifVideoSpinCount(0)", [] { PlayerLocalData::ModifVideoSpinCount(0); }},
        {"ModifLastRateTime(0)", [] { PlayerLocalData::ModifLastRateTime(0); }},
        {"ModifOpenBGM(true)", [] { EXPECT_TRUE(PlayerLocalData::ModifOpenBGM(true)); }},
        {"ModifOpenSound(true)", [] { PlayerLocalData::ModifOpenSound(true); }},
        {"ModifDailyGemsCount(0)", [] { PlayerLocalData::ModifDailyGemsCount(0); }},
        {"ModifDailyGemsCount(-2)", [] { PlayerLocalData::ModifDailyGemsCount(-2); }},
        {"ModifLastDailyGemsTime(0)", [] { PlayerLocalData::ModifLastDailyGemsTime(0); }},
        {"ModifReducePowerTime(0)", [] { EXPECT_EQ(PlayerLocalData::ModifReducePowerTime(0), 5000); }},
        {"ModifLevelRate(0,0)", [] { PlayerLocalData::ModifLevelRate(0, 0); }},
        {"ModifCloudSkinCollectCrown(0,0)",
         [] { EXPECT_EQ(PlayerLocalData::ModifCloudSkinCollectCrown(0, 0).size(), 30u); }},
        {"ResetFreeDialTime()", [] { PlayerLocalData::ResetFreeDialTime(); }},
    };
    // Copied after loading, because loading may itself complete the record.
    const PlayerData before = PlayerLocalData::playerdata;
    // The reads run one after another on the same record and marker without a reload. Checking
    // after each call, inside the trace, names the operation that saved or posted.
    for (auto& [name, read] : reads) {
        SCOPED_TRACE(name);
        read();
        EXPECT_FALSE(saved());
        EXPECT_EQ(refreshes, 0);
        EXPECT_EQ(PlayerLocalData::playerdata, before);
    }
    EXPECT_TRUE(events.empty());
}

// A change runs in a fixed order: the record in memory is altered, the event is posted, then the
// whole record is written. Listeners can therefore trust playerdata but not the stored text.
TEST_F(PlayerLocalDataTest, ChangesSaveTheWholeRecordAfterPostingTheChangeAlreadyMade) {
    loadAndMark(PlayerData::NewRecord());

    EXPECT_EQ(PlayerLocalData::ModifDiamond(5), 5);
    EXPECT_EQ(PlayerLocalData::ModifDiamond(-8), -3);  // no lower bound
    // 0 + 5 gives 5 and 5 - 8 gives -3; both were seen inside the callback, so the record was
    // changed before the post.
    EXPECT_EQ(diamondAtRefresh, (std::vector<int>{5, -3}));
    // Listeners see the new balance while the store still holds the previous save.
    EXPECT_NE(storedAtRefresh.back().find("\"Diamond\":5,"), std::string::npos);
    EXPECT_EQ(stored(), PlayerLocalData::playerdata.ToJson());
    EXPECT_NE(stored().find("\"Diamond\":-3,"), std::string::npos);

    events.clear();
    EXPECT_EQ(PlayerLocalData::ModifUseSkin(4), 4);
    // A skin change posts its own event first and the general one second; the exact comparison
    // also rules out duplicates.
    EXPECT_EQ(events, (std::vector<std::string>{"RefreshSkin", "Refresh"}));

    // List operations hand out the record's own list.
    EXPECT_EQ(&PlayerLocalData::ModifOwnSkins(7), &PlayerLocalData::playerdata.OwnSkins);
    // The new record owns skin 0, and 7 is appended after it. Since the same list is handed out, a
    // caller that writes through the reference edits the record without a save.
    EXPECT_EQ(PlayerLocalData::playerdata.OwnSkins, (std::vector<int32_t>{0, 7}));
    EXPECT_EQ(&PlayerLocalData::ModifSignRate(1'709'251'200'000), &PlayerLocalData::playerdata.SignRate);

    // Always-saving operations save even when nothing changes.
    store("marker");
    PlayerLocalData::SetCurrentLevel(PlayerLocalData::playerdata.CurrentLevel);
    EXPECT_TRUE(saved());
    store("marker");
    PlayerLocalData::set_IsRemoveAd(false);
    EXPECT_TRUE(saved());
    EXPECT_FALSE(PlayerLocalData::IsRemoveAd());

    // A cleared free-spin time rides along with the next save.
    PlayerLocalData::ModifFreeDialTime(777);
    // Set after ModifFreeDialTime, because that call saves and would have replaced an earlier
    // marker.
    store("marker");
    // Clears the time in memory only. ModifHeart then writes the whole record, which carries the
    // cleared time to the store; until some save happens, the old time is still what a restart
    // would load.
    PlayerLocalData::ResetFreeDialTime();
    EXPECT_FALSE(saved());
    PlayerLocalData::ModifHeart(1);
    EXPECT_NE(stored().find("\"FreeDialTime\":0,"), std::string::npos);
}

// Each flag can leave its starting value once. Asking for the starting value is a plain read
// before the move and is ignored after it.
TEST_F(PlayerLocalDataTest, OneWayFlagsSetOnceAndNeverGoBack) {
    struct Flag {
        const char* name;
        bool (*modif)(bool);
        bool PlayerData::*field;
        // FirstWeekSign is the one that runs from true to false, so the checks are written with
        // from and !from instead of fixed values.
        bool from;  // the value before; the operation only ever moves it to !from
    };
    const Flag flags[] = {
        {"DialUnlockMap", &PlayerLocalData::ModifDialUnlockMap, &PlayerData::DialUnlockMap, false},
        {"IsProtocol", &PlayerLocalData::ModifIsProtocol, &PlayerData::IsProtocol, false},
        {"IsProtocolNew", &PlayerLocalData::ModifIsProtocolNew, &PlayerData::IsProtocolNew, false},
        {"IsRate", &PlayerLocalData::ModifIsRate, &PlayerData::IsRate, false},
        {"FirstWeekSign", &PlayerLocalData::ModifFirstWeekSign, &PlayerData::FirstWeekSign, true},
    };
    for (const Flag& f : flags) {
        SCOPED_TRACE(f.name);
        PlayerData record = PlayerData::NewRecord();
        // Sets the start value explicitly, so the case does not depend on what NewRecord() gives
        // for that flag.
        record.*f.field = f.from;
        PlayerLocalData::ResetForTests();
        loadAndMark(record);

        EXPECT_EQ(f.modif(f.from), f.from);  // a read
        EXPECT_FALSE(saved());
        EXPECT_EQ(f.modif(!f.from), !f.from);
        EXPECT_TRUE(saved());
        // Of the calls made so far only the second changed anything, so there is one post; the
        // count must still be 1 after the two calls below.
        EXPECT_EQ(refreshes, 1);
        store("marker");
        EXPECT_EQ(f.modif(f.from), !f.from);  // no way back
        EXPECT_EQ(f.modif(!f.from), !f.from);
        EXPECT_FALSE(saved());
        EXPECT_EQ(refreshes, 1);
    }
}

// The steps share one record and run in table order, each starting from what the previous one
// left. Moving, adding or removing a step therefore changes the results expected of later ones.
TEST_F(PlayerLocalDataTest, GatedAndCappedCounters) {
    PlayerData record = PlayerData::NewRecord();
    loadAndMark(record);
    // A reference to the live static record, so a step can set a start value such as
    // VideoSpinCount = 4 directly, which does not save by itself.
    auto& d = PlayerLocalData::playerdata;

    // A step gives the final return value and whether anything was saved along the way. Steps that
    // make two calls rely on this: the reset or assignment does the saving, and the last call
    // shows the value. First success shows assignment, as 3 and then 1 gives 1 and not 4, while
    // power adds: 10 + 50 is 60.
    struct Step {
        const char* name;
        // Wide enough for counters, switches and millisecond times alike, so one table can hold
        // them all.
        std::function<int64_t()> op;
        int64_t result;
        bool saves;
    };
    using P = PlayerLocalData;
    // clang-format off
    const Step steps[] = {
        {"spin 4 -> 5", [&] { d.VideoSpinCount = 4; return P::ModifVideoSpinCount(1); }, 5, true},
        {"spin stops past 4", [] { return P::ModifVideoSpinCount(1); }, 5, false},
        {"spin reset", [] { P::ResetVideoSpinCount(); return P::ModifVideoSpinCount(0); }, 0, true},
        {"first success is assigned", [] { P::ModifFirstSuccedCount(3); return P::ModifFirstSuccedCount(1); }, 1,
         true},
        {"first success claimed", [] { return P::ModifFirstSuccedCount(-1); }, -1, true},
        {"claimed is final", [] { return P::ModifFirstSuccedCount(1); }, -1, false},
        {"refill period starts", [] { return P::ModifReducePowerTime(1000); }, 1000, true},
        {"running period is kept", [] { return P::ModifReducePowerTime(9000); }, 1000, false},
        {"period cleared", [] { P::ResetReducePowerTime(0); return P::ModifReducePowerTime(0); }, 0, true},
        {"gems only grow", [] { return P::ModifDailyGemsCount(-1); }, 0, false},
        {"gems grow", [] { return P::ModifDailyGemsCount(2); }, 2, true},
        {"gems reset", [] { P::ResetDailyGemsCount(); return P::ModifDailyGemsCount(0); }, 0, true},
        {"power has no cap", [] { return P::ModifPower(50); }, 60, true},
        {"rate capped at 100", [] { return int64_t{P::ModifLevelRate(12, 130)[12]}; }, 100, true},
        {"rate never drops", [] { return int64_t{P::ModifLevelRate(12, 40)[12]}; }, 100, false},
        {"sound toggles", [] { return int64_t{P::ModifOpenSound(false)}; }, 0, true},
    };
    // clang-format on
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        // Marked again before every step, or the save of an earlier step would count for this one.
        store("marker");
        EXPECT_EQ(s.op(), s.result);
        EXPECT_EQ(saved(), s.saves);
    }
    // A new record has ten rates; asking for index 12 extends the list to 13. The rate 130 was
    // stored there as 100.
    EXPECT_EQ(d.LevelRate.size(), 13u);  // grown with zeros to the level asked for
}

// Asking for an index past the end grows the list in memory, but only the first nonzero value for
// a slot is a change worth saving.
TEST_F(PlayerLocalDataTest, CrownListGrowsToTheIndexAndSavesOnlyAFirstCollection) {
    loadAndMark(PlayerData::NewRecord());

    std::vector<int32_t>& crowns = PlayerLocalData::ModifCloudSkinCollectCrown(31, 1);
    EXPECT_EQ(&crowns, &PlayerLocalData::playerdata.CloudSkinCollectCrown);
    // The new record's 30 slots end at index 29, so index 31 needs 32; slot 30 is created on the
    // way and stays 0.
    ASSERT_EQ(crowns.size(), 32u);
    EXPECT_EQ(crowns[30], 0);
    EXPECT_EQ(crowns[31], 1);
    EXPECT_EQ(refreshes, 1);

    store("marker");
    // The slot keeps its 1 and does not take the 2: a collected crown is neither replaced nor
    // added to.
    EXPECT_EQ(PlayerLocalData::ModifCloudSkinCollectCrown(31, 2)[31], 1);  // collected already
    // Growing may move the elements, so references or iterators to single entries do not survive
    // such a call; the reference to the list itself does.
    EXPECT_EQ(PlayerLocalData::ModifCloudSkinCollectCrown(40, 0).size(), 41u);
    EXPECT_FALSE(saved());  // growing alone is not saved
    EXPECT_EQ(refreshes, 1);
}

// A record that cannot be read is copied under a separate key, reported once, and replaced by a
// new record. Unlike on a first start, the level integers are left alone, as they are stored apart
// from the record and may still be good.
TEST_F(PlayerLocalDataTest, UnreadableRecordIsKeptAsideAndTheLevelsSurvive) {
    const std::string texts[] = {
        "{\"Diamond\":1200,\"Power\":",
        "[3]",
        "{\"Diamond\":\"1200\"}",
        // Deep enough to overflow the stack of a recursive reader, at every start.
        "{\"Diamond\":1200,\"OwnSkins\":" + std::string(100'000, '[') + std::string(100'000, ']') + "}",
    };
    // Set once, outside the loop, so these integers have to survive all four failed loads in a
    // row.
    PlayerPrefs::SetInt(SongData::KeyOf(5, "LevelScore"), 80);
    PlayerPrefs::SetInt(SongData::KeyOf(2, "IsUnlock"), 1);
    PlayerPrefs::SetInt(SongData::KeyOf(0, "IsUnlock"), 1);

    const std::string base = PlayerLocalData::unreadableRecordKey;
    // The first copy takes the bare key and later ones count from 2, so the text at index 1 goes
    // to ".2" and the one at index 3 to ".4".
    const std::string keys[] = {base, base + ".2", base + ".3", base + ".4"};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(texts[i].substr(0, 40));
        PlayerLocalData::ResetForTests();
        errors.clear();
        refreshes = 0;
        store(texts[i]);

        PlayerLocalData::PullData();

        // The copy is the complete original text, deep nesting included, not a shortened or
        // repaired one.
        EXPECT_EQ(PlayerPrefs::GetString(keys[i]), texts[i]);
        ASSERT_EQ(errors.size(), 1u);
        // The logged error names the key, which is the only hint to where the old record went.
        EXPECT_NE(errors[0].find(keys[i]), std::string::npos);
        EXPECT_EQ(PlayerLocalData::playerdata, PlayerData::NewRecord());
        EXPECT_EQ(stored(), PlayerData::NewRecord().ToJson());
        EXPECT_EQ(refreshes, 1);
        // A first start would have reset this score to 0, so 80 shows that the unreadable record
        // took a different path.
        EXPECT_EQ(storedInt(5, "LevelScore"), 80);
        EXPECT_TRUE(PlayerLocalData::songDatas[GameConfig::OrderOfLevelId(2)].IsUnlock());
        EXPECT_TRUE(PlayerLocalData::songDatas[0].IsUnlock());
    }
    for (int i = 0; i < 4; ++i) EXPECT_EQ(PlayerPrefs::GetString(keys[i]), texts[i]);  // none overwritten

    // The same text again (a start that stopped before saving) is not copied a second time.
    PlayerLocalData::ResetForTests();
    // This text is already kept under ".2". Finding an equal copy there stops the numbering, so
    // repeated failed starts do not fill the store with duplicates.
    store(texts[1]);
    PlayerLocalData::PullData();
    EXPECT_FALSE(PlayerPrefs::HasKey(base + ".5"));
}

// A record that is not text at all (another program wrote it, or a damaged row) is no first start: it
// is kept as stored, like unreadable text, before a new record replaces it.
TEST_F(PlayerLocalDataTest, ARecordStoredAsAnotherTypeIsKeptAsideAsStored) {
    using Type = PlayerPrefs::Type;
    const struct {
        const char* name;
        // An SQL literal, used twice: as the value inserted and as the value the kept copy is
        // compared with.
        const char* sql;  // the record's value
        Type type;
    } cases[] = {
        {"blob", "x'7b224469616d6f6e64223a317d'", Type::Blob},  // the bytes of {"Diamond":1}
        {"integer", "1200", Type::Int},
        {"NULL", "NULL", Type::Null},
        {"real", "2.5", Type::Float},
    };
    const std::string base = PlayerLocalData::unreadableRecordKey;
    const std::string file = dir.file("prefs.sqlite");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PlayerLocalData::ResetForTests();
        // Also removes the copy kept by the previous case, so that each case finds the bare key
        // free and the insert meets no existing row.
        PlayerPrefs::DeleteAll();
        PlayerPrefs::SetInt(SongData::KeyOf(5, "LevelScore"), 80);
        // The rows are written over a separate SQLite connection, so the store is closed first and
        // opened again only once that connection is gone.
        PlayerPrefs::Close();
        {
            sqlite3* db = nullptr;
            sqlite3_open(file.c_str(), &db);
            // No columns are named, so the insert depends on the table having exactly the key and
            // the value, in that order.
            const std::string sql =
                std::string("INSERT INTO prefs VALUES ('") + GameConfig::myLocalId + "', " + c.sql + ")";
            EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
            sqlite3_close(db);
        }
        ASSERT_TRUE(PlayerPrefs::Open(dir.str()).ok);
        // Checks the setup: the column must have kept the literal's own type. Had SQLite turned it
        // into text, the case would only repeat the unreadable text test.
        ASSERT_EQ(PlayerPrefs::GetType(GameConfig::myLocalId), c.type);
        errors.clear();

        PlayerLocalData::PullData();

        // The copy has the original type, so it was not passed through a string on its way to the
        // other key.
        EXPECT_EQ(PlayerPrefs::GetType(base), c.type);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find(base), std::string::npos) << errors[0];
        EXPECT_EQ(PlayerLocalData::playerdata, PlayerData::NewRecord());
        EXPECT_EQ(stored(), PlayerData::NewRecord().ToJson());
        EXPECT_EQ(storedInt(5, "LevelScore"), 80);  // an earlier form's conversion did not run
        PlayerPrefs::Close();
        {
            sqlite3* db = nullptr;
            sqlite3_open(file.c_str(), &db);
            // IS is needed for the NULL case: NULL = NULL yields NULL in SQL, which would be read
            // as 0, while NULL IS NULL yields 1.
            const std::string sql = std::string("SELECT value IS ") + c.sql + " FROM prefs WHERE key = '" + base + "'";
            sqlite3_stmt* stmt = nullptr;
            ASSERT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr), SQLITE_OK);
            // A row must come back at all; without this check a missing copy and a differing one
            // would look alike.
            ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
            EXPECT_EQ(sqlite3_column_int(stmt, 0), 1) << "kept as it was stored";
            // The statement goes first, because sqlite3_close refuses to close a connection that
            // still has unfinalized statements.
            sqlite3_finalize(stmt);
            sqlite3_close(db);
        }
        // The next case and TearDown both expect an open store.
        ASSERT_TRUE(PlayerPrefs::Open(dir.str()).ok);
    }
}

// Because posting comes before writing, a listener runs in the middle of a save. Neither an
// exception from it nor a change it makes may leave the store behind the record in memory.
TEST_F(PlayerLocalDataTest, ListenersCannotCostASaveOrLeaveAnOlderRecordStored) {
    loadAndMark(PlayerData::NewRecord());
    // A second owner, so its listener can be removed and replaced while the fixture's own keeps
    // running.
    auto* other = engine::GameObject::Create("Other")->AddComponent<Listener>();

    // A listener that throws: the change is stored anyway and the failure logged.
    EventManager<DataEvent>::AddListener(DataEvent::Refresh, other,
                                         [](engine::Component*) { throw std::runtime_error("panel broke"); });
    // The exception does not reach the caller: the operation still returns the new balance, and
    // the text of the exception ends up in the log.
    EXPECT_EQ(PlayerLocalData::ModifDiamond(3), 3);
    EXPECT_EQ(stored(), PlayerLocalData::playerdata.ToJson());
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("panel broke"), std::string::npos);

    // A listener that changes the record in turn: the newest record is what stays stored.
    EventManager<DataEvent>::RemoveListener(other);
    EventManager<DataEvent>::AddListener(DataEvent::Refresh, other, [](engine::Component*) {
        // The condition ends the recursion: ModifHeart posts Refresh again and calls this listener
        // a second time, which then finds Heart at 1.
        if (PlayerLocalData::playerdata.Heart == 0) PlayerLocalData::ModifHeart(1);
    });
    // The balance goes from 3 to 4 and is posted; the listener raises Heart, and that inner save
    // stores both changes. When the outer call goes on, it must not write a text made before Heart
    // changed, or Heart would be 0 in the store.
    PlayerLocalData::ModifDiamond(1);
    PlayerData after;
    ASSERT_TRUE(PlayerData::FromJson(stored(), after).ok);
    EXPECT_EQ(after.Diamond, 4);
    EXPECT_EQ(after.Heart, 1);
}

}  // namespace
