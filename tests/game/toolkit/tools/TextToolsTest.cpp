/*
 * Checks conversion between UTF-8 strings and UTF-16 byte lists, conversion between time points
 * and millisecond stamps, and reading a whole file as text. The stamp tests run in a fixture that
 * pins the process's time zone, because the logged dates are in local time. Failing input is
 * checked twice, by the fallback value returned and by the log line captured on the way.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "game/toolkit/download/ToolkitTestUtil.h"
#include "game/toolkit/tools/ResourceIOTool.h"
#include "game/toolkit/tools/StringBytesConverter.h"
#include "game/toolkit/tools/Utility.h"
#include "support/TempDir.h"

namespace {

using game::ResourceIOTool;
using game::StringBytesConverter;
using game::Utility;
using toolkit_test::LogCapture;

TEST(StringBytesConverter, UsesLittleEndianUtf16CodeUnits) {
    struct Case {
        std::string text;
        std::vector<uint8_t> bytes;
    };
    // The last case works out as 1F600 - 10000 = F600 in hex: its top ten bits give D800 + 3D =
    // D83D and its low ten bits DC00 + 200 = DE00, each stored low byte first.
    const Case cases[] = {
        {"", {}},
        {"Ab", {0x41, 0x00, 0x62, 0x00}},
        {"é中", {0xE9, 0x00, 0x2D, 0x4E}},
        {"😀", {0x3D, 0xD8, 0x00, 0xDE}},  // a surrogate pair
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StringBytesConverter::ConvertToBytes(c.text), c.bytes) << c.text;
        EXPECT_EQ(StringBytesConverter::ConvertToString(c.bytes), c.text) << c.text;
    }
    EXPECT_EQ(StringBytesConverter::ConvertToString({0x41, 0x00, 0x42}), "A");       // odd last byte dropped
    // D83D is a high half with no low half after it, so it becomes U+FFFD, whose UTF-8 form is EF
    // BF BD.
    EXPECT_EQ(StringBytesConverter::ConvertToString({0x3D, 0xD8}), "\xEF\xBF\xBD");  // lone surrogate
}

class UtilityTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Null means TZ was unset, which TearDown must restore as unset and not as empty. The
        // value is copied because setenv may invalidate the returned pointer.
        const char* tz = std::getenv("TZ");
        hadTz = tz != nullptr;
        if (hadTz) oldTz = tz;
        setenv("TZ", "Asia/Shanghai", 1);
        // The C library picks up the changed TZ here; TearDown repeats the call after restoring
        // it.
        tzset();
    }
    void TearDown() override {
        if (hadTz) setenv("TZ", oldTz.c_str(), 1);
        else unsetenv("TZ");
        tzset();
    }
    bool hadTz = false;
    std::string oldTz;
};

TEST_F(UtilityTest, StampsAreEpochMillisecondsShownInLocalTime) {
    LogCapture log;
    Utility::TimePoint moment{std::chrono::milliseconds(1'632'000'000'123)};
    EXPECT_EQ(Utility::DateTimeToStamp(moment), "1632000000123");
    EXPECT_TRUE(log.Has("\n 当前 时间戳为：1632000000123"));

    EXPECT_EQ(Utility::StampToDateTime("1632000000123"), moment);
    // 2021-09-18 21:20:00.123 UTC is 2021-09-19 05:20:00 in UTC+8; ffff holds ten-thousandths.
    EXPECT_TRUE(log.Has("\n 当前时间为：2021/09/19 05:20:00:1230")) << log.Dump();
    EXPECT_EQ(Utility::FormatLocal(Utility::TimePoint{}), "1970/01/01 08:00:00:0000");
    // One millisecond before the epoch must round down to the second before, with a fraction of
    // .999. Cutting toward zero would show 08:00:00 with a negative fraction.
    EXPECT_EQ(Utility::FormatLocal(Utility::TimePoint{std::chrono::milliseconds(-1)}), "1970/01/01 07:59:59:9990");

    // The text starts with digits, so a parser that stops at the first other character would
    // accept it as 12. The whole text must be a number, or the epoch comes back.
    EXPECT_EQ(Utility::StampToDateTime("12abc"), Utility::TimePoint{});
    EXPECT_TRUE(log.Has("StampToDateTime: not a time stamp: 12abc", true));
}

TEST(ResourceIOTool, ReadsWholeTextsAndLogsWhatItCannotRead) {
    testing_support::TempDir dir;
    LogCapture log;
    const std::string text = "{\"bundleLength\": {\"city\": 123}}\n第二行";
    toolkit_test::WriteFile(dir.file("v.json"), text);
    EXPECT_EQ(ResourceIOTool::ReadStringByFile(dir.file("v.json")), text);

    EXPECT_EQ(ResourceIOTool::ReadStringByFile(dir.file("none.json")), "");
    EXPECT_TRUE(log.Has("path dont exists ! : " + dir.file("none.json"), true));
    EXPECT_EQ(ResourceIOTool::ReadStringByFile(dir.str()), "");  // a folder cannot be read as text
    EXPECT_TRUE(log.Has("Load text fail ! message:", true));
}

}  // namespace
