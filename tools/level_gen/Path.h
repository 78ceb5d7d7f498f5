#pragma once
// The line's course as the chart lays it down: from the start it heads +Z (yaw 0), switches
// between yaw 90 and yaw 0 at every turn, runs at a constant speed, and from the end time on
// keeps the final heading. Positions are those of the line's centre at a run-clock time.

#include <vector>

#include "tools/level_gen/Geometry.h"

namespace level_gen {

class Path {
public:
    /// One straight run of the course, from `t0` to `t1` seconds (t1 of the last is +infinity).
    struct Leg {
        double t0 = 0, t1 = 0;
        Vec3 from;
        double yaw = 0;
    };

    /// `speed` in units per second; `turns` strictly increasing; `endTime` after the last turn,
    /// where the heading becomes `endYaw`.
    Path(Vec3 start, double speed, const std::vector<double>& turns, double endTime, double endYaw);

    Vec3 At(double t) const;
    /// Heading (yaw, degrees) at `t`; at a turn's exact time the new heading.
    double YawAt(double t) const;
    /// Distance in seconds from `t` to the nearest turn (the end counts as one).
    double FromTurn(double t) const;
    double speed() const { return speed_; }
    const std::vector<Leg>& legs() const { return legs_; }

private:
    const Leg& LegAt(double t) const;
    double speed_;
    std::vector<Leg> legs_;
};

}  // namespace level_gen
