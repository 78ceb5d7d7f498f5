// The record's JSON text: exact member order and format, reading by name, and what makes a text unreadable.

#include <gtest/gtest.h>

#include "game/data/PlayerData.h"

using game::PlayerData;

namespace {

const char* const kNewRecordText =
    "{\"CurrentLevel\":0,\"UnlockLevel\":[],\"Diamond\":0,\"Heart\":0,\"Revive\":0,\"Power\":10,"
    "\"ReducePowerTime\":0,\"OwnSkins\":[0],\"UseSkin\":0,\"FreeDialTime\":0,\"DialUnlockMap\":false,"
    "\"VideoSpinCount\":0,\"LevelRate\":[0,0,0,0,0,0,0,0,0,0],\"IsProtocol\":false,\"IsProtocolNew\":false,"
    "\"SignRate\":[],\"FirstWeekSign\":true,\"InfinitePowerTime\":0,\"CollectCrown\":0,\"ReviveCount\":0,"
    "\"WatchVideoCount\":0,\"FirstSuccedCount\":0,\"UnlockLevelCount\":0,\"LastRateTime\":0,\"IsRate\":false,"
    "\"OpenBGM\":true,\"OpenSound\":true,\"DailyGemsCount\":0,\"LastDailyGemsTime\":0,\"IsRemoveAd\":false,"
    "\"CloudSkinCollectCrown\":[0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0],"
    "\"IsFinishGuide\":false}";

PlayerData busyRecord() {
    PlayerData d = PlayerData::NewRecord();
    d.CurrentLevel = 3;
    d.UnlockLevel = {0, 9};
    d.Diamond = -25;  // balances may go negative; the text must carry it
    d.ReducePowerTime = 1'709'251'200'123;
    d.SignRate = {1'709'251'200'000, 1'709'337'600'000};
    d.FirstSuccedCount = -1;
    d.IsRemoveAd = true;
    d.InfinitePowerTime = INT64_MAX;
    d.OwnSkins = {0, 4, 12};
    return d;
}

}  // namespace

TEST(PlayerDataJsonTest, NewRecordTextIsExactAndRoundTrips) {
    EXPECT_EQ(PlayerData::NewRecord().ToJson(), kNewRecordText);

    PlayerData busy = busyRecord();
    PlayerData read;
    ASSERT_TRUE(PlayerData::FromJson(busy.ToJson(), read).ok);
    EXPECT_EQ(read, busy);
    EXPECT_NE(busy.ToJson().find("\"Diamond\":-25,"), std::string::npos);
    EXPECT_NE(busy.ToJson().find("\"SignRate\":[1709251200000,1709337600000],"), std::string::npos);
}

TEST(PlayerDataJsonTest, ReadsByNameIgnoringOrderAndUnknownMembers) {
    PlayerData read;
    auto result = PlayerData::FromJson(
        " {\"Power\": 7, \"Nickname\": \"x\", \"Diamond\": 12, \"OpenBGM\": true, \"Extra\": [1, {\"a\": 0}]} ", read);
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(read.Power, 7);
    EXPECT_EQ(read.Diamond, 12);
    EXPECT_TRUE(read.OpenBGM);
    // Absent members keep a default-constructed record's values: zero, false and empty lists.
    EXPECT_FALSE(read.OpenSound);
    EXPECT_FALSE(read.FirstWeekSign);
    EXPECT_TRUE(read.OwnSkins.empty());
    EXPECT_TRUE(read.CloudSkinCollectCrown.empty());
}

TEST(PlayerDataJsonTest, UnreadableTextsFailAndLeaveTheTargetAlone) {
    const char* cases[] = {
        "",
        "{\"Diamond\":1",  // cut off
        "[1,2,3]",         // not an object
        "\"Cadenzo\"",
        "{\"Diamond\":\"lots\"}",  // wrong type
        "{\"Diamond\":2.5}",
        "{\"Diamond\":2147483648}",                    // beyond 32 bits
        "{\"ReducePowerTime\":18446744073709551615}",  // beyond 64 signed bits
        "{\"OpenBGM\":1}",
        "{\"OwnSkins\":[0,\"1\"]}",
        "{\"OwnSkins\":null}",
        "{\"SignRate\":{}}",
        "{\"IsRate\":\"true\"}",
    };
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        PlayerData target = busyRecord();
        auto result = PlayerData::FromJson(text, target);
        EXPECT_FALSE(result.ok);
        EXPECT_FALSE(result.error.empty());
        EXPECT_EQ(target, busyRecord());
    }
}

// A saved text can be anything a damaged disk or an edited file makes of it; a deep one must neither
// overflow the stack while it is read nor while the reason is written out.
TEST(PlayerDataJsonTest, DeeplyNestedTextsFailWithoutOverflowingTheStack) {
    const auto nested = [](int depth) { return std::string(depth, '[') + std::string(depth, ']'); };
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"a member of the wrong type", "{\"Diamond\":" + nested(100'000) + "}"},
        {"inside a list", "{\"OwnSkins\":[0," + nested(80'000) + "]}"},
        {"an unknown member", "{\"Power\":3,\"Extra\":" + nested(100'000) + "}"},
        {"the whole text", nested(90'000)},
        {"cut off", "{\"Diamond\":" + std::string(100'000, '[')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PlayerData target = busyRecord();
        auto result = PlayerData::FromJson(c.text, target);
        EXPECT_FALSE(result.ok);
        EXPECT_NE(result.error.find("nested deeper"), std::string::npos) << result.error;
        EXPECT_EQ(target, busyRecord());
    }
}
