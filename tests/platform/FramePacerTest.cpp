// The pacer holds the target rate on a simulated clock: short frames wait out the period, a
// slightly late frame is made up by the next ones, and a stall does not cause a burst.

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "platform/sdl/FramePacer.h"

namespace {

struct FakeTime {
    double now = 100.0;
    double waited = 0.0;
    platform::FramePacer Pacer() {
        return platform::FramePacer([this] { return now; },
                                    [this](double s) {
                                        now += s;
                                        waited += s;
                                    });
    }
};

constexpr double kPeriod = 1.0 / 60.0;

TEST(FramePacerTest, ShortFramesWaitOutThePeriodAndLateOnesAreMadeUp) {
    FakeTime t;
    platform::FramePacer pacer = t.Pacer();
    EXPECT_EQ(pacer.Pace(60), 0.0) << "the first call starts the schedule";
    std::vector<double> dts;
    // Work of 5 ms, then 22 ms (late, under a period), then 5 ms again.
    for (double work : {0.005, 0.005, 0.022, 0.005, 0.005, 0.005}) {
        t.now += work;
        dts.push_back(pacer.Pace(60));
    }
    EXPECT_NEAR(dts[0], kPeriod, 1e-9);
    EXPECT_NEAR(dts[2], 0.022, 1e-9) << "a late frame is not held further";
    EXPECT_NEAR(dts[3], 2 * kPeriod - 0.022, 1e-9) << "the next one is shortened to stay on schedule";
    EXPECT_NEAR(std::accumulate(dts.begin(), dts.end(), 0.0), 6 * kPeriod, 1e-9);
}

TEST(FramePacerTest, AStallRestartsTheScheduleAndNoRateMeansNoWait) {
    FakeTime t;
    platform::FramePacer pacer = t.Pacer();
    pacer.Pace(60);
    t.now += 0.5;
    EXPECT_NEAR(pacer.Pace(60), 0.5, 1e-9);
    t.now += 0.001;
    EXPECT_NEAR(pacer.Pace(60), kPeriod, 1e-9) << "full periods after a stall, no catching up";

    t.waited = 0;
    for (int i = 0; i < 3; ++i) {
        t.now += 0.002;
        EXPECT_NEAR(pacer.Pace(0), 0.002, 1e-9);
    }
    EXPECT_EQ(t.waited, 0.0);
}

}  // namespace
