// The game clock: day boundary at midnight UTC+8, countdown text, and the clock tests can set.

#include <gtest/gtest.h>

#include <chrono>

#include "game/toolkit/tools/TimeUtil.h"

using game::TimeUtil;

namespace {

constexpr int64_t kMarch1 = 1'709'251'200'000;  // 2024-03-01 00:00:00 UTC
constexpr int64_t kHour = 3'600'000;
constexpr int64_t kDay = 24 * kHour;

TEST(TimeUtilTest, TomorrowBeginsAtTheNextMidnightOfUtcPlus8) {
    struct Case {
        int64_t time, expected;
    };
    const Case cases[] = {
        {kMarch1 + 16 * kHour - 1000, kMarch1 + 16 * kHour},  // 15:59:59 UTC: 16:00 the same date
        {kMarch1 + 16 * kHour, kMarch1 + 16 * kHour + kDay},  // 16:00:00 exactly: 24 hours later
        {kMarch1 + 16 * kHour + 1, kMarch1 + 16 * kHour + kDay},
        {kMarch1, kMarch1 + 16 * kHour},  // 08:00 in UTC+8
        {0, 16 * kHour},
    };
    for (const Case& c : cases) EXPECT_EQ(TimeUtil::GetTomorrowBegin(c.time), c.expected) << c.time;
}

TEST(TimeUtilTest, CountdownTextHasTwoDigitsPerPart) {
    struct Case {
        int64_t ms;
        const char* text;
    };
    const Case cases[] = {
        {60'000, "00:01:00"},
        {3'600'000, "01:00:00"},
        {59'999, "00:00:59"},
        {180'000, "00:03:00"},
        {3'723'000, "01:02:03"},
        {0, "00:00:00"},
        {36'000'000, "10:00:00"},
        {360'000'000, "100:00:00"},
        {-1500, "00:00:00"},                        // a countdown that has run out
        {(int64_t{1} << 32) + 61'000, "00:01:01"},  // taken as a 32-bit count
    };
    for (const Case& c : cases) EXPECT_EQ(TimeUtil::FormatLongToTimeStr(c.ms), c.text) << c.ms;
}

TEST(TimeUtilTest, ClockCanBeFixedForTestsAndRestored) {
    TimeUtil::SetClockForTests([] { return kMarch1; });
    EXPECT_EQ(TimeUtil::GetCurrentTime(), kMarch1);
    TimeUtil::SetClockForTests({});
    using namespace std::chrono;
    const int64_t device = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    EXPECT_NEAR(static_cast<double>(TimeUtil::GetCurrentTime()), static_cast<double>(device), 1000.0);
}

}  // namespace
