/*
 * Lays the course out once as a list of legs that join end to end; a position or heading at any
 * time is then one leg lookup, with positions extended in a straight line from the leg's start.
 */
#include "tools/level_gen/Path.h"

#include <cmath>
#include <limits>

namespace level_gen {

Path::Path(Vec3 start, double speed, const std::vector<double>& turns, double endTime, double endYaw) : speed_(speed) {
    Leg leg;
    leg.t0 = 0;
    leg.from = start;
    leg.yaw = 0;
    auto close = [&](double t, double nextYaw) {
        leg.t1 = t;
        legs_.push_back(leg);
        Leg next;
        next.t0 = t;
        next.from = leg.from + Forward(leg.yaw) * (speed_ * (t - leg.t0));
        next.yaw = nextYaw;
        leg = next;
    };
    // The heading read here is that of the leg being closed, so turns at 1, 2 and 3 s start legs
    // of yaw 90, 0 and 90.
    for (double t : turns) close(t, leg.yaw == 0 ? 90.0 : 0.0);
    close(endTime, endYaw);
    // The last leg never ends, so every finite time finds a leg.
    leg.t1 = std::numeric_limits<double>::infinity();
    legs_.push_back(leg);
}

const Path::Leg& Path::LegAt(double t) const {
    // The strict comparison gives a turn's exact time to the new leg; times before 0 extend the
    // first leg backwards.
    for (const Leg& leg : legs_)
        if (t < leg.t1) return leg;
    return legs_.back();
}

Vec3 Path::At(double t) const {
    const Leg& leg = LegAt(t);
    return leg.from + Forward(leg.yaw) * (speed_ * (t - leg.t0));
}

double Path::YawAt(double t) const { return LegAt(t).yaw; }

double Path::FromTurn(double t) const {
    double best = std::numeric_limits<double>::infinity();
    // Leg 0 is skipped because its start is no turn.
    for (size_t i = 1; i < legs_.size(); ++i) best = std::min(best, std::fabs(t - legs_[i].t0));
    return best;
}

}  // namespace level_gen
