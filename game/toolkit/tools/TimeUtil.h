#pragma once
// The game's wall clock and its day boundary. Every stored time is milliseconds since the Unix epoch in
// UTC; a game day ends at midnight UTC+8 whatever the device's time zone.

#include <cstdint>
#include <functional>
#include <string>

namespace game {

class TimeUtil {
public:
    /// Milliseconds since 1970-01-01 00:00 UTC: the device clock, or the clock set for tests.
    static int64_t GetCurrentTime();
    /// The first millisecond (UTC epoch ms) of the UTC+8 calendar day after the moment `time`.
    static int64_t GetTomorrowBegin(int64_t time);
    /// A duration in ms as "hh:mm:ss" (hours may take more digits). The duration is taken as a 32-bit
    /// count, as countdowns are; a negative one reads "00:00:00".
    static std::string FormatLongToTimeStr(int64_t l);

    /// Replaces the device clock (milliseconds since the epoch); an empty function restores it.
    /// Tests only; safe to call while other threads read the clock.
    static void SetClockForTests(std::function<int64_t()> clock);
};

}  // namespace game
