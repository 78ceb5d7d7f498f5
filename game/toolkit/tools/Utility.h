#pragma once
// Conversions between moments and decimal millisecond stamps, with the moment shown in local time.

#include <chrono>
#include <string>

namespace game {

class Utility {
public:
    using TimePoint = std::chrono::system_clock::time_point;

    /// Milliseconds from the epoch (1970-01-01 00:00 UTC, i.e. that moment read on the local clock) to
    /// `now`, as decimal text; logs "\n 当前 时间戳为：" with it.
    static std::string DateTimeToStamp(TimePoint now);
    /// The moment `timeStamp` (decimal milliseconds, as above) stands for; logs "\n 当前时间为：" with it
    /// formatted "yyyy/MM/dd HH:mm:ss:ffff" in local time. Text that is not a whole number of
    /// milliseconds gives the epoch and an error line.
    static TimePoint StampToDateTime(const std::string& timeStamp);

    /// `moment` in local time as "yyyy/MM/dd HH:mm:ss:ffff" (ffff: ten-thousandths of a second).
    static std::string FormatLocal(TimePoint moment);
};

}  // namespace game
