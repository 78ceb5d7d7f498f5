/*
 * Turns moments into decimal millisecond stamps and back, logging the result each way; FormatLocal
 * supplies the readable form for the log of StampToDateTime.
 */
#include "game/toolkit/tools/Utility.h"

#include <charconv>
#include <cstdio>
#include <ctime>

#include "engine/core/Debug.h"

namespace game {

namespace {
using std::chrono::duration_cast;
using std::chrono::milliseconds;

// Rounds down where plain division rounds towards zero, so a moment before the epoch still splits
// into a second and a non-negative rest: -1 ms gives second -1 and 999 ms.
int64_t floorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0); }
}  // namespace

std::string Utility::DateTimeToStamp(TimePoint now) {
    std::string stamp = std::to_string(duration_cast<milliseconds>(now.time_since_epoch()).count());
    engine::Debug::Log("\n 当前 时间戳为：" + stamp);
    return stamp;
}

Utility::TimePoint Utility::StampToDateTime(const std::string& timeStamp) {
    int64_t ms = 0;
    auto [end, ec] = std::from_chars(timeStamp.data(), timeStamp.data() + timeStamp.size(), ms);
    // from_chars stops without an error at the first character it cannot use, so "12ab" would pass
    // as 12 if end were not checked too.
    if (ec != std::errc() || end != timeStamp.data() + timeStamp.size() || timeStamp.empty()) {
        engine::Debug::LogError("StampToDateTime: not a time stamp: " + timeStamp);
        // A partial parse has already written to ms.
        ms = 0;
    }
    TimePoint moment{duration_cast<TimePoint::duration>(milliseconds(ms))};
    engine::Debug::Log("\n 当前时间为：" + FormatLocal(moment));
    return moment;
}

std::string Utility::FormatLocal(TimePoint moment) {
    int64_t ms = duration_cast<milliseconds>(moment.time_since_epoch()).count();
    std::time_t seconds = static_cast<std::time_t>(floorDiv(ms, 1000));
    int64_t subMs = ms - static_cast<int64_t>(seconds) * 1000;
    std::tm local{};
    localtime_r(&seconds, &local);
    char text[64];
    std::snprintf(text, sizeof text, "%04d/%02d/%02d %02d:%02d:%02d:%04d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, static_cast<int>(subMs * 10));
    return text;
}

}  // namespace game
