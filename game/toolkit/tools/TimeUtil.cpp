#include "game/toolkit/tools/TimeUtil.h"

#include <chrono>
#include <memory>
#include <mutex>

namespace game {
namespace {

constexpr int64_t kHourMs = 3600000;
constexpr int64_t kDayMs = 24 * kHourMs;
constexpr int64_t kUtcPlus8Ms = 8 * kHourMs;

struct Clock {
    std::mutex mutex;
    std::shared_ptr<const std::function<int64_t()>> forTests;
};

Clock& clock() {
    static Clock* c = new Clock;  // never destroyed: threads may read the clock during exit
    return *c;
}

void appendTwoDigits(std::string& out, int value) {
    if (value <= 9) out += '0';
    out += std::to_string(value);
}

}  // namespace

int64_t TimeUtil::GetCurrentTime() {
    std::shared_ptr<const std::function<int64_t()>> forTests;
    {
        std::lock_guard lock(clock().mutex);
        forTests = clock().forTests;
    }
    if (forTests) return (*forTests)();
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

int64_t TimeUtil::GetTomorrowBegin(int64_t time) {
    // Shift into UTC+8, cut to the day (truncating), and name that day's end in UTC again.
    return (time + kUtcPlus8Ms) / kDayMs * kDayMs + (kDayMs - kUtcPlus8Ms);
}

std::string TimeUtil::FormatLongToTimeStr(int64_t l) {
    const int32_t ms = static_cast<int32_t>(l);  // modular, as a 32-bit cast of the count
    if (ms < 0) return "00:00:00";
    std::string out;
    appendTwoDigits(out, ms / 3600000);
    out += ':';
    appendTwoDigits(out, ms / 60000 % 60);
    out += ':';
    appendTwoDigits(out, ms / 1000 % 60);
    return out;
}

void TimeUtil::SetClockForTests(std::function<int64_t()> clockFn) {
    auto next = clockFn ? std::make_shared<const std::function<int64_t()>>(std::move(clockFn)) : nullptr;
    std::lock_guard lock(clock().mutex);
    clock().forTests = std::move(next);
}

}  // namespace game
