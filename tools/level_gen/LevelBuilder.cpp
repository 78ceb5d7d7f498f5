#include "tools/level_gen/LevelBuilder.h"

#include "tools/level_gen/ChartCheck.h"

#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <set>

#include <fmt/format.h>

#include "tools/level_gen/Path.h"

namespace level_gen {
namespace {

// How the line meets the volumes. The line is a unit cube; the ground test reaches 0.65 below its
// centre, so the floor's top is half a unit below the line's centre.
constexpr double kLineHalf = 0.5;
/// Trigger volumes: across the path (at least; a unit wider than the floor), height, along the
/// path (units).
constexpr double kVolumeAcross = 3.0;
constexpr double kVolumeHeight = 3.0;
constexpr double kVolumeDepth = 1.0;
constexpr double kTaperDepth = 0.5;
/// Seconds from the line's first touch of a turn volume to the turn itself: the touch is seen at
/// the next fixed step (a frame later), the turn routine waits 0.05 s (three frames), and on
/// average the touch comes half a frame into the frame that moves the line into the volume.
constexpr double kTaperLead = 0.075;
/// How far a volume meant for the line may be entered before or after its planned time (s).
constexpr double kEntryTolerance = 0.15;
/// Margin by which the line's course must clear volumes and solids not meant for it (units).
constexpr double kClearance = 0.3;
/// The kill volume lies this far below the ground and reaches this far beyond the level.
constexpr double kWallDepth = 14.0;
constexpr double kWallMargin = 40.0;
/// Gravity the jump arcs are planned with (the physics default).
constexpr double kGravity = 9.81;

// Keys the builder uses itself to place and paint things. Fields() leaves them out, so a name
// added here no longer reaches a component, and a placement key missing here would be written into
// the component as a field.
const std::set<std::string> kLayoutKeys{"side", "off",    "at",   "until",   "count", "height",
                                        "size", "colour", "name", "trigger", "power", "angle"};

// The level's palette.
const char* const kFloorColour = "#F3E4C8";
const char* const kLineColour = "#FFB031";
const char* const kPieceColours[] = {"#F6B7A8", "#A8D8C8", "#F9D98C", "#B9C6F2", "#E9A6C9", "#C7E59A"};
const char* const kGemColour = "#6FE3FF";
const char* const kCrownColour = "#FFD24A";
const char* const kGemShine = "#E8FBFF";
const char* const kJewelColour = "#E8412C";
const char* const kCheckpointColour = "#2EC4B6";
const char* const kCheckpointGlow = "#B8FFF6";
const char* const kWaterColour = "#9CCFE0";
const char* const kSkyColour = "#F7EBD5";
/// The turn that stands a cube on one corner, a body diagonal upright (Z, then X, then Y).
const Vec3 kCornerUp{35.264, 0, 45};

// Guesses the type of a chart value from its text, trying the strictest forms first: true and
// false, then a number, then a vector, and otherwise the text itself. So "0.5" becomes a number,
// "0,3.5,0" a vector, and "InOutSine" or "#F4A340" stays a string.
Json FieldValue(const std::string& text) {
    if (text == "true") return true;
    if (text == "false") return false;
    if (auto n = ParseNumber(text)) return *n;
    if (auto v = ParseVec3(text)) return ToJson(*v);
    return text;
}

/// The entry's component fields: every key that does not place things.
Json Fields(const Entry& e) {
    Json f = Json::object();
    for (const auto& [key, value] : e.params)
        if (!kLayoutKeys.count(key)) f[key] = FieldValue(value);
    return f;
}

/// Seconds for messages ("20.75").
std::string Secs(double s) { return fmt::format("{:.2f}", s); }
/// A limit for messages ("100", "0.5").
std::string Plain(double v) { return fmt::format("{}", v); }

// How far from the path things may stand (units), and how far jumps may turn the line (degrees).
constexpr double kMaxOffset = 100;
constexpr double kMaxHeight = 100;
constexpr double kMaxSize = 100;
constexpr double kMaxFloor = 50;
constexpr double kMaxAngle = 360;
constexpr double kMaxDistance = 1000;

/// A small deterministic generator for scattered starting poses (the same level every build).
class Scatter {
public:
    // The multiplication spreads neighbouring seeds, here chart line numbers, far apart; unsigned
    // arithmetic wraps, so each seed gives a defined state. Seed 0 gives state 1.
    explicit Scatter(uint32_t seed) : state_(seed * 2654435761u + 1u) {}
    // A number from lo up to but not including hi. The state advances first, then its upper 24
    // bits are divided by 2^24, giving a fraction in [0, 1). The low 8 bits are dropped because
    // they repeat with short periods in a generator of this kind.
    double Next(double lo, double hi) {
        state_ = state_ * 1664525u + 1013904223u;
        return lo + (hi - lo) * ((state_ >> 8) / 16777216.0);
    }

private:
    uint32_t state_;
};

class Builder {
public:
    Builder(const Chart& chart, EngineSupport& engine, const std::vector<std::string>& tailTextures)
        : c_(chart), e_(engine), textures_(tailTextures) {}

    // Runs the stages and stops at the first that fails, with its message in error_. Plan comes
    // first because the others need the path. Entries must precede Line2, which uses the entry
    // that Prop() sets aside and adds to props_. Turns must precede Line2 too, because it creates
    // the group that Line2 extends. Check comes last, when the boxes are all recorded.
    LevelResult Run() {
        LevelResult r;
        if (!Plan() || !Floors() || !Entries() || !Turns() || !Line2() || !Check()) {
            r.error = error_;
            return r;
        }
        r.scene = Scene();
        r.summary = Summary();
        r.success = true;
        return r;
    }

private:
    // The world box of a trigger volume, kept beside the JSON so that Check() can compare it with
    // the courses without reading the scene back.
    struct Volume {
        std::string what;
        Box box;
        // Whether the player's line is meant to enter it. When false, Check() refuses a level
        // whose line comes within kClearance of the box.
        bool forLine = true;
        // The same for the scripted line, which may touch only volumes that carry this flag.
        bool forLine2 = false;
        /// Run-clock time the line should first touch it (NaN: no planned time).
        double expect = std::numeric_limits<double>::quiet_NaN();
        int line = 0;
    };
    // A box that something must stay out of, with the name and chart line for the message. The
    // same type serves solids, tested against the line's course, and footprints, tested against
    // the floor.
    struct Area {
        std::string what;
        Box box;
        int line = 0;
    };
    // A standing point beside the path: pos has its height on the ground, and yaw is the path's
    // heading there.
    struct Place {
        Vec3 pos;
        double yaw = 0;
    };

    bool Fail(int line, const std::string& message) {
        error_ = line > 0 ? c_.Where(line, message) : c_.source + ": " + message;
        return false;
    }

    // Gives the fallback when the key is absent, so nullopt means a key that is present but not a
    // number. The error is already recorded by then, and the caller only has to give up.
    std::optional<double> Num(const Entry& e, const std::string& key, double fallback) {
        if (!e.Has(key)) return fallback;
        auto v = ParseNumber(e.Get(key));
        if (!v) Fail(e.line, key + " must be a number, found '" + e.Get(key) + "'");
        return v;
    }
    /// A number from `lo` to `hi` (above `lo` when `aboveLo`).
    std::optional<double> Num(const Entry& e, const std::string& key, double fallback, double lo, double hi,
                              bool aboveLo = false) {
        auto v = Num(e, key, fallback);
        // The fallback goes through the same test, so it must lie in the range too. Both ends are
        // allowed unless aboveLo excludes the lower one: size from 0 to 100 with aboveLo refuses 0
        // and accepts 100.
        if (v && (*v > hi || *v < lo || (aboveLo && *v == lo))) {
            Fail(e.line, aboveLo && lo == 0 ? key + " must be positive and at most " + Plain(hi)
                                            : key + " must lie between " + Plain(lo) + " and " + Plain(hi));
            return std::nullopt;
        }
        return v;
    }
    /// A whole number from 1 to `most`.
    std::optional<int> Count(const Entry& e, double fallback, int most) {
        // Read as a number first so that 2.5 can be refused instead of being cut to 2. The range
        // test comes before the cast, which keeps the conversion to int within bounds.
        auto v = Num(e, "count", fallback);
        if (!v) return std::nullopt;
        if (*v != std::floor(*v) || *v < 1 || *v > most) {
            Fail(e.line, "count must be a whole number from 1 to " + std::to_string(most));
            return std::nullopt;
        }
        return static_cast<int>(*v);
    }
    std::optional<double> TimeKey(const Entry& e, const std::string& key, double fallback) {
        if (!e.Has(key)) return fallback;
        // The entry's own time is the base for the "+" form: on an entry at 20 s, until=+1.5s
        // gives 21.5, while until=30s gives 30 whatever the entry's time.
        auto v = c_.ParseTime(e.Get(key), e.time);
        if (!v) Fail(e.line, key + " must be a time, found '" + e.Get(key) + "'");
        return v;
    }
    std::string Colour(const Entry& e, int index) {
        return e.Get("colour", kPieceColours[static_cast<size_t>(index) % std::size(kPieceColours)]);
    }

    // --- plan: the course ---

    bool Plan() {
        speed_ = 5.0 * c_.speed;
        ground_ = c_.start.y - kLineHalf;
        width_ = 2.0;
        if (c_.floor.count("width")) {
            auto w = ParseNumber(c_.floor.at("width"));
            if (!w || *w < 1.0 || *w > kMaxFloor)
                return Fail(c_.SettingLine("floor.width"),
                            "floor width must lie between 1 (the line's width) and " + Plain(kMaxFloor));
            width_ = *w;
        }
        thickness_ = 1.0;
        if (c_.floor.count("thickness")) {
            auto th = ParseNumber(c_.floor.at("thickness"));
            if (!th || *th <= 0 || *th > kMaxFloor)
                return Fail(c_.SettingLine("floor.thickness"),
                            "floor thickness must be positive and at most " + Plain(kMaxFloor));
            thickness_ = *th;
        }
        floorColour_ = c_.floor.count("colour") ? c_.floor.at("colour") : kFloorColour;
        if (!Settings()) return false;
        // Wherever the line runs on the floor, it passes through the volumes across the path.
        across_ = std::max(kVolumeAcross, width_ + 1.0);

        const Entry* end = nullptr;
        const Entry* finish = nullptr;
        for (const Entry& e : c_.entries) {
            if (e.directive == "end") {
                if (end) return Fail(e.line, "a level has one end volume");
                end = &e;
            } else if (e.directive == "finish") {
                if (finish) return Fail(e.line, "a level has one finish");
                finish = &e;
            }
        }
        if (!end) return Fail(c_.lastLine, "the chart has no end (the \"Endding\" volume)");
        if (!finish) return Fail(c_.lastLine, "the chart has no finish (the \"Destination\")");
        endTime_ = end->time;
        finishTime_ = finish->time;
        if (endTime_ <= c_.turns.back() + 0.3)
            return Fail(end->line, "the end volume must come at least 0.3 s after the last turn");
        if (finishTime_ <= endTime_ + 0.5)
            return Fail(finish->line, "the finish must come at least 0.5 s after the end");
        if (finishTime_ > c_.musicLength - 1.0)
            return Fail(finish->line,
                        "the run must end at least 1 s before the music does (" + Secs(c_.musicLength) + " s)");
        for (size_t i = 1; i < c_.turns.size(); ++i)
            if (std::string problem = TurnGapProblem(c_, i); !problem.empty()) return Fail(c_.turnLines[i], problem);
        if (c_.turns.front() < 0.5) return Fail(c_.turnLines.front(), "the first turn must come at least 0.5 s in");

        const double lastYaw = c_.turns.size() % 2 == 1 ? 90.0 : 0.0;
        endYaw_ = lastYaw;
        if (end->Has("angle")) {
            auto a = ParseNumber(end->Get("angle"));
            if (!a) return Fail(end->line, "angle must be a number of degrees");
            if (std::fabs(*a) > kMaxAngle)
                return Fail(end->line, "angle must lie between -" + Plain(kMaxAngle) + " and " + Plain(kMaxAngle));
            endYaw_ = *a;
        }
        endField_ = Fields(*end);
        path_ = std::make_unique<Path>(c_.start, speed_, c_.turns, endTime_, endYaw_);

        for (const Entry& e : c_.entries) {
            if (e.directive != "jump") continue;
            auto power = Num(e, "power", 6.0);
            if (!power) return false;
            if (*power < 3 || *power > 15) return Fail(e.line, "jump power must lie between 3 and 15");
            const double air = 2.0 * *power / kGravity;
            if (path_->FromTurn(e.time) < 0.3 || path_->FromTurn(e.time + air) < 0.3 ||
                NextTurnAfter(e.time) < e.time + air + 0.3)
                return Fail(e.line, "no turn may come within the jump's flight (" + Secs(air) + " s) or 0.3 s of it");
            jumps_.push_back({e.time, e.time + air, *power, e.line});
        }
        return true;
    }

    /// The settings the builder reads itself, and the layout keys every entry may give.
    bool Settings() {
        // Settings named as "section.key", the form SettingLine() looks up; the part after the dot
        // is the key within the section. These colours are used by the builder itself, so a bad
        // one is caught here and reported with its own line.
        const std::pair<const std::map<std::string, std::string>*, std::string> colours[] = {
            {&c_.floor, "floor.colour"}, {&c_.floor, "floor.below"}, {&c_.render, "render.fogColor"}};
        for (const auto& [section, setting] : colours) {
            const std::string key = setting.substr(setting.find('.') + 1);
            if (section->count(key) && !IsColour(section->at(key)))
                return Fail(c_.SettingLine(setting), key + " must be #RRGGBB, found '" + section->at(key) + "'");
        }
        for (const char* key : {"AddPosition", "Rotate"})
            if (c_.camera.count(key) && !ParseVec3(c_.camera.at(key)))
                return Fail(c_.SettingLine(std::string("camera.") + key),
                            std::string(key) + " must be x,y,z, found '" + c_.camera.at(key) + "'");
        // CameraRig() places the camera with this distance, so it must be positive: the camera
        // stands that far behind the rig's centre.
        if (c_.camera.count("DistanceFromObject")) {
            auto d = ParseNumber(c_.camera.at("DistanceFromObject"));
            if (!d || *d <= 0 || *d > kMaxDistance)
                return Fail(c_.SettingLine("camera.DistanceFromObject"),
                            "DistanceFromObject must be positive and at most " + Plain(kMaxDistance));
        }
        // The shared layout keys are checked once for the entries as a whole, before anything is
        // placed. Later reads of off, height and size through the plain Num() therefore need no
        // limits of their own.
        for (const Entry& e : c_.entries) {
            if (e.Has("colour") && !IsColour(e.Get("colour")))
                return Fail(e.line, "colour must be #RRGGBB, found '" + e.Get("colour") + "'");
            if (e.Has("trigger") && e.Get("trigger") != "true" && e.Get("trigger") != "false")
                return Fail(e.line, "trigger must be true or false, found '" + e.Get("trigger") + "'");
            const std::string side = e.Get("side", "right");
            if (side != "left" && side != "right" && side != "centre")
                return Fail(e.line, "side must be left, right or centre");
            // The fallbacks only stand in for absent keys and lie within the ranges, so this fails
            // just for values the chart gives. The Num() that fails has already set the message.
            if (!Num(e, "off", 0, 0, kMaxOffset) || !Num(e, "height", 0, -kMaxHeight, kMaxHeight) ||
                !Num(e, "size", 1, 0, kMaxSize, true))
                return false;
        }
        return true;
    }

    double NextTurnAfter(double t) const {
        // Strictly later turns only: asked at a turn's own time, it gives the following one. After
        // the last turn the end volume's time stands in, because the heading may change there too.
        for (double turn : c_.turns)
            if (turn > t) return turn;
        return endTime_;
    }
    bool InAir(double t) const {
        // The flight is widened a little before take-off and more after landing. For power 6 at 10
        // s, times between 9.95 and 11.42 count as in the air, so nothing that needs the line on
        // the ground is put where it has only just come down.
        for (const Jump& j : jumps_)
            if (t > j.t0 - 0.05 && t < j.t1 + 0.2) return true;
        return false;
    }

    // --- the floor and the kill volume beneath it ---

    void FloorBox(const std::string& name, const Vec3& from, const Vec3& to, double yaw, double across) {
        // Only the horizontal part of from and to matters. The height comes from the ground: the
        // centre lies half the thickness below it, which puts the top exactly at ground_ for a
        // floor of any thickness.
        const Vec3 mid = (from + to) * 0.5;
        const Vec3 d = to - from;
        const double length = std::sqrt(d.x * d.x + d.z * d.z);
        const Vec3 centre{mid.x, ground_ - thickness_ / 2, mid.z};
        Json piece = Object(name, centre, {0, yaw, 0});
        piece["static"] = true;
        AddComponent(piece, e_.Engine("BoxCollider", Json{{"size", ToJson({across, thickness_, length})}}));
        // The look is a child scaled to the piece, so that the collider keeps unit scale.
        Json look = Object("Look", {}, {}, {across, thickness_, length});
        e_.AddVisual(look, Shape::Cube, floorColour_);
        AddChild(piece, std::move(look));
        AddChild(pathGroup_, std::move(piece));
        // Recorded for Floors() and Check(). For a finale at a slant this is the box around the
        // turned piece and so larger than the floor itself: 6 by 20 at 45 degrees gives about 18.4
        // by 18.4, and scenery must keep clear of all of it.
        floors_.push_back(Box::Turned(centre, {across, thickness_, length}, yaw));
    }

    bool Floors() {
        pathGroup_ = Object("Path");
        const std::vector<Path::Leg>& legs = path_->legs();
        const double half = width_ / 2;
        int n = 0;
        for (size_t i = 0; i + 1 < legs.size(); ++i) {
            const Path::Leg& leg = legs[i];
            const Vec3 f = Forward(leg.yaw);
            const double back = i == 0 ? 3.0 : half;
            const double ahead = i + 2 == legs.size() ? 0.0 : half;  // the last straight meets the finale floor
            double s0 = -back;
            const double s1 = speed_ * (leg.t1 - leg.t0) + ahead;
            for (const Jump& j : jumps_) {
                if (j.t0 < leg.t0 || j.t0 >= leg.t1) continue;
                // The gap starts a little after the pad and the floor comes back before the line lands.
                const double g0 = speed_ * (j.t0 - leg.t0 + 0.2);
                const double g1 = speed_ * (j.t1 - leg.t0 - 0.3);
                if (g1 - g0 < 1.0) continue;
                FloorBox("Floor" + std::to_string(n++), leg.from + f * s0, leg.from + f * g0, leg.yaw, width_);
                s0 = g1;
            }
            FloorBox("Floor" + std::to_string(n++), leg.from + f * s0, leg.from + f * s1, leg.yaw, width_);
        }
        // The finale: a wide floor under the final heading up to the finish.
        const Path::Leg& last = legs.back();
        const Vec3 f = Forward(last.yaw);
        FloorBox("Finale", last.from - f * std::max(half, 2.0), path_->At(finishTime_) + f * 3.0, last.yaw,
                 std::max(width_, 6.0));

        Box all = floors_.front();
        for (const Box& b : floors_) all = all.Union(b);
        const Vec3 size{all.Size().x + 2 * kWallMargin, 1.0, all.Size().z + 2 * kWallMargin};
        wall_ = Object("Wall", {all.Centre().x, ground_ - kWallDepth - 0.5, all.Centre().z});
        wall_["tag"] = "Wall";
        wall_["static"] = true;
        AddComponent(wall_, e_.Engine("BoxCollider", Json{{"size", ToJson(size)}}));
        // What a fall falls towards: the kill volume's top shows as water (or the colour the chart
        // gives) all over, so that the drop reads as one and the line ends on something. One sheet
        // serves: the renderer reckons fog for every pixel, so its far corners deep in the fog do
        // not fog the near water.
        const std::string below = c_.floor.count("below") ? c_.floor.at("below") : kWaterColour;
        Json water = Object("Water", {0, 0.45, 0}, {}, {size.x, 0.1, size.z});
        e_.AddVisual(water, Shape::Cube, below);
        AddChild(wall_, std::move(water));
        return true;
    }

    // --- volumes ---

    /// Adds a trigger collider to `object` (world pose `pos`, `yaw`, `scale`) covering a world box
    /// of `size` (across, height, along the path at `t`) on the path at time `t`, and records it.
    void AddVolume(Json& object, const Vec3& pos, double yaw, const Vec3& scale, double t, const Vec3& size,
                   const std::string& what, int line, bool forLine = true, bool forLine2 = false,
                   const Vec3& shift = {}) {
        const Vec3 centre = path_->At(t) + Vec3{0, 0.5, 0} + shift;
        const double volumeYaw = VolumeYaw(t);
        const Box world = Box::Turned(centre, size, volumeYaw);
        const bool square = std::fmod(std::fabs(volumeYaw), 90.0) == 0;
        if (square) AddCollider(object, pos, yaw, scale, world, true);
        else AddTurnedCollider(object, pos, yaw, scale, centre, size, volumeYaw);
        Volume v;
        v.what = what;
        v.box = world;
        v.forLine = forLine;
        v.forLine2 = forLine2;
        v.line = line;
        // The checks see a slanted volume (on a final heading off the right angles) as the larger
        // box around it, which the line meets before the volume itself: it gets no planned time.
        if (forLine && shift == Vec3{} && square) v.expect = t - (kLineHalf + size.z / 2) / speed_;
        volumes_.push_back(v);
    }

    /// A trigger collider on `object` (world pose `pos`, `yaw`, `scale`) covering the box `size`
    /// centred on `centre` and turned by `volumeYaw`: laid in the object's own frame, the box
    /// around it there where the two headings are not a right angle apart.
    void AddTurnedCollider(Json& object, const Vec3& pos, double yaw, const Vec3& scale, const Vec3& centre,
                           const Vec3& size, double volumeYaw) {
        const Vec3 local = UnrotateYaw(centre - pos, yaw);
        const double d = (volumeYaw - yaw) * kPi / 180.0;
        const double c = std::fabs(std::cos(d)), s = std::fabs(std::sin(d));
        const Vec3 extent{c * size.x + s * size.z, size.y, s * size.x + c * size.z};
        Json fields = Json::object();
        fields["isTrigger"] = true;
        fields["center"] = ToJson({local.x / scale.x, local.y / scale.y, local.z / scale.z});
        fields["size"] = ToJson({extent.x / scale.x, extent.y / scale.y, extent.z / scale.z});
        AddComponent(object, e_.Engine("BoxCollider", fields));
        object["layer"] = 2;  // "Ignore Raycast": never ground for the line
    }

    /// The heading a volume at `t` faces: that of the line arriving there (a volume at a turn's
    /// own time, such as the end volume, is met before the line turns).
    double VolumeYaw(double t) const { return path_->YawAt(t - 1e-6); }

    /// A collider on `object` covering the world box `world` (axis-aligned; the object turned by a
    /// multiple of 90 degrees).
    void AddCollider(Json& object, const Vec3& pos, double yaw, const Vec3& scale, const Box& world, bool trigger) {
        // The object may stand beside, above or below the path, so the box's centre is taken
        // relative to it and turned back into its own axes.
        const Vec3 local = UnrotateYaw(world.Centre() - pos, yaw);
        const Vec3 e = world.Size();
        const Vec3 r = Right(yaw), f = Forward(yaw);
        // At a multiple of 90 degrees one term of each sum is practically zero, so this either
        // keeps or swaps the two lengths. A box 1 along X and 3 along Z on an object at yaw 90
        // becomes 3 across and 1 deep. At other angles the result would not match the box.
        const Vec3 size{std::fabs(e.x * r.x + e.z * r.z), e.y, std::fabs(e.x * f.x + e.z * f.z)};
        Json fields = Json::object();
        if (trigger) fields["isTrigger"] = true;
        // The engine multiplies collider values by the object's scale, so they are divided by it
        // here and the world size comes out as asked: 3 units across on an object scaled by 3 is
        // written as 1. No part of the scale may be zero.
        fields["center"] = ToJson({local.x / scale.x, local.y / scale.y, local.z / scale.z});
        fields["size"] = ToJson({size.x / scale.x, size.y / scale.y, size.z / scale.z});
        AddComponent(object, e_.Engine("BoxCollider", fields));
        if (trigger) object["layer"] = 2;  // "Ignore Raycast": never ground for the line
    }

    /// An object standing on the path at `t`, facing the path, holding a volume of `size` there.
    Json VolumeObject(const std::string& name, double t, const Vec3& size, int line, bool forLine = true,
                      bool forLine2 = false, const Vec3& shift = {}) {
        // The volume is centred on the object here, apart from the half unit upwards. The caller
        // still has to add the component and put the object into a group; the box is already
        // recorded for Check().
        const Vec3 pos = path_->At(t) + shift;
        const double yaw = VolumeYaw(t);
        Json o = Object(name, pos, {0, yaw, 0});
        AddVolume(o, pos, yaw, {1, 1, 1}, t, size, name, line, forLine, forLine2, shift);
        return o;
    }

    /// Where an entry's pieces stand: beside the path at `t` (side=left|right|centre, off=units).
    std::optional<Place> Beside(const Entry& e, double t, double defaultOff, const char* defaultSide = "right") {
        // The default side applies only when the chart names none. On the centre the sign stays 0,
        // so off has no effect.
        const std::string side = e.Get("side", defaultSide);
        double sign = 0;
        if (side == "right") sign = 1;
        else if (side == "left") sign = -1;
        else if (side != "centre") return Fail(e.line, "side must be left, right or centre"), std::nullopt;
        auto off = Num(e, "off", defaultOff);
        if (!off) return std::nullopt;
        Place p;
        // At a turn's own time this is the new heading, unlike VolumeYaw(), which takes the old
        // one. Right() of the heading times a negative sign gives the left side.
        p.yaw = path_->YawAt(t);
        p.pos = path_->At(t) + Right(p.yaw) * (sign * *off);
        // The path runs at the height of the line's centre, half a unit up; pieces beside it are
        // built from the ground.
        p.pos.y = ground_;
        return p;
    }

    /// Scenery that must not stand on the floor: its footprint `halfAcross` x `halfAlong` around
    /// `place` (in the place's own axes).
    void Footprint(const std::string& what, const Place& place, double halfAcross, double halfAlong, int line) {
        // Only the two horizontal extents decide anything: Check() lends the floor this box's
        // heights before comparing, so a piece above or below the floor is refused as well as one
        // on it.
        const Box b = Box::Turned(place.pos + Vec3{0, 1, 0}, {2 * halfAcross, 2, 2 * halfAlong}, place.yaw);
        footprints_.push_back({what, b, line});
    }

    Json Pieces(Shape shape, const std::string& name, const Vec3& pos, const Vec3& scale, const std::string& colour,
                const Vec3& euler = {}) {
        // The position is local once the piece is added to a parent, which is how nearly all
        // callers use it.
        Json o = Object(name, pos, euler, scale);
        e_.AddVisual(o, shape, colour);
        return o;
    }

    /// A BeatPulse in time with the chart's tempo: `amount` larger and `brighten` whiter on each
    /// pulse, turning `spin` degrees a beat.
    Json Pulse(double amount, double brighten, double spin = 0, int everyBeats = 1, double decay = 0.25) const {
        // The tempo list has a single mark at time 0, as a chart has one tempo for the whole run.
        return EngineSupport::Game("BeatPulse", Json{{"TempoTimes", Json::array({0.0})},
                                                     {"TempoBpm", Json::array({Round(c_.tempo)})},
                                                     {"EveryBeats", everyBeats},
                                                     {"Amount", amount},
                                                     {"Decay", decay},
                                                     {"Brighten", brighten},
                                                     {"SpinPerBeat", spin}});
    }

    /// A cut gem: a cube stood on its corner and drawn out upright (eight facets catch the light as it
    /// turns), a smaller crossed one inside for more facets, and a glint on top. It turns a quarter
    /// a bar and swells on the beat.
    Json GemVisual() {
        Json gem = Object("Gem", {0, 0.55, 0});
        // 30 degrees a beat makes the quarter turn in a bar of three beats; in a bar of four it
        // comes to 120 degrees.
        AddComponent(gem, Pulse(0.12, 0, 30));
        // The stretch sits on a parent rather than on the turned cubes, since a scale on a cube
        // would act along its own tilted axes and not upright.
        Json stretch = Object("Cut", {}, {}, {0.75, 1.15, 0.75});
        AddChild(stretch, Pieces(Shape::Cube, "Facets", {}, {1, 1, 1}, kGemColour, {35.264, 45, 0}));
        AddChild(stretch, Pieces(Shape::Cube, "Inner", {}, {0.9, 0.9, 0.9}, kGemShine, {-35.264, 0, 45}));
        AddChild(gem, std::move(stretch));
        AddChild(gem, Pieces(Shape::Sphere, "Glint", {0.18, 0.45, -0.18}, {0.16, 0.16, 0.16}, "#FFFFFF"));
        return gem;
    }

    /// A crown: a gold band with five points round its rim, a jewel at each tip and one on the front,
    /// turning slowly.
    Json CrownVisual() {
        Json crown = Object("Visual", {0, 0.55, 0}, {}, {1.4, 1.4, 1.4});
        AddComponent(crown, Pulse(0.1, 0, 20));
        AddChild(crown, Pieces(Shape::Cylinder, "Band", {0, 0, 0}, {0.9, 0.14, 0.9}, kCrownColour));
        AddChild(crown, Pieces(Shape::Cylinder, "Rim", {0, -0.14, 0}, {0.95, 0.04, 0.95}, "#E0A81E"));
        // Points stand every 72 degrees on a circle of radius 0.36, each turned by its own angle
        // so that it faces outwards. Point 1 lies at x = 0.34, z = 0.11. Jewels alternate, which
        // leaves red on points 0, 2 and 4.
        for (int i = 0; i < 5; ++i) {
            const double a = i * 72.0;
            const double rad = a * 3.14159265358979 / 180.0;
            const Vec3 at{0.36 * std::sin(rad), 0.28, 0.36 * std::cos(rad)};
            // A cube turned 45 degrees about its facing axis: a point upwards.
            Json point = Object("Point" + std::to_string(i), at, {0, a, 0});
            AddChild(point, Pieces(Shape::Cube, "Spike", {}, {0.24, 0.24, 0.07}, kCrownColour, {0, 0, 45}));
            AddChild(point,
                     Pieces(Shape::Sphere, "Jewel", {0, 0.2, 0}, {0.1, 0.1, 0.1}, i % 2 ? "#FFFFFF" : kJewelColour));
            AddChild(crown, std::move(point));
        }
        AddChild(crown, Pieces(Shape::Sphere, "Stone", {0, 0.0, 0.45}, {0.16, 0.16, 0.06}, kJewelColour));
        return crown;
    }

    Json Sparkle(const std::string& colour) {
        Json o = Object("Sparkle");
        // Inactive, and not set to play on waking, so nothing shows until the pick-up switches it
        // on. With a rate of 0 the 24 particles come in a single burst.
        o["active"] = false;
        AddComponent(o, e_.Engine("ParticleSystem", Json{{"loop", false},
                                                         {"duration", 0.4},
                                                         {"startLifetime", 0.6},
                                                         {"startSpeed", 3.0},
                                                         {"startSize", 0.2},
                                                         {"startColor", colour},
                                                         {"playOnAwake", false},
                                                         {"rateOverTime", 0.0},
                                                         {"burstCount", 24}}));
        return o;
    }

    // --- entries ---

    bool Entries() {
        // The groups are made afresh before the loop so that each exists even when the chart has
        // nothing for it; Scene() writes them all out, empty or not.
        checkpoints_ = Object("Checkpoints");
        pickups_ = Object("Pickups");
        triggers_ = Object("Triggers");
        props_ = Object("Props");
        lenses_ = Object("Lenses");
        scenery_ = Object("Scenery");
        guides_ = Object("Guides");
        finish_ = Object("Finish");
        int checkpoints = 0;
        // Hands each entry to its method in chart order and stops at the first failure. The count
        // goes up as a checkpoint is placed, so indices run from 0 to 2 and the fourth checkpoint
        // is refused before it is built.
        for (const Entry& e : c_.entries) {
            const std::string& d = e.directive;
            if (d == "checkpoint" && checkpoints == 3)
                return Fail(e.line, "a level holds at most three checkpoints (its revive points)");
            bool ok = true;
            if (d == "checkpoint") ok = Checkpoint(e, checkpoints++);
            else if (d == "diamond" || d == "crown") ok = Pickup(e);
            else if (d == "jump") ok = JumpPad(e);
            else if (d == "end") ok = End(e);
            else if (d == "finish") ok = Finish(e);
            else if (d == "auto" || d == "manual") ok = AutoSwitch(e);
            else if (d == "guide") ok = Guide(e);
            else if (d == "trigger") ok = Trigger(e);
            else if (d == "prop") ok = Prop(e);
            else if (d == "lens") ok = Lens(e);
            else if (d == "decor") ok = Decor(e);
            if (!ok) return false;
        }
        return true;
    }

    bool OnStraight(const Entry& e, double margin) {
        // Keeps a volume away from corners, where the line could meet it from the side on the
        // neighbouring leg. At 10 units per second a margin of 0.4 s is 4 units.
        if (path_->FromTurn(e.time) < margin)
            return Fail(e.line, e.directive + " lies within " + Secs(margin) + " s of a turn");
        return true;
    }

    bool Checkpoint(const Entry& e, int index) {
        if (!OnStraight(e, 0.4)) return false;
        if (InAir(e.time)) return Fail(e.line, "a checkpoint cannot lie in a jump's flight");
        // The line is put back at the volume's own position, heading as the name says.
        const double yaw = path_->YawAt(e.time);
        const std::string name = yaw == 90.0 ? "Respawn1" : "Respawn0";
        const Vec3 pos = path_->At(e.time);
        Json o = Object(name, pos, {0, yaw, 0});
        AddVolume(o, pos, yaw, {1, 1, 1}, e.time, {across_, kVolumeHeight, 0.5}, name, e.line);
        // A gate over the path, seen from afar: two posts, a lintel and a band across the floor
        // that glow with the beat.
        const double span = width_ / 2 + 0.45;
        // The object stands at the line's centre, half a unit above the floor. At -0.44 the strip,
        // 0.14 thick, spans -0.51 to -0.37 and so lies on the floor with its underside just sunk
        // in.
        AddChild(o, Pieces(Shape::Cube, "Marker", {0, -0.44, 0}, {width_ + 0.6, 0.14, 0.6}, kCheckpointColour));
        AddChild(o, Pieces(Shape::Cube, "PostL", {-span, 0.6, 0}, {0.3, 2.2, 0.3}, kCheckpointColour));
        AddChild(o, Pieces(Shape::Cube, "PostR", {span, 0.6, 0}, {0.3, 2.2, 0.3}, kCheckpointColour));
        Json band = Pieces(Shape::Cube, "Band", {0, 1.8, 0}, {2 * span + 0.5, 0.3, 0.3}, kCheckpointGlow);
        AddComponent(band, Pulse(0.15, 0.6));
        AddChild(o, std::move(band));
        for (int side = -1; side <= 1; side += 2) {
            Json lamp = Pieces(Shape::Sphere, side < 0 ? "LampL" : "LampR", {side * span, 1.95, 0}, {0.5, 0.5, 0.5},
                               kCheckpointGlow);
            AddComponent(lamp, Pulse(0.3, 0.8));
            AddChild(o, std::move(lamp));
        }
        AddChild(checkpoints_, std::move(o));
        // The summary repeats the position the volume was given, so that a reader can match revive
        // points to times without searching the scene.
        Json s = Json::object();
        s["name"] = name;
        s["time"] = Round(e.time);
        s["position"] = ToJson(pos);
        s["index"] = index;
        checkpointSummary_.push_back(s);
        return true;
    }

    bool Pickup(const Entry& e) {
        if (!OnStraight(e, 0.25)) return false;
        if (InAir(e.time))
            return Fail(e.line, e.directive + " cannot lie in a jump's flight (crowns count only on the ground)");
        // Both kinds share the volume and the order of children; they differ in which object
        // carries the pose. A diamond has it directly, a crown takes it from its holder.
        const bool crown = e.directive == "crown";
        const double yaw = path_->YawAt(e.time);
        const Vec3 pos = path_->At(e.time);
        const std::string name = crown ? "Crown" : "Diamond";
        // Child 0 is what shows, child 1 holds the burst played on pick-up. A crown stands in a
        // holder: the line keeps the holder when it collects the crown.
        Json item = crown ? Object(name) : Object(name, pos, {0, yaw, 0});
        // A crown's own object has no offset, yet its world pose is the holder's, so the same pos
        // and yaw are right for the collider in both cases.
        AddVolume(item, pos, yaw, {1, 1, 1}, e.time, {across_, 1.6, 1.0}, name, e.line);
        if (crown) {
            AddChild(item, CrownVisual());
            AddChild(item, Sparkle(kCrownColour));
            Json holder = Object("CrownHolder", pos, {0, yaw, 0});
            AddChild(holder, std::move(item));
            AddChild(pickups_, std::move(holder));
        } else {
            AddChild(item, GemVisual());
            AddChild(item, Sparkle(kGemColour));
            AddChild(pickups_, std::move(item));
        }
        (crown ? crowns_ : diamonds_) += 1;
        return true;
    }

    bool JumpPad(const Entry& e) {
        // Plan() made one Jump for each jump entry and noted its chart line. A line holds one
        // directive, so the line number finds the matching one, and the search cannot come up
        // empty once Plan() has succeeded.
        const Jump* jump = nullptr;
        for (const Jump& j : jumps_)
            if (j.line == e.line) jump = &j;
        const double yaw = path_->YawAt(e.time);
        Json pad = VolumeObject("JumpPad", e.time, {across_, kVolumeHeight, 0.5}, e.line);
        AddComponent(pad,
                     EngineSupport::Game("JumpTrigger", Json{{"JumpPower", Round(jump->power)}, {"JumpRotate", yaw}}));
        // The pad is 0.1 thick and centred 0.45 below the line's centre, so it lies flat on the
        // floor, from -0.5 to -0.4.
        AddChild(pad, Pieces(Shape::Cube, "Pad", {0, -0.45, 0}, {width_, 0.1, 1.0}, "#FF7A59"));
        AddChild(props_, std::move(pad));
        jumpSummary_.push_back(Json{{"time", Round(jump->t0)}, {"landing", Round(jump->t1)}});
        return true;
    }

    bool End(const Entry& e) {
        // Entering it starts the final stretch: no input, no falling, the final heading.
        Json o = VolumeObject("Endding", e.time, {across_ + 1, kVolumeHeight, 0.5}, e.line);
        // Starts from the fields saved by Plan(). The angle is written last, so it wins over an
        // endAngle given directly in the chart and agrees with the heading the path and the finale
        // floor use.
        Json fields = endField_;
        fields["endAngle"] = endYaw_;
        AddComponent(o, EngineSupport::Game("Endding", fields));
        AddChild(finish_, std::move(o));
        return true;
    }

    bool Finish(const Entry& e) {
        // The line touches the gate (half a unit ahead of its centre) at the finish time.
        const Vec3 f = Forward(endYaw_);
        const Vec3 pos = path_->At(e.time) + f * (kLineHalf + 0.5) + Vec3{0, 1.5, 0};
        Json gate = Object("Destination", pos, {0, endYaw_, 0});
        gate["tag"] = "Destination";
        gate["static"] = true;
        AddComponent(gate, e_.Engine("BoxCollider", Json{{"size", ToJson({6, 4, 1})}}));
        AddChild(gate, Pieces(Shape::Cube, "Left", {-2.7, 0, 0}, {0.6, 4, 1}, "#FFFFFF"));
        AddChild(gate, Pieces(Shape::Cube, "Right", {2.7, 0, 0}, {0.6, 4, 1}, "#FFFFFF"));
        Json top = Pieces(Shape::Cube, "Top", {0, 2.2, 0}, {6, 0.5, 1}, kLineColour);
        AddComponent(top, Pulse(0.08, 0.5));
        AddChild(gate, std::move(top));
        // Streamers rising from both posts and the lintel for the last stretch and the arrival.
        const char* const colours[] = {"#FF7AA2", "#6FE3FF", "#FFD24A"};
        const Vec3 spouts[] = {{-2.7, 2.1, 0}, {2.7, 2.1, 0}, {0, 2.6, 0}};
        for (size_t i = 0; i < std::size(spouts); ++i) {
            Json fountain = Object("Confetti" + std::to_string(i), spouts[i]);
            AddComponent(fountain, e_.Engine("ParticleSystem", Json{{"loop", true},
                                                                    {"duration", 1.0},
                                                                    {"startLifetime", 1.4},
                                                                    {"startSpeed", 5.0},
                                                                    {"startSize", 0.3},
                                                                    {"startColor", colours[i]},
                                                                    {"playOnAwake", true},
                                                                    {"rateOverTime", 40.0},
                                                                    {"burstCount", 0}}));
            AddChild(gate, std::move(fountain));
        }
        AddChild(finish_, std::move(gate));
        AddChild(finish_, Celebration(e));
        return true;
    }

    /// A burst of particles: `count` at once, then `rate` a second for `seconds`, each flying off at
    /// `speed` and living `life` seconds.
    Json Burst(const std::string& name, const Vec3& at, const std::string& colour, int count, double speed, double size,
               double life, double rate = 0, double seconds = 0.3) {
        Json o = Object(name, at);
        AddComponent(o, e_.Engine("ParticleSystem", Json{{"loop", false},
                                                         {"duration", seconds},
                                                         {"startLifetime", life},
                                                         {"startSpeed", speed},
                                                         {"startSize", size},
                                                         {"startColor", colour},
                                                         {"playOnAwake", true},
                                                         {"rateOverTime", rate},
                                                         {"burstCount", count}}));
        return o;
    }

    /// What the arrival sets off: a volume just before the gate, met as the line touches it, whose
    /// first child shows when it fires (a "part" trigger, fired once). It holds a flash of sparks and
    /// a shower of confetti where the line arrives, confetti from the tops of the posts, and lights
    /// that come on round the gate.
    Json Celebration(const Entry& e) {
        const double lead = 0.05;
        const double t = e.time - lead;
        Json o = VolumeObject("Finale_part", t, {across_ + 3, kVolumeHeight, 0.5}, e.line);
        // In the volume's frame: the line arrives half a unit ahead, the gate stands a unit beyond.
        const double arrive = speed_ * lead;
        const Vec3 head{0, 0.2, arrive};
        const double gateZ = arrive + kLineHalf + 0.5;
        Json show = Object("Celebration");
        show["active"] = false;
        AddChild(show, Burst("Sparks", head, "#FFFFFF", 90, 10.0, 0.3, 0.9));
        const char* const colours[] = {"#FF7AA2", "#6FE3FF", "#FFD24A", "#B5F07A"};
        for (size_t i = 0; i < std::size(colours); ++i)
            AddChild(show, Burst("Confetti" + std::to_string(i), head, colours[i], 45, 8.0, 0.4, 2.2, 60, 1.2));
        for (int side = -1; side <= 1; side += 2) {
            const Vec3 top{side * 2.7, 4.0, gateZ};
            AddChild(show, Burst(side < 0 ? "ConfettiL" : "ConfettiR", top, side < 0 ? "#FFD24A" : "#FF7AA2", 40, 6.0,
                                 0.34, 2.0, 30, 0.8));
            // A lamp lit on each post, and a band of light across the floor under the gate.
            AddChild(show, Pieces(Shape::Sphere, side < 0 ? "LampL" : "LampR", {side * 2.7, 4.3, gateZ},
                                  {1.1, 1.1, 1.1}, "#FFF3C4"));
        }
        AddChild(show, Pieces(Shape::Cube, "Threshold", {0, -0.44, gateZ}, {6.0, 0.14, 1.6}, "#FFF3C4"));
        // Rays of light fanning out from behind the gate.
        Json rays = Object("Rays", {0, 1.2, gateZ + 1.6});
        for (int i = 0; i < 9; ++i) {
            const double angle = -64.0 + 16.0 * i;
            Json ray = Object("Ray" + std::to_string(i), {}, {0, 0, angle});
            AddChild(ray, Pieces(Shape::Cube, "Beam", {0, 5.5, 0}, {i % 2 ? 0.45 : 0.7, 8.0, 0.1},
                                 i % 2 ? "#FFD98A" : "#FFF3C4"));
            AddChild(rays, std::move(ray));
        }
        AddChild(show, std::move(rays));
        AddChild(o, std::move(show));
        AddComponent(o, EngineSupport::Game("TriggerScript", Json{{"isColliderDestroy", true}}));
        return o;
    }

    bool AutoSwitch(const Entry& e) {
        if (!OnStraight(e, 0.3)) return false;
        // Both directives get the same component without fields, so the object's name is all that
        // tells them apart in the scene.
        const std::string name = e.directive == "auto" ? "taper_Auto1" : "taper_Auto2";
        Json o = VolumeObject(name, e.time, {across_, kVolumeHeight, 0.5}, e.line);
        AddComponent(o, EngineSupport::Game("TriggerScript"));
        AddChild(finish_, std::move(o));
        return true;
    }

    bool Guide(const Entry& e) {
        auto place = Beside(e, e.time, 2.5);
        if (!place) return false;
        // An arrow on the ground pointing the way the next turn goes.
        const double next = NextTurnAfter(e.time);
        // The heading at the next turn's own time is already the new one. After the last turn this
        // is the end volume's time, and the arrow shows the final heading.
        const double yawAfter = path_->YawAt(next);
        Json hint = Object("Guide", place->pos, {0, yawAfter, 0});
        hint["tag"] = "Guide";
        AddChild(hint, Pieces(Shape::Cube, "Shaft", {0, 0.05, -0.3}, {0.3, 0.1, 1.2}, "#FFFFFF"));
        AddChild(hint, Pieces(Shape::Cube, "Head", {0, 0.05, 0.45}, {0.7, 0.1, 0.5}, "#FFFFFF", {0, 45, 0}));
        Footprint("guide", *place, 0.6, 0.9, e.line);
        AddChild(guides_, std::move(hint));
        return true;
    }

    // --- level triggers ---

    bool Trigger(const Entry& e) {
        // Checked first so that the last branch of the chain below can take "anim" without testing
        // for it. A new kind needs both an entry here and a branch there.
        static const std::set<std::string> kinds{
            "cubeGroup", "cubeGroup2", "flowerGroup",   "scaleGroup", "DropGroup",   "zero",
            "zero2",     "part",       "pillarTrigger", "whau",       "FloorRotate", "DropTrigger",
            "decline",   "scaleNode",  "bridge",        "hillside",   "anim"};
        if (!kinds.count(e.kind)) return Fail(e.line, "unknown trigger kind '" + e.kind + "'");
        // Two times are in play: the volume sits on the path at the entry's time, and the pieces
        // stand beside the path at "at". The default puts them 1.5 s further on, which is 15 units
        // at 10 units per second, so they move while still ahead of the line.
        auto at = TimeKey(e, "at", e.time + 1.5);
        if (!at) return false;
        if (*at < e.time) return Fail(e.line, "a trigger's pieces (at=) cannot stand before its volume");
        auto place = Beside(e, *at, 3.5);
        if (!place) return false;
        // Read for all kinds, though only those made of several pieces use it.
        auto count = Count(e, DefaultCount(e.kind), 60);
        if (!count) return false;
        const int n = *count;
        const Json fields = Fields(e);
        const double spacing = 1.3;
        // Half the length of a row, for its footprint: from the middle to the centre of the end
        // block, plus 0.6 for half a block and a little room. Six blocks give 0.5 x 1.3 x 5 + 0.6
        // = 3.85.
        const double rowHalf = 0.5 * spacing * (n - 1) + 0.6;
        const Place& p = *place;
        const std::string colour = Colour(e, e.line);
        const Vec3 one{1, 1, 1};
        const Vec3 vol{across_, kVolumeHeight, kVolumeDepth};
        // Adds the script that drives the trigger, carrying the entry's component fields. Each
        // branch calls it on the object that holds the volume.
        auto finishTrigger = [&](Json& o) { AddComponent(o, EngineSupport::Game("TriggerScript", fields)); };
        // Centres a row on the object: with six blocks they stand at -3.25, -1.95 and so on to
        // 3.25 along the path.
        auto rowZ = [&](int i) { return (i - 0.5 * (n - 1)) * spacing; };

        if (e.kind == "cubeGroup" || e.kind == "cubeGroup2" || e.kind == "DropGroup" || e.kind == "scaleGroup") {
            // A row of blocks beside the path: rising from below, sliding in from both ends,
            // dropping from above, or growing from nothing.
            const double baseY = e.kind == "DropGroup" ? -0.5 : 0.5;
            const Vec3 pos = p.pos + Vec3{0, baseY, 0};
            Json o = Object(e.kind, pos, {0, p.yaw, 0});
            AddVolume(o, pos, p.yaw, one, e.time, vol, e.kind, e.line);
            for (int i = 0; i < n; ++i) {
                Vec3 start{0, 0, rowZ(i)};
                Vec3 scale{1, 1, 1};
                if (e.kind == "cubeGroup") start.y = -3;
                // Even blocks start 8 units further ahead and odd ones 8 units further back, so
                // neighbours come in from opposite ends.
                if (e.kind == "cubeGroup2") start.z += i % 2 == 1 ? -8 : 8;
                if (e.kind == "DropGroup") start.y = 7;
                // Heights repeat as 1.0, 1.4 and 1.8, which gives the row an uneven skyline.
                if (e.kind == "scaleGroup") scale = {0.9, 1.0 + 0.4 * (i % 3), 0.9};
                AddChild(o, Pieces(Shape::Cube, "Block" + std::to_string(i), start, scale, Colour(e, i)));
            }
            finishTrigger(o);
            Footprint(e.kind, p, 0.8, rowHalf, e.line);
            AddChild(triggers_, std::move(o));
        } else if (e.kind == "flowerGroup") {
            // Each flower's animator plays the state named after the flower.
            Json o = Object("flowerGroup", p.pos, {0, p.yaw, 0});
            AddVolume(o, p.pos, p.yaw, one, e.time, vol, e.kind, e.line);
            for (int i = 0; i < n; ++i) {
                // The flowers all share one name, because that name is also the animator state to
                // play; a numbered name would no longer match the state.
                Json flower = Object("bloom", {0, 0, rowZ(i)});
                AddComponent(flower, Animator({"Idle", "bloom"}));
                AddChild(flower, Pieces(Shape::Cylinder, "Stem", {0, 0.5, 0}, {0.15, 0.5, 0.15}, "#6DBE6D"));
                AddChild(flower, Pieces(Shape::Sphere, "Head", {0, 1.1, 0}, {0.6, 0.6, 0.6}, Colour(e, i)));
                AddChild(o, std::move(flower));
            }
            finishTrigger(o);
            Footprint(e.kind, p, 0.6, rowHalf, e.line);
            AddChild(triggers_, std::move(o));
        } else if (e.kind == "zero" || e.kind == "zero2") {
            // Blocks that fly in from scattered poses and settle into a tower.
            const std::string name = (e.kind == "zero" ? "Tower_zero" : "Arch_zero2");
            Json o = Object(name, p.pos, {0, p.yaw, 0});
            AddVolume(o, p.pos, p.yaw, one, e.time, vol, name, e.line);
            // Seeding with the chart line makes two towers scatter differently while each stays
            // the same from build to build. Moving the directive to another line changes its
            // starting poses.
            Scatter scatter(static_cast<uint32_t>(e.line));
            for (int i = 0; i < n; ++i) {
                // Braces matter here: they fix the calls to run from left to right, while the
                // order of function arguments is left to the compiler and could change the
                // numbers.
                const Vec3 start{scatter.Next(-4, 4), scatter.Next(3, 8), scatter.Next(-4, 4)};
                const Vec3 spin{scatter.Next(-90, 90), scatter.Next(-180, 180), scatter.Next(-90, 90)};
                // The holder carries the scattered pose and the piece inside it carries its final
                // place as an offset. When the holder comes to zero position and rotation, the
                // piece stands where it belongs.
                Json holder = Object("Block" + std::to_string(i), start, spin);
                // A tower, or an arch along the path.
                const Vec3 final =
                    e.kind == "zero" ? Vec3{0, 0.5 + i, 0} : Vec3{0, 0.5 + (i % 2), (i - 0.5 * (n - 1)) * 1.0};
                AddChild(holder, Pieces(Shape::Cube, "Piece", final, {0.95, 0.95, 0.95}, Colour(e, i)));
                AddChild(o, std::move(holder));
            }
            finishTrigger(o);
            // The tower needs only its own block's width. The arch runs along the path, and four
            // blocks get 0.5 x 4 + 0.5 = 2.5 units to each side.
            Footprint(name, p, 0.6, e.kind == "zero" ? 0.6 : 0.5 * n + 0.5, e.line);
            AddChild(triggers_, std::move(o));
        } else if (e.kind == "part") {
            // A gate over the path that appears when the line comes near (first child toggled).
            Json o = Object("Gate_part", p.pos, {0, p.yaw, 0});
            AddVolume(o, p.pos, p.yaw, one, e.time, vol, "Gate_part", e.line);
            // The gate must stay the first child, as that is the one toggled. No footprint is
            // recorded for this kind, since a gate spanning the path would be refused for standing
            // over the floor.
            Json gate = Object("Gate");
            gate["active"] = false;
            const double span = width_ / 2 + 0.8;
            AddChild(gate, Pieces(Shape::Cube, "PostL", {-span, 1.5, 0}, {0.4, 3, 0.4}, colour));
            AddChild(gate, Pieces(Shape::Cube, "PostR", {span, 1.5, 0}, {0.4, 3, 0.4}, colour));
            AddChild(gate, Pieces(Shape::Cube, "Lintel", {0, 3.1, 0}, {2 * span + 0.4, 0.3, 0.5}, colour));
            AddChild(o, std::move(gate));
            finishTrigger(o);
            AddChild(triggers_, std::move(o));
        } else if (e.kind == "pillarTrigger" || e.kind == "whau" || e.kind == "DropTrigger" || e.kind == "hillside") {
            // The trigger itself moves: a pillar rising from the ground, a block hopping up, a
            // boulder dropping from the sky, a hill heaving up by half its height.
            Vec3 pos = p.pos;
            Vec3 scale = one;
            Json piece;
            if (e.kind == "pillarTrigger") {
                // The pillar is 4 high with its foot at the object's origin, so from 6 below the
                // ground its top is still 2 below and nothing shows before it rises.
                pos.y = ground_ - 6;
                piece = Pieces(Shape::Cube, "Pillar", {0, 2, 0}, {1, 4, 1}, colour);
            } else if (e.kind == "whau") {
                pos.y = ground_ - 2;
                piece = Pieces(Shape::Cube, "Block", {0, 0.75, 0}, {1.5, 1.5, 1.5}, colour);
            } else if (e.kind == "DropTrigger") {
                pos.y = ground_ + 12;
                piece = Pieces(Shape::Sphere, "Boulder", {0, 1, 0}, {2, 2, 2}, colour);
            } else {
                scale = {3, 4, 3};
                pos.y = ground_ - 2;  // buried: the top at ground level, half of it comes up
                piece = Pieces(Shape::Cube, "Hill", {}, one, "#B9D98C");
            }
            Json o = Object(e.kind, pos, {0, p.yaw, 0}, scale);
            // The collider takes the object's real pose and scale, so the volume still covers the
            // path. For the pillar, 6 below ground, the local centre is 7 up; for the hill, 2
            // below and scaled by 4, it is (1 + 2) / 4 = 0.75.
            AddVolume(o, pos, p.yaw, scale, e.time, vol, e.kind, e.line);
            AddChild(o, std::move(piece));
            finishTrigger(o);
            Footprint(e.kind, p, scale.x / 2 + 0.5, scale.z / 2 + 0.5, e.line);
            AddChild(triggers_, std::move(o));
        } else if (e.kind == "FloorRotate") {
            // A slab standing on its edge that flips down flat.
            Json o = Object("FloorRotate", p.pos, {0, p.yaw, 0});
            AddVolume(o, p.pos, p.yaw, one, e.time, vol, e.kind, e.line);
            Json hinge = Object("Hinge", {}, {-90, 0, 0});
            // The slab is 2 long and centred 1 from the hinge, which puts its edge on the hinge's
            // axis. It therefore swings about that edge and not about its middle.
            AddChild(hinge, Pieces(Shape::Cube, "Slab", {0, 0.1, 1.0}, {2, 0.2, 2}, colour));
            AddChild(o, std::move(hinge));
            finishTrigger(o);
            Footprint(e.kind, p, 1.2, 2.2, e.line);
            AddChild(triggers_, std::move(o));
        } else if (e.kind == "decline") {
            // A ridge beside the path that sinks away; its trigger is one of its children.
            Json ridge = Object("Ridge", p.pos, {0, p.yaw, 0});
            AddChild(ridge, Pieces(Shape::Cube, "Hill", {0, 1.5, 0}, {3, 3, 5}, "#A7C98A"));
            AddChild(ridge, Pieces(Shape::Cube, "Crest", {0, 3.3, 0}, {2, 0.6, 3}, "#8FB877"));
            // The trigger object has no offset within the ridge, so the ridge's pose is also its
            // own and can be passed on for the collider.
            Json o = Object("decline");
            AddVolume(o, p.pos, p.yaw, one, e.time, vol, e.kind, e.line);
            finishTrigger(o);
            AddChild(ridge, std::move(o));
            Footprint(e.kind, p, 2.0, 3.0, e.line);
            AddChild(triggers_, std::move(ridge));
        } else if (e.kind == "scaleNode") {
            Json o = Object("scaleNode", p.pos, {0, p.yaw, 0});
            AddVolume(o, p.pos, p.yaw, one, e.time, vol, e.kind, e.line);
            Json statue = Object("Statue", {0, 1.5, 0}, {}, {1.2, 3, 1.2});
            e_.AddVisual(statue, Shape::Capsule, colour);
            AddChild(o, std::move(statue));
            finishTrigger(o);
            Footprint(e.kind, p, 1.0, 1.0, e.line);
            AddChild(triggers_, std::move(o));
        } else if (e.kind == "bridge") {
            // Planks beside the path rising in order; every fifteenth one a second later.
            const double plank = 0.6;
            Json o = Object("bridge", p.pos + Vec3{0, -0.1, 0}, {0, p.yaw, 0});
            AddVolume(o, p.pos + Vec3{0, -0.1, 0}, p.yaw, one, e.time, vol, e.kind, e.line);
            // Planks lie 0.6 apart along the path and each starts 0.2 deeper than the one before:
            // with 20 planks, from 4.0 down to 7.8 below the bridge.
            for (int i = 0; i < n; ++i) {
                const double z = (i - 0.5 * (n - 1)) * plank;
                AddChild(o, Pieces(Shape::Cube, "Plank" + std::to_string(i), {0, -4.0 - 0.2 * i, z}, {1.6, 0.2, 0.5},
                                   i % 2 ? "#C89B6D" : "#B5865A"));
            }
            finishTrigger(o);
            Footprint(e.kind, p, 1.0, 0.5 * plank * n + 0.3, e.line);
            AddChild(triggers_, std::move(o));
        } else {  // anim: the trigger's own animator plays the state named like the trigger
            // One name serves the object, the animator state and the messages. The object and the
            // state must stay equal, or the state would no longer be the one named like the
            // trigger.
            const std::string name = e.Get("name", "Windmill");
            Json o = Object(name, p.pos, {0, p.yaw, 0});
            AddVolume(o, p.pos, p.yaw, one, e.time, vol, name, e.line);
            AddComponent(o, Animator({"Idle", name}));
            AddChild(o, Pieces(Shape::Cylinder, "Mast", {0, 2, 0}, {0.4, 2, 0.4}, "#FFFFFF"));
            AddChild(o, Pieces(Shape::Cube, "Sail", {0, 4, -0.3}, {0.4, 4, 0.1}, colour));
            AddChild(o, Pieces(Shape::Cube, "Sail2", {0, 4, -0.3}, {4, 0.4, 0.1}, colour));
            finishTrigger(o);
            Footprint(name, p, 2.2, 0.8, e.line);
            AddChild(triggers_, std::move(o));
        }
        // Noted only once the trigger is complete; the set lists each kind once in the summary.
        triggerKinds_.insert(e.kind);
        return true;
    }

    static double DefaultCount(const std::string& kind) {
        // The values go through the same check in Count() as those from the chart, so they must be
        // whole and at most 60.
        if (kind == "bridge") return 20;
        if (kind == "zero" || kind == "zero2") return 4;
        if (kind == "flowerGroup" || kind == "scaleGroup" || kind == "DropGroup") return 5;
        return 6;
    }

    /// An animator with the given states (one second each; the first is where it starts, and
    /// "Idle" is where a reset returns it). Only "Idle" loops.
    Json Animator(const std::vector<std::string>& states) {
        Json list = Json::array();
        // A state is written as its name, its length and, for those that must not loop, a 0:
        // {"Idle", "bloom"} becomes "Idle:1" and "bloom:1:0".
        for (const std::string& st : states) list.push_back(st + (st == "Idle" ? ":1" : ":1:0"));
        return e_.Engine("Animator", Json{{"states", list}});
    }

    // --- props ---

    bool Prop(const Entry& e) {
        const Json fields = Fields(e);
        const std::string colour = Colour(e, e.line);
        if (e.kind == "Bounce") {
            auto place = Beside(e, e.time, 4.0);
            if (!place) return false;
            auto count = Count(e, 8, 60);
            if (!count) return false;
            const int n = *count;
            Json o = Object("Bounce", place->pos + Vec3{0, 0.3, 0}, {0, place->yaw, 0});
            // Two staggered files 0.8 apart: odd notes stand further right, and each note is 0.9
            // along from the last. The group is raised by 0.3, the radius of a note, so that they
            // rest on the ground.
            for (int i = 0; i < n; ++i)
                AddChild(o, Pieces(Shape::Sphere, "Note" + std::to_string(i),
                                   {(i % 2) * 0.8, 0, (i - 0.5 * (n - 1)) * 0.9}, {0.6, 0.6, 0.6}, Colour(e, i)));
            AddComponent(o, EngineSupport::Game("Bounce", fields));
            Footprint("Bounce", *place, 1.2, 0.45 * n + 0.5, e.line);
            AddChild(props_, std::move(o));
        } else if (e.kind == "CloudProps") {
            auto place = Beside(e, e.time, 7.0, "left");
            if (!place) return false;
            auto height = Num(e, "height", 5.0);
            if (!height) return false;
            auto count = Count(e, 3, 20);
            if (!count) return false;
            for (int i = 0; i < *count; ++i) {
                // Clouds follow the heading at the entry's time in a straight line, 6 units apart,
                // even if the path turns meanwhile. They hang overhead, so no footprint is
                // recorded. Odd ones are a unit higher.
                const Vec3 pos = place->pos + Forward(place->yaw) * (i * 6.0) + Vec3{0, *height + (i % 2), 0};
                Json cloud = Object("Cloud" + std::to_string(i), pos);
                AddChild(cloud, Pieces(Shape::Sphere, "Puff0", {}, {2.2, 1.4, 1.6}, "#FFFFFF"));
                AddChild(cloud, Pieces(Shape::Sphere, "Puff1", {1.2, -0.2, 0.3}, {1.6, 1.1, 1.3}, "#FFFFFF"));
                AddChild(cloud, Pieces(Shape::Sphere, "Puff2", {-1.1, -0.3, -0.2}, {1.4, 1.0, 1.2}, "#FFFFFF"));
                AddComponent(cloud, EngineSupport::Game("CloudProps", fields));
                AddChild(props_, std::move(cloud));
            }
        } else if (e.kind == "FlightProps") {
            auto place = Beside(e, e.time, 5.0);
            auto height = Num(e, "height", 3.0);
            if (!place || !height) return false;
            const Vec3 pos = place->pos + Vec3{0, *height, 0};
            Json bird = Object("Bird", pos, {0, place->yaw, 0});
            AddChild(bird, Pieces(Shape::Capsule, "Body", {}, {0.4, 0.3, 0.4}, "#5A6B8C", {90, 0, 0}));
            AddChild(bird, Pieces(Shape::Cube, "Wings", {0, 0.1, 0}, {1.6, 0.05, 0.35}, "#7D8FB3"));
            AddComponent(bird, EngineSupport::Game("FlightProps", fields));
            // Without trigger=true the bird has no collider and nothing for the line to touch.
            if (e.Get("trigger") == "true") {
                // A one-shot flight set off by the line: the volume rides along with the bird.
                AddVolume(bird, pos, place->yaw, {1, 1, 1}, e.time, {across_, kVolumeHeight, kVolumeDepth},
                          "FlightProps", e.line);
            }
            AddChild(props_, std::move(bird));
        } else if (e.kind == "ChangColor") {
            auto at = TimeKey(e, "at", e.time + 1.0);
            if (!at) return false;
            auto place = Beside(e, *at, 3.5);
            if (!place) return false;
            // The block's own material fades; its volume reaches over the path.
            const Vec3 pos = place->pos + Vec3{0, 1.0, 0};
            const Vec3 scale{2, 2, 2};
            Json block = Object("ColourBlock", pos, {0, place->yaw, 0}, scale);
            // The block is scaled by 2, so its scale goes along to be divided out; a volume 3
            // across is written as 1.5. The script sits on the block itself because it is the
            // block's own material that changes.
            AddVolume(block, pos, place->yaw, scale, e.time, {across_, kVolumeHeight, kVolumeDepth}, "ChangColor",
                      e.line);
            e_.AddVisual(block, Shape::Cube, colour);
            AddComponent(block, EngineSupport::Game("ChangColor", fields));
            Footprint("ChangColor", *place, 1.2, 1.2, e.line);
            AddChild(props_, std::move(block));
        } else if (e.kind == "TailColor") {
            Json o = VolumeObject("TailColour", e.time, {across_, kVolumeHeight, kVolumeDepth}, e.line);
            // Two similar keys meet here: "color" is the component's field, passed on through
            // Fields(), while "colour" is the builder's own. The ring shows the field's colour
            // when given. Settings() checks just "colour", so the other is checked here.
            const std::string ring = e.Get("color", colour);
            if (!IsColour(ring)) return Fail(e.line, "color must be #RRGGBB, found '" + ring + "'");
            const double span = width_ / 2 + 0.6;
            AddChild(o, Pieces(Shape::Cube, "PostL", {-span, 1.0, 0}, {0.25, 2.5, 0.25}, ring));
            AddChild(o, Pieces(Shape::Cube, "PostR", {span, 1.0, 0}, {0.25, 2.5, 0.25}, ring));
            AddChild(o, Pieces(Shape::Cube, "Top", {0, 2.3, 0}, {2 * span + 0.25, 0.25, 0.25}, ring));
            AddComponent(o, EngineSupport::Game("TailColor", fields));
            AddChild(props_, std::move(o));
        } else if (e.kind == "TileCube") {
            auto place = Beside(e, e.time, 6.0);
            auto size = Num(e, "size", 5.0);
            if (!place || !size) return false;
            // The tiles are made at ground level (world height 0) beside a thin base plate.
            Json o = Object("TileCube", place->pos + Vec3{0, -0.55, 0}, {}, {*size, 0.1, *size});
            e_.AddVisual(o, Shape::Cube, "#D9CBB0");
            AddComponent(o, EngineSupport::Game("TileCube"));
            // The plate is not turned with the path, so the box is taken square to the world axes.
            // It goes into both lists: the line must not run into it, and it must not stand on the
            // floor.
            const Box area = Box::Around(place->pos, {*size + 1.0, 2.0, *size + 1.0});
            solids_.push_back({"TileCube", area, e.line});
            footprints_.push_back({"TileCube", area, e.line});
            AddChild(props_, std::move(o));
        } else if (e.kind == "LineAnimation") {
            // Kept for Line2(), which needs the turn group that does not exist yet. Here only a
            // second scripted line is refused.
            if (line2_) return Fail(e.line, "a level has one scripted line");
            line2_ = e;
        } else {
            return Fail(e.line, "unknown prop kind '" + e.kind + "'");
        }
        propKinds_.insert(e.kind);
        return true;
    }

    // --- lenses ---

    bool Lens(const Entry& e) {
        Json fields = Fields(e);
        const Vec3 vol{across_ + 2, kVolumeHeight + 2, kVolumeDepth};
        if (e.kind == "base" || e.kind == "surround") {
            // Set after the chart's own fields, so a surround lens has the flag whatever the chart
            // says. It then carries two components, the base lens and the surround one.
            if (e.kind == "surround") fields["IsSurround"] = true;
            Json o = VolumeObject(e.kind == "surround" ? "SurroundLens" : "Lens", e.time, vol, e.line);
            AddComponent(o, EngineSupport::Game("BaseLens", fields));
            if (e.kind == "surround") {
                // FieldValue() keeps unreadable numbers as text, and get<double>() below needs a
                // number. The test turns that into a message with the chart line. Without the key
                // the angle is a full circle.
                if (fields.contains("SurroundAngle") && !fields["SurroundAngle"].is_number())
                    return Fail(e.line, "SurroundAngle must be a number, found '" + e.Get("SurroundAngle") + "'");
                const double angle = fields.contains("SurroundAngle") ? fields["SurroundAngle"].get<double>() : 360.0;
                AddComponent(
                    o, EngineSupport::Game("SurroundLens", Json{{"SurroundSpeed", 1.0}, {"SurroundEndAngle", angle}}));
            }
            AddChild(lenses_, std::move(o));
        } else if (e.kind == "exposure" || e.kind == "fog" || e.kind == "shake") {
            // One string names both the object and its component, so the two cannot drift apart.
            const char* type = e.kind == "exposure" ? "ExposureLens" : e.kind == "fog" ? "FogLens" : "ShakeLens";
            Json o = VolumeObject(type, e.time, vol, e.line);
            AddComponent(o, EngineSupport::Game(type, fields));
            AddChild(lenses_, std::move(o));
        } else {
            return Fail(e.line, "unknown lens kind '" + e.kind + "'");
        }
        lensKinds_.insert(e.kind);
        return true;
    }

    // --- scenery ---

    bool Decor(const Entry& e) {
        auto place = Beside(e, e.time, 4.0);
        if (!place) return false;
        // pulse=<amount>: the piece swells with the beat by that much (and brightens with it).
        auto pulse = Num(e, "pulse", 0.0);
        if (!pulse) return false;
        if (*pulse < 0 || *pulse > 1) return Fail(e.line, "pulse must lie between 0 and 1");
        auto pulsing = [&](Json piece, double brighten) {
            if (*pulse > 0) AddComponent(piece, Pulse(*pulse, brighten));
            return piece;
        };
        if (e.kind == "tree") {
            Json tree = Object("Tree", place->pos, {0, place->yaw, 0});
            AddChild(tree, Pieces(Shape::Cylinder, "Trunk", {0, 0.8, 0}, {0.35, 0.8, 0.35}, "#8A5A36"));
            AddChild(tree,
                     pulsing(Pieces(Shape::Sphere, "Leaves", {0, 2.2, 0}, {1.8, 1.8, 1.8}, e.Get("colour", "#5FB35F")),
                             0.25));
            AddChild(tree, pulsing(Pieces(Shape::Sphere, "Top", {0.3, 3.1, -0.2}, {1.1, 1.1, 1.1},
                                          e.Get("colour", "#5FB35F")),
                                   0.25));
            Footprint("tree", *place, 1.0, 1.0, e.line);
            AddChild(scenery_, std::move(tree));
        } else if (e.kind == "rock") {
            Json rock = Object("Rock", place->pos + Vec3{0, 0.4, 0}, {10, place->yaw + 30, 5}, {1.4, 0.8, 1.1});
            e_.AddVisual(rock, Shape::Cube, e.Get("colour", "#A39C90"));
            if (*pulse > 0) AddComponent(rock, Pulse(*pulse, 0.2));
            Footprint("rock", *place, 1.0, 1.0, e.line);
            AddChild(scenery_, std::move(rock));
        } else if (e.kind == "lantern") {
            // A post with a light on top that flares on every beat (once a bar on the stronger one).
            Json lantern = Object("Lantern", place->pos, {0, place->yaw, 0});
            AddChild(lantern, Pieces(Shape::Cylinder, "Post", {0, 1.0, 0}, {0.2, 1.0, 0.2}, "#5A4A6A"));
            Json light = Pieces(Shape::Sphere, "Light", {0, 2.3, 0}, {0.7, 0.7, 0.7}, e.Get("colour", "#FFC95E"));
            AddComponent(light, Pulse(*pulse > 0 ? *pulse : 0.35, 0.7));
            AddChild(lantern, std::move(light));
            Footprint("lantern", *place, 0.5, 0.5, e.line);
            AddChild(scenery_, std::move(lantern));
        } else if (e.kind == "column") {
            // A column rising out of the water below to the ground's height: depth under the path.
            const double drop = kWallDepth - 0.6;
            Json column =
                Object("Column", place->pos + Vec3{0, -0.6 - drop / 2, 0}, {0, place->yaw, 0}, {1.6, drop, 1.6});
            e_.AddVisual(column, Shape::Cube, e.Get("colour", "#D8C7A6"));
            if (*pulse > 0) AddComponent(column, Pulse(*pulse, 0.2));
            Footprint("column", *place, 1.0, 1.0, e.line);
            AddChild(scenery_, std::move(column));
        } else if (e.kind == "cloud") {
            // A bank of cloud: flattened puffs 4 to 8 units below the path, so that the course runs
            // above the clouds; each bank its own size (the same in every build).
            Scatter shape(static_cast<uint32_t>(e.line) * 13u + 5u);
            const double s = shape.Next(0.9, 1.6);
            const double below = shape.Next(4.0, 8.0);
            Json bank = Object("CloudBank", place->pos + Vec3{0, -below, 0}, {0, place->yaw + shape.Next(-30, 30), 0},
                               {s, s, s});
            const std::string white = e.Get("colour", "#FFFFFF");
            AddChild(bank, Pieces(Shape::Sphere, "Puff0", {0, 0, 0}, {4.2, 1.3, 3.0}, white));
            AddChild(bank, Pieces(Shape::Sphere, "Puff1", {1.9, 0.35, 0.7}, {3.0, 1.4, 2.4}, white));
            AddChild(bank, Pieces(Shape::Sphere, "Puff2", {-2.0, 0.15, -0.5}, {2.8, 1.1, 2.2}, white));
            AddChild(bank, Pieces(Shape::Sphere, "Puff3", {0.4, 0.75, -1.0}, {2.4, 1.5, 2.0}, white));
            AddChild(bank, Pieces(Shape::Sphere, "Shade", {0, -0.35, 0.2}, {4.6, 0.8, 3.2}, "#DCE8F5"));
            if (*pulse > 0) AddComponent(bank, Pulse(*pulse, 0.2));
            AddChild(scenery_, std::move(bank));
        } else if (e.kind == "building") {
            // A tower rising from the streets far below beside the path: a dark block 2.6 to 4.2
            // wide with rows of windows on the two faces the camera sees and a neon band round its
            // top that flares with the beat. The further off= from the path, the taller: those
            // beside it keep their roofs about the path's height and hide none of it.
            auto off = Num(e, "off", 4.0);
            if (!off) return false;
            Scatter shape(static_cast<uint32_t>(e.line) * 11u + 1u);
            const double top = std::max(-1.0, 0.8 * *off - 2.5 + shape.Next(-1.5, 1.5));
            const double w = shape.Next(2.6, 4.2), bottom = -kWallDepth;
            const double tall = top - bottom;
            Json tower = Object("Building", place->pos);
            AddChild(tower, Pieces(Shape::Cube, "Block", {0, bottom + tall / 2, 0}, {w, tall, w}, "#2B3140"));
            const std::string neon = e.Get("colour", "#FF4C4E");
            Json band = Pieces(Shape::Cube, "Neon", {0, top - 0.25, 0}, {w + 0.12, 0.3, w + 0.12}, neon);
            AddComponent(band, Pulse(*pulse > 0 ? *pulse : 0.04, 0.6));
            AddChild(tower, std::move(band));
            Scatter& lit = shape;
            const char* const windows[] = {"#FFD27A", "#FFE9B0", "#3A4152", "#FFD27A", "#7FE9F2", "#3A4152"};
            // Windows on the upper floors only: the lower ones are lost in the fog below.
            const int columns = w > 3.3 ? 2 : 1;
            for (double y = top - 1.2; y > std::max(bottom + 4, top - 10); y -= 1.6) {
                for (int c = 0; c < columns; ++c) {
                    const double along = (c - 0.5 * (columns - 1)) * (w / columns);
                    const char* colour = windows[static_cast<int>(lit.Next(0, 5.999))];
                    AddChild(tower,
                             Pieces(Shape::Cube, "WindowX", {-w / 2 - 0.03, y, along}, {0.06, 0.7, 0.5}, colour));
                    colour = windows[static_cast<int>(lit.Next(0, 5.999))];
                    AddChild(tower,
                             Pieces(Shape::Cube, "WindowZ", {along, y, -w / 2 - 0.03}, {0.5, 0.7, 0.06}, colour));
                }
            }
            Footprint("building", *place, w / 2 + 0.2, w / 2 + 0.2, e.line);
            AddChild(scenery_, std::move(tower));
        } else if (e.kind == "peak") {
            // A snowy mountain rising from the valley below: a great block stood on its corner with a
            // snow cap on its point, the taller the further it stands from the path (its point
            // rises 0.3 x off= above the path, so its flanks stay clear of the floor).
            auto off = Num(e, "off", 4.0);
            if (!off) return false;
            const double tip = std::max(2.0, 0.3 * *off), edge = 2.2 * tip;
            const double halfDiagonal = edge * 0.866;
            Json peak = Object("Peak", place->pos + Vec3{0, tip - halfDiagonal, 0}, {0, place->yaw + 15, 0});
            AddChild(peak, Pieces(Shape::Cube, "Rock", {}, {edge, edge, edge}, e.Get("colour", "#8C96A4"), kCornerUp));
            const double cap = edge * 0.36;
            AddChild(peak, Pieces(Shape::Cube, "Snow", {0, halfDiagonal - cap * 0.866 + 0.05, 0}, {cap, cap, cap},
                                  "#F4F8FB", kCornerUp));
            if (*pulse > 0) AddComponent(peak, Pulse(*pulse, 0.15));
            // At the path's height the block spreads about 1.4 times its depth below the point.
            const double reach = std::max(1.0, std::min(halfDiagonal, tip * 1.42)) + 0.3;
            Footprint("peak", *place, reach, reach, e.line);
            AddChild(scenery_, std::move(peak));
        } else if (e.kind == "pine") {
            // A pine: a trunk and three tiers of dark needles, each a block stood on its corner and
            // drawn out upright, with snow on the tip; each a little taller or shorter.
            Scatter shape(static_cast<uint32_t>(e.line) * 17u + 9u);
            const double s = shape.Next(0.8, 1.3);
            Json pine = Object("Pine", place->pos, {0, place->yaw + 20, 0}, {s, s, s});
            AddChild(pine, Pieces(Shape::Cylinder, "Trunk", {0, 0.4, 0}, {0.3, 0.4, 0.3}, "#6B4A33"));
            const std::string needles = e.Get("colour", "#2F5D50");
            const double tiers[][2] = {{1.7, 1.5}, {1.3, 2.4}, {0.9, 3.2}};
            for (int i = 0; i < 3; ++i) {
                Json tier =
                    Object("Tier" + std::to_string(i), {0, tiers[i][1], 0}, {}, {tiers[i][0], 1.25, tiers[i][0]});
                AddChild(tier, Pieces(Shape::Cube, "Needles", {}, {0.8, 0.8, 0.8}, needles, kCornerUp));
                AddChild(pine, pulsing(std::move(tier), 0.2));
            }
            AddChild(pine, Pieces(Shape::Cube, "Snow", {0, 3.95, 0}, {0.3, 0.3, 0.3}, "#F4F8FB", kCornerUp));
            Footprint("pine", *place, 1.0 * s, 1.0 * s, e.line);
            AddChild(scenery_, std::move(pine));
        } else if (e.kind == "bentTree") {
            // A tree bowed by the wind that blows against the line: the trunk leans back along the
            // path in two pieces and the crown streams out behind it, thinning into tufts.
            Json tree = Object("BentTree", place->pos, {0, place->yaw, 0}, {1.6, 1.6, 1.6});
            const std::string leaves = e.Get("colour", "#5E7F5A");
            AddChild(tree, Pieces(Shape::Cylinder, "Trunk", {0, 0.7, -0.15}, {0.3, 0.75, 0.3}, "#5B4636", {-12, 0, 0}));
            AddChild(tree,
                     Pieces(Shape::Cylinder, "Bough", {0, 1.9, -0.55}, {0.22, 0.65, 0.22}, "#5B4636", {-38, 0, 0}));
            AddChild(tree, pulsing(Pieces(Shape::Sphere, "Crown", {0, 2.5, -1.1}, {1.4, 1.1, 1.9}, leaves), 0.2));
            AddChild(tree, pulsing(Pieces(Shape::Sphere, "Tuft", {0.2, 2.35, -2.1}, {0.8, 0.6, 1.1}, leaves), 0.2));
            AddChild(tree, pulsing(Pieces(Shape::Sphere, "Wisp", {-0.1, 2.2, -2.8}, {0.5, 0.35, 0.6}, leaves), 0.2));
            Footprint("bent tree", *place, 1.6, 5.2, e.line);
            AddChild(scenery_, std::move(tree));
        } else if (e.kind == "palm") {
            // A palm: a curved trunk of rings leaning out, a fan of fronds drooping from the top and
            // coconuts under them.
            Json palm = Object("Palm", place->pos, {0, place->yaw, 0});
            const std::string fronds = e.Get("colour", "#3FA45B");
            for (int i = 0; i < 6; ++i) {
                const double k = i / 5.0;
                AddChild(palm, Pieces(Shape::Cylinder, "Ring" + std::to_string(i), {0.9 * k * k, 0.35 + 0.75 * i, 0},
                                      {0.42 - 0.04 * i, 0.4, 0.42 - 0.04 * i}, i % 2 ? "#B08457" : "#9A7048",
                                      {0, 0, -14 * k}));
            }
            const Vec3 top{0.95, 4.3, 0};
            for (int i = 0; i < 6; ++i) {
                Json frond = Object("Frond" + std::to_string(i), top, {0, i * 60.0, 0});
                AddChild(frond, Pieces(Shape::Cube, "Leaf", {0, -0.25, 1.1}, {0.55, 0.08, 2.2}, fronds, {22, 0, 0}));
                AddChild(palm, std::move(frond));
            }
            for (int i = 0; i < 3; ++i)
                AddChild(palm, Pieces(Shape::Sphere, "Coconut" + std::to_string(i),
                                      {top.x + 0.25 * std::cos(i * 2.1), top.y - 0.3, 0.25 * std::sin(i * 2.1)},
                                      {0.3, 0.3, 0.3}, "#6B4A2B"));
            if (*pulse > 0) AddComponent(palm, Pulse(*pulse, 0.15));
            Footprint("palm", *place, 2.4, 2.4, e.line);
            AddChild(scenery_, std::move(palm));
        } else if (e.kind == "crag") {
            // A volcanic crag: stacked dark blocks tapering to a glowing vent, with embers flying up.
            Json crag = Object("Crag", place->pos, {0, place->yaw + 20, 0}, {1.2, 1.2, 1.2});
            const std::string glow = e.Get("colour", "#FF6A1A");
            AddChild(crag, Pieces(Shape::Cube, "Base", {0, 0.6, 0}, {2.4, 1.4, 2.2}, "#3A2626", {0, 0, 4}));
            AddChild(crag, Pieces(Shape::Cube, "Middle", {0.1, 1.8, -0.1}, {1.7, 1.2, 1.6}, "#4A2E2A", {0, 25, -5}));
            AddChild(crag, Pieces(Shape::Cube, "Peak", {0.15, 2.8, 0}, {1.0, 1.0, 1.0}, "#5A3430", {0, 50, 6}));
            AddChild(crag,
                     Pieces(Shape::Cube, "Seam", {0.02, 1.2, 0.0}, {2.45, 0.12, 0.4}, glow, {0, 0, 4}));  // a lava seam
            Json vent = Pieces(Shape::Sphere, "Vent", {0.15, 3.35, 0}, {0.7, 0.35, 0.7}, glow);
            AddComponent(vent, Pulse(*pulse > 0 ? *pulse : 0.25, 0.6));
            AddChild(crag, std::move(vent));
            Json embers = Object("Embers", {0.15, 3.5, 0});
            AddComponent(embers, e_.Engine("ParticleSystem", Json{{"loop", true},
                                                                  {"duration", 1.0},
                                                                  {"startLifetime", 1.2},
                                                                  {"startSpeed", 2.5},
                                                                  {"startSize", 0.18},
                                                                  {"startColor", glow},
                                                                  {"playOnAwake", true},
                                                                  {"rateOverTime", 10.0},
                                                                  {"burstCount", 0}}));
            AddChild(crag, std::move(embers));
            Footprint("crag", *place, 2.0, 2.0, e.line);
            AddChild(scenery_, std::move(crag));
        } else if (e.kind == "blossom") {
            // A tree in flower: a slender trunk forking under a crown of pink clusters, with a few
            // petals fallen round its foot.
            const std::string bloom = e.Get("colour", "#F9B8CF");
            Json tree = Object("Blossom", place->pos, {0, place->yaw, 0});
            AddChild(tree, Pieces(Shape::Cylinder, "Trunk", {0, 0.9, 0}, {0.3, 0.9, 0.3}, "#7A4E3A"));
            AddChild(tree, Pieces(Shape::Cylinder, "Fork", {0.35, 2.0, 0}, {0.18, 0.5, 0.18}, "#7A4E3A", {0, 0, -30}));
            const Vec3 clusters[] = {{0, 2.6, 0}, {0.9, 2.3, 0.3}, {-0.8, 2.2, -0.2}, {0.2, 3.2, -0.4}};
            const double sizes[] = {1.7, 1.2, 1.1, 1.0};
            for (size_t i = 0; i < std::size(clusters); ++i)
                AddChild(tree, pulsing(Pieces(Shape::Sphere, "Bloom" + std::to_string(i), clusters[i],
                                              {sizes[i], sizes[i] * 0.85, sizes[i]}, i % 2 ? "#FFD6E4" : bloom),
                                       0.3));
            const Vec3 petals[] = {{0.9, 0.03, 0.6}, {-0.7, 0.03, 0.9}, {0.4, 0.03, -0.9}};
            for (size_t i = 0; i < std::size(petals); ++i)
                AddChild(tree, Pieces(Shape::Cylinder, "Petal" + std::to_string(i), petals[i], {0.35, 0.02, 0.35},
                                      "#FFD6E4"));
            Footprint("blossom", *place, 1.3, 1.3, e.line);
            AddChild(scenery_, std::move(tree));
        } else if (e.kind == "heart") {
            // A heart on a slender post, turned to face the camera's usual diagonal: two lobes and a
            // point (a cube on its corner), beating with the music.
            const std::string colour = e.Get("colour", "#F2728C");
            Json post = Object("HeartPost", place->pos);
            AddChild(post, Pieces(Shape::Cylinder, "Post", {0, 0.8, 0}, {0.12, 0.8, 0.12}, "#E8D8DC"));
            Json heart = Object("Heart", {0, 2.3, 0}, {0, 45, 0});
            AddComponent(heart, Pulse(*pulse > 0 ? *pulse : 0.12, 0.35, 0, 1, 0.3));
            AddChild(heart, Pieces(Shape::Sphere, "LobeL", {-0.34, 0.22, 0}, {0.78, 0.78, 0.5}, colour));
            AddChild(heart, Pieces(Shape::Sphere, "LobeR", {0.34, 0.22, 0}, {0.78, 0.78, 0.5}, colour));
            AddChild(heart, Pieces(Shape::Cube, "Point", {0, -0.12, 0}, {0.8, 0.8, 0.42}, colour, {0, 0, 45}));
            AddChild(post, std::move(heart));
            Footprint("heart", *place, 0.7, 0.7, e.line);
            AddChild(scenery_, std::move(post));
        } else if (e.kind == "train") {
            // A little train on its rails beside the path, lengthwise along it: the locomotive
            // ahead of two carriages, its smoke puffing with the beat. The first one is "train1",
            // the object a revive sets to its animation state of the same name.
            const std::string colour = e.Get("colour", "#3F5A8C");
            const bool first = !hasTrain_;
            hasTrain_ = true;
            Json train = Object(first ? "train1" : "Train", place->pos, {0, place->yaw, 0});
            AddComponent(train, Animator({"Idle", "train1"}));
            for (int side = -1; side <= 1; side += 2)
                AddChild(train, Pieces(Shape::Cube, side < 0 ? "RailL" : "RailR", {side * 0.45, 0.05, 0},
                                       {0.08, 0.1, 12.0}, "#8A8A96"));
            for (int i = 0; i < 9; ++i)
                AddChild(train, Pieces(Shape::Cube, "Sleeper" + std::to_string(i), {0, 0.02, -5.6 + 1.4 * i},
                                       {1.3, 0.05, 0.3}, "#6B5148"));
            // Locomotive at the front (local +Z), carriages behind.
            AddChild(train, Pieces(Shape::Cube, "Cab", {0, 0.85, 2.2}, {1.1, 1.3, 1.2}, colour));
            AddChild(train, Pieces(Shape::Cylinder, "Boiler", {0, 0.7, 3.6}, {0.9, 0.8, 0.9}, colour, {90, 0, 0}));
            AddChild(train, Pieces(Shape::Cylinder, "Chimney", {0, 1.45, 4.2}, {0.3, 0.3, 0.3}, "#2B2B36"));
            Json smoke = Pieces(Shape::Sphere, "Smoke", {0, 2.1, 4.2}, {0.6, 0.5, 0.6}, "#F3EEF2");
            AddComponent(smoke, Pulse(0.35, 0.2, 0, 1, 0.35));
            AddChild(train, std::move(smoke));
            for (int c = 0; c < 2; ++c) {
                const double z = 0.2 - 2.2 * c;
                AddChild(train, Pieces(Shape::Cube, "Carriage" + std::to_string(c), {0, 0.8, z - 0.9}, {1.0, 1.1, 1.9},
                                       c ? "#F4B6C2" : "#E98FA6"));
                AddChild(train, Pieces(Shape::Cube, "Windows" + std::to_string(c), {0, 0.95, z - 0.9}, {1.04, 0.3, 1.5},
                                       "#FFE8A8"));
            }
            Footprint("train", *place, 0.8, 6.2, e.line);
            AddChild(scenery_, std::move(train));
        } else if (e.kind == "firTree") {
            // A fir in the snow: tiers narrowing upwards, snow on each, a star on top that swells
            // with the beat.
            const std::string green = e.Get("colour", "#2F7D4F");
            Json pine = Object("Pine", place->pos, {0, place->yaw + 45, 0});
            AddChild(pine, Pieces(Shape::Cylinder, "Trunk", {0, 0.4, 0}, {0.35, 0.4, 0.35}, "#6B4A36"));
            for (int i = 0; i < 4; ++i) {
                const double w = 2.2 - 0.5 * i;
                AddChild(pine, Pieces(Shape::Cube, "Tier" + std::to_string(i), {0, 1.0 + 0.75 * i, 0}, {w, 0.7, w},
                                      green, {0, 22.5 * i, 0}));
                AddChild(pine, Pieces(Shape::Cube, "Snow" + std::to_string(i), {0, 1.37 + 0.75 * i, 0},
                                      {w * 0.8, 0.08, w * 0.8}, "#F4F8FC", {0, 22.5 * i, 0}));
            }
            Json star = Pieces(Shape::Sphere, "Star", {0, 4.1, 0}, {0.45, 0.45, 0.45}, "#FFD24A");
            AddComponent(star, Pulse(*pulse > 0 ? *pulse : 0.25, 0.6));
            AddChild(pine, std::move(star));
            Footprint("firTree", *place, 1.3, 1.3, e.line);
            AddChild(scenery_, std::move(pine));
        } else if (e.kind == "snowman") {
            // Three snowballs, coal eyes and buttons, a carrot nose, a red scarf and a black hat,
            // facing the camera's usual diagonal.
            Json man = Object("Snowman", place->pos, {0, 225, 0});
            AddChild(man, Pieces(Shape::Sphere, "Base", {0, 0.7, 0}, {1.5, 1.4, 1.5}, "#F7FAFD"));
            AddChild(man, Pieces(Shape::Sphere, "Body", {0, 1.75, 0}, {1.1, 1.05, 1.1}, "#F7FAFD"));
            AddChild(man, Pieces(Shape::Sphere, "Head", {0, 2.6, 0}, {0.78, 0.78, 0.78}, "#F7FAFD"));
            AddChild(man, Pieces(Shape::Cylinder, "Scarf", {0, 2.2, 0}, {0.8, 0.08, 0.8}, e.Get("colour", "#D6303A")));
            for (int side = -1; side <= 1; side += 2)
                AddChild(man, Pieces(Shape::Sphere, side < 0 ? "EyeL" : "EyeR", {side * 0.15, 2.7, 0.34},
                                     {0.09, 0.09, 0.09}, "#222228"));
            for (int i = 0; i < 2; ++i)
                AddChild(man, Pieces(Shape::Sphere, "Button" + std::to_string(i), {0, 1.6 + 0.3 * i, 0.53},
                                     {0.1, 0.1, 0.1}, "#222228"));
            AddChild(man, Pieces(Shape::Cylinder, "Nose", {0, 2.58, 0.48}, {0.08, 0.18, 0.08}, "#F08A24", {90, 0, 0}));
            AddChild(man, Pieces(Shape::Cylinder, "Brim", {0, 2.95, 0}, {0.75, 0.04, 0.75}, "#222228"));
            AddChild(man, Pieces(Shape::Cylinder, "Hat", {0, 3.2, 0}, {0.5, 0.25, 0.5}, "#222228"));
            Footprint("snowman", *place, 1.0, 1.0, e.line);
            AddChild(scenery_, std::move(man));
        } else if (e.kind == "gift") {
            // A wrapped present: a box with a ribbon each way and a bow on top.
            const std::string paper = e.Get("colour", "#D6303A");
            const std::string ribbon = paper == "#FFD24A" ? "#D6303A" : "#FFD24A";
            Json gift = Object("Gift", place->pos + Vec3{0, 0.5, 0}, {0, place->yaw + 20, 0});
            AddChild(gift, Pieces(Shape::Cube, "Box", {}, {1.1, 1.0, 1.1}, paper));
            AddChild(gift, Pieces(Shape::Cube, "RibbonX", {}, {1.14, 1.04, 0.2}, ribbon));
            AddChild(gift, Pieces(Shape::Cube, "RibbonZ", {}, {0.2, 1.04, 1.14}, ribbon));
            Json bow = Pieces(Shape::Sphere, "Bow", {0, 0.6, 0}, {0.4, 0.25, 0.4}, ribbon);
            if (*pulse > 0) AddComponent(bow, Pulse(*pulse, 0.3));
            AddChild(gift, std::move(bow));
            Footprint("gift", *place, 0.8, 0.8, e.line);
            AddChild(scenery_, std::move(gift));
        } else {
            return Fail(e.line, "unknown decor kind '" + e.kind + "'");
        }
        return true;
    }

    // --- turns: the volumes that steer in auto-play ---

    bool Turns() {
        turnGroup_ = Object("Turns");
        // Makes one volume per turn, numbered from taper1, and the summary entry that goes with
        // it. The summary gives the corner on the course and not the volume's centre.
        for (size_t k = 0; k < c_.turns.size(); ++k) {
            const double t = c_.turns[k];
            if (InAir(t)) return Fail(c_.turnLines[k], "a turn cannot come during a jump");
            AddChild(turnGroup_, TaperVolume("taper" + std::to_string(k + 1), t, {}, c_.turnLines[k], true, false));
            Json s = Json::object();
            s["time"] = Round(t);
            s["position"] = ToJson(path_->At(t));
            turnSummary_.push_back(s);
        }
        return true;
    }

    /// A turn volume ending just before the corner at `t` on the course shifted by `shift`.
    Json TaperVolume(const std::string& name, double t, const Vec3& shift, int line, bool forLine, bool forLine2) {
        // The volume faces the heading the line arrives with, since it is met before the turn
        // happens.
        const double yawIn = VolumeYaw(t);
        const Vec3 f = Forward(yawIn);
        // Where the near face must lie, measured from the corner, so that the line's front touches
        // it kTaperLead before the turn. At 10 units per second this is -0.75 + 0.5 = -0.25, a
        // quarter unit before the corner; at 5 it is 0.125 beyond it. AddVolume() would centre the
        // volume on the corner instead.
        const double nearFace = -(kTaperLead * speed_) + kLineHalf;
        const Vec3 centre = path_->At(t) + shift + f * (nearFace + kTaperDepth / 2) + Vec3{0, 0.5, 0};
        const Box world = Box::Turned(centre, {across_, kVolumeHeight, kTaperDepth}, yawIn);
        const Vec3 pos{centre.x, centre.y - 0.5, centre.z};
        Json o = Object(name, pos, {0, yawIn, 0});
        AddCollider(o, pos, yawIn, {1, 1, 1}, world, true);
        AddComponent(o, EngineSupport::Game("TriggerScript"));
        Volume v;
        v.what = name;
        v.box = world;
        v.forLine = forLine;
        v.forLine2 = forLine2;
        v.line = line;
        // The touch falls at this time by the choice of the near face above, whatever the speed.
        if (forLine) v.expect = t - kTaperLead;
        volumes_.push_back(v);
        return o;
    }

    // --- the scripted line ---

    bool Line2() {
        if (!line2_) return true;
        const Entry& e = *line2_;
        // Without until= the scripted line runs for 8 s. It must stop by the finish, because the
        // course is planned only up to there.
        auto until = TimeKey(e, "until", e.time + 8.0);
        auto off = Num(e, "off", 4.0);
        if (!until || !off) return false;
        if (*until <= e.time + 1.0) return Fail(e.line, "the scripted line must run for more than a second");
        if (*until > finishTime_)
            return Fail(e.line, "the scripted line must stop by the finish (" + Secs(finishTime_) + " s)");
        line2Start_ = e.time;
        line2Stop_ = *until;
        // To the right of heading +Z is +X, and to the right of +X is -Z. Shifting by off in both
        // therefore keeps the line that far to the side on either heading: off=4 on the right
        // gives (4, 0, -4), on the left (-4, 0, 4).
        const double sign = e.Get("side", "right") == "left" ? -1.0 : 1.0;
        // A constant offset keeps the course parallel to the line's (beside both headings).
        line2Shift_ = Vec3{*off * sign, 0, -*off * sign};
        const double yaw0 = path_->YawAt(e.time);
        const Vec3 startPos = path_->At(e.time) + line2Shift_;

        Json go = VolumeObject("Line2Go", e.time, {across_, kVolumeHeight, 0.5}, e.line);
        AddComponent(go, EngineSupport::Game("LineAnimationTrigger", Json{{"LineAnimation", Json{{"ref", "Line2"}}},
                                                                          {"LineDir", ToJson({0, yaw0, 0})}}));
        AddChild(props_, std::move(go));

        // The go volume lies on the player's course and is entered by the player's line. This one
        // lies on the shifted course and is meant for the scripted line alone, so Check() refuses
        // a level where the player comes near it.
        Json stop = VolumeObject("Line2Stop", *until, {across_, kVolumeHeight, 0.5}, e.line, false, true, line2Shift_);
        AddComponent(stop, EngineSupport::Game("LineAnimationTrigger",
                                               Json{{"LineAnimation", Json{{"ref", "Line2"}}}, {"HideLine", true}}));
        AddChild(props_, std::move(stop));

        int k = 0;
        for (double t : c_.turns) {
            // Only turns during its own run matter. Those within 0.1 s of its start or stop are
            // left out, as their volumes would fall on top of where it begins or ends.
            if (t <= e.time + 0.1 || t >= *until - 0.1) continue;
            AddChild(turnGroup_, TaperVolume("taper_L2_" + std::to_string(++k), t, line2Shift_, e.line, false, true));
        }

        // These stand at the top level of the scene, because the fields below refer to them by
        // their plain names.
        Json start = Object("Line2Start", startPos);
        line2Roots_.push_back(std::move(start));
        line2Roots_.push_back(Object("rootTail2"));
        Json line2 = Object("Line2", startPos, {0, yaw0, 0});
        AddComponent(line2, e_.Engine("BoxCollider"));
        AddComponent(line2, e_.Engine("Rigidbody", Json{{"isKinematic", true}, {"useGravity", false}}));
        e_.AddVisual(line2, Shape::Cube, e.Get("colour", "#7FC8F8"));
        Json fields = Fields(e);
        // The references are set after the chart's fields, so a key of the same name in the chart
        // cannot break the link to the tail, its parent or the start point.
        fields["Tail"] = Json{{"template", TemplatePaths::kLine2Tail}};
        fields["LineTails"] = Json{{"ref", "rootTail2"}};
        fields["LineReviePoint"] = Json{{"ref", "Line2Start"}};
        AddComponent(line2, EngineSupport::Game("LineAnimation", fields));
        line2Roots_.push_back(std::move(line2));
        return true;
    }

    // --- checks of the placements against the courses ---

    /// Sample times of a course from `t0` to `t1`.
    template <class F> void Sweep(double t0, double t1, F&& f) const {
        // At 10 units per second a step is 0.05 units, far less than the half-unit depth of the
        // thinnest volume, so none is stepped over. The last sample can fall short of t1 by up to
        // one step.
        for (double t = t0; t <= t1; t += 0.005) f(t);
    }

    bool Check() {
        const Box startBox = Box::Around(c_.start, {1, 1, 1});
        for (const Volume& v : volumes_)
            if (v.box.Overlaps(startBox))
                return Fail(v.line, v.what + " overlaps the line where it stands before the run");

        // The line: each volume meant for it entered first at its planned time; nothing else touched.
        std::vector<double> firstTouch(volumes_.size(), -1);
        // The sweep cannot be left from inside the function it calls. This flag makes the
        // remaining samples return at once, which also keeps the first message.
        bool bad = false;
        Sweep(0, finishTime_, [&](double t) {
            if (bad) return;
            const Vec3 p = path_->At(t);
            const Box line = Box::Around(p, {1, 1, 1});
            // Two boxes for two questions: the bare cube tells when the line really enters its own
            // volumes, and the grown one demands some room around things it must miss.
            const Box clear = line.Grown(kClearance);
            for (size_t i = 0; i < volumes_.size(); ++i) {
                const Volume& v = volumes_[i];
                // Only the first contact is kept, as that is the one compared with the plan
                // afterwards.
                if (v.forLine && firstTouch[i] < 0 && v.box.Overlaps(line)) firstTouch[i] = t;
                if (!v.forLine && v.box.Overlaps(clear)) {
                    bad = true;
                    Fail(v.line, "the line's course passes through " + v.what + " (at " + Secs(t) + " s)");
                    return;
                }
            }
            for (const Area& a : solids_) {
                if (a.box.Overlaps(clear)) {
                    bad = true;
                    Fail(a.line, a.what + " stands in the line's way (at " + Secs(t) + " s)");
                    return;
                }
            }
        });
        if (bad) return false;
        for (size_t i = 0; i < volumes_.size(); ++i) {
            const Volume& v = volumes_[i];
            if (!v.forLine) continue;
            if (firstTouch[i] < 0) return Fail(v.line, v.what + " is not on the line's course");
            // A volume planned for 9.90 s but touched at 9.60 s is refused: the line brushed it
            // from another leg. Volumes without a planned time skip the comparison, since NaN
            // marks them.
            if (!std::isnan(v.expect) && std::fabs(firstTouch[i] - v.expect) > kEntryTolerance)
                return Fail(v.line, "the line reaches " + v.what + " at " + Secs(firstTouch[i]) + " s instead of " +
                                        Secs(v.expect) + " s (too close to a turn: it is met from the other leg)");
        }

        // The scripted line: only its own volumes, and never near the player's line.
        if (line2_) {
            // The line's course near the scripted line's run, sampled once.
            std::vector<Vec3> course;
            // Sampled from a second before to a second after its run, so that the two lines also
            // keep apart from where the player has just been or is about to go. A step of 0.05 s
            // is half a unit at 10 units per second.
            for (double u = line2Start_ - 1; u <= line2Stop_ + 1; u += 0.05) course.push_back(path_->At(u));
            Sweep(line2Start_, line2Stop_, [&](double t) {
                if (bad) return;
                const Vec3 q = path_->At(t) + line2Shift_;
                const Box box = Box::Around(q, {1, 1, 1}).Grown(kClearance);
                for (const Volume& v : volumes_) {
                    // Volumes of the player's line count as obstacles here, so the scripted line
                    // cannot set them off in passing.
                    if (!v.forLine2 && v.box.Overlaps(box)) {
                        bad = true;
                        Fail(line2_->line,
                             "the scripted line's course passes through " + v.what + " (at " + Secs(t) + " s)");
                        return;
                    }
                }
                for (const Vec3& p : course) {
                    // Compares the two horizontal distances separately, so the forbidden zone is a
                    // square reaching 2 units each way around the scripted line, at whatever
                    // moment the player passes there.
                    if (std::fabs(p.x - q.x) < 2.0 && std::fabs(p.z - q.z) < 2.0) {
                        bad = true;
                        Fail(line2_->line,
                             "the scripted line comes within 2 units of the line's course (at " + Secs(t) + " s)");
                        return;
                    }
                }
            });
            if (bad) return false;
        }

        // Scenery stays off the floor.
        for (const Area& a : footprints_)
            for (const Box& f : floors_)
                if (a.box.Overlaps(Box{{f.min.x, a.box.min.y, f.min.z}, {f.max.x, a.box.max.y, f.max.z}}.Grown(0.2)))
                    return Fail(a.line, "the " + a.what + " stands on the path (try the other side or a larger off=)");
        return true;
    }

    // --- the line, the camera, and the document ---

    Json LineObject() {
        Json line = Object("Line", c_.start);
        AddComponent(line, e_.Engine("BoxCollider"));
        // Kinematic until the run starts; turned only by code.
        AddComponent(line,
                     e_.Engine("Rigidbody", Json{{"isKinematic", true}, {"useGravity", true}, {"constraints", 112}}));
        const std::string colour = c_.lineColour.empty() ? kLineColour : c_.lineColour;
        e_.AddVisual(line, Shape::Cube, colour);
        Json f = Json::object();
        f["mainObjects.Tail"] = Json{{"template", TemplatePaths::kTail}};
        f["mainObjects.Tail2"] = Json{{"template", TemplatePaths::kTail2}};
        Json textures = Json::array();
        for (const std::string& t : textures_) {
            Json ref = e_.Asset("Texture2D", t);
            if (ref.is_null()) {
                textures = nullptr;
                break;
            }
            textures.push_back(ref);
        }
        if (!textures.is_null()) f["mainObjects.TailTexture"] = textures;
        f["mainObjects.TailColor"] = colour;
        f["mainObjects.LandEffect"] = Json{{"template", TemplatePaths::kLandEffect}};
        f["mainObjects.Forward"] = ToJson({0, 0, 0});
        f["mainObjects.TurnForward1"] = ToJson({0, 90, 0});
        f["mainObjects.TurnForward2"] = ToJson({0, 0, 0});
        f["mainObjects.Speed"] = c_.speed;
        Json clip = e_.Asset("AudioClip", c_.music);
        if (!clip.is_null()) f["mainObjects.audioClip"] = clip;
        f["mainObjects.MainCamera"] = Json{{"ref", "CameraRig/Main Camera"}};
        AddComponent(line, EngineSupport::Game("LineController", f));
        return line;
    }

    Json CameraRig() {
        Json fields = Json::object();
        // The chart's camera keys are copied as they stand. Three of them are read again below,
        // because the rig's starting pose has to match what the component is told.
        for (const auto& [key, value] : c_.camera) fields[key] = FieldValue(value);
        const Vec3 add =
            c_.camera.count("AddPosition") ? ParseVec3(c_.camera.at("AddPosition")).value_or(Vec3{}) : Vec3{};
        const Vec3 rotate =
            c_.camera.count("Rotate") ? ParseVec3(c_.camera.at("Rotate")).value_or(Vec3{45, 45, 0}) : Vec3{45, 45, 0};
        const double distance =
            c_.camera.count("DistanceFromObject") ? ParseNumber(c_.camera.at("DistanceFromObject")).value_or(20) : 20;
        // Written after the chart's keys, so that the links to the rig's own objects win.
        fields["Around"] = Json{{"ref", "CameraRig/Around"}};
        Json cam = e_.ComponentRef("CameraRig/Main Camera", "Camera");
        if (!cam.is_null()) fields["MainCamera"] = cam;

        // The rig stands at the line's start plus the offset and carries the rotation. The camera
        // hangs straight behind it on the local Z axis, so the rotation alone swings it into
        // place, looking at the rig's centre.
        Json rig = Object("CameraRig", c_.start + add, rotate);
        AddComponent(rig, EngineSupport::Game("CameraController", fields));
        AddChild(rig, Object("Around", {0, 0, -distance}));
        Json camera = Object("Main Camera", {0, 0, -distance});
        camera["tag"] = "MainCamera";
        // The level fades into the sky: the background is the fog's colour.
        const std::string sky = c_.render.count("fogColor") ? c_.render.at("fogColor") : kSkyColour;
        AddComponent(camera, e_.Engine("Camera", Json{{"fieldOfView", 40.0},
                                                      {"nearClipPlane", 0.3},
                                                      {"farClipPlane", 400.0},
                                                      {"backgroundColor", sky}}));
        Json fogCam = e_.ComponentRef("CameraRig/Main Camera", "Camera");
        AddComponent(camera,
                     EngineSupport::Game("FogConfig", fogCam.is_null() ? Json::object() : Json{{"cam", fogCam}}));
        AddChild(rig, std::move(camera));
        return rig;
    }

    // Assembles the document from the finished groups by moving them out, so it can run only once.
    // The order of the objects matters, as some are looked up by name when others wake.
    Json Scene() {
        Json objects = Json::array();
        // Applied when the scene wakes, before the lenses note the fog they start from.
        Json render = Object("Render Settings");
        Json settings = Json::object();
        for (const auto& [key, value] : c_.render) settings[key] = FieldValue(value);
        AddComponent(render, e_.Engine("SceneRenderSettings", settings));
        objects.push_back(std::move(render));
        // From behind the camera's usual side, so that the faces it sees are lit.
        Json light = Object("Directional Light", {0, 10, 0}, {50, 30, 0});
        AddComponent(light,
                     e_.Engine("Light", Json{{"type", "Directional"}, {"color", "#FFF3E0"}, {"intensity", 1.0}}));
        objects.push_back(std::move(light));
        // Found by name or tag when the line wakes: these come before it in the file.
        objects.push_back(Object("rootTail"));
        objects.push_back(std::move(guides_));
        objects.push_back(std::move(pathGroup_));
        objects.push_back(std::move(wall_));
        objects.push_back(std::move(checkpoints_));
        objects.push_back(std::move(pickups_));
        objects.push_back(std::move(turnGroup_));
        objects.push_back(std::move(triggers_));
        objects.push_back(std::move(props_));
        objects.push_back(std::move(lenses_));
        objects.push_back(std::move(scenery_));
        objects.push_back(std::move(finish_));
        // Empty when the chart has no scripted line; otherwise its start point and tail parent
        // come before the scripted line itself.
        for (Json& o : line2Roots_) objects.push_back(std::move(o));
        objects.push_back(LineObject());
        // The rig looks for the line by name when it wakes.
        objects.push_back(CameraRig());
        Json doc = Json::object();
        doc["version"] = 1;
        doc["objects"] = std::move(objects);
        return doc;
    }

    Json Summary() {
        Json s = Json::object();
        s["level"] = c_.level;
        s["music"] = c_.music;
        s["musicLength"] = c_.musicLength;
        s["speed"] = c_.speed;
        s["unitsPerSecond"] = speed_;
        s["floorWidth"] = width_;
        Json taps = Json::array();
        for (double t : c_.turns) taps.push_back(Round(t));
        s["taps"] = taps;
        s["turns"] = turnSummary_;
        s["checkpoints"] = checkpointSummary_;
        s["jumps"] = jumpSummary_;
        s["end"] = Round(endTime_);
        s["endAngle"] = endYaw_;
        s["finish"] = Round(finishTime_);
        s["diamonds"] = diamonds_;
        s["crowns"] = crowns_;
        if (line2_) s["line2"] = Json{{"start", Round(line2Start_)}, {"stop", Round(line2Stop_)}};
        s["triggerKinds"] = triggerKinds_;
        s["propKinds"] = propKinds_;
        s["lensKinds"] = lensKinds_;
        Json omitted = Json::array();
        for (const std::string& o : e_.omitted()) omitted.push_back(o);
        s["omitted"] = omitted;
        return s;
    }

    // A planned flight: take-off and landing on the run clock, the upward speed, and the chart
    // line by which JumpPad() finds it again.
    struct Jump {
        double t0, t1, power;
        int line;
    };

    const Chart& c_;
    EngineSupport& e_;
    std::vector<std::string> textures_;
    std::string error_;
    std::unique_ptr<Path> path_;
    double speed_ = 10, ground_ = 0, width_ = 2, thickness_ = 1, across_ = kVolumeAcross;
    std::string floorColour_;
    double endTime_ = 0, endYaw_ = 0, finishTime_ = 0;
    Json endField_;
    std::vector<Jump> jumps_;
    std::vector<Volume> volumes_;
    std::vector<Box> floors_;
    std::vector<Area> footprints_, solids_;
    Json pathGroup_, wall_, checkpoints_, pickups_, turnGroup_, triggers_, props_, lenses_, scenery_, guides_, finish_;
    std::vector<Json> line2Roots_;
    std::optional<Entry> line2_;
    double line2Start_ = 0, line2Stop_ = 0;
    Vec3 line2Shift_;
    Json turnSummary_ = Json::array(), checkpointSummary_ = Json::array(), jumpSummary_ = Json::array();
    int diamonds_ = 0, crowns_ = 0;
    bool hasTrain_ = false;
    std::set<std::string> triggerKinds_, propKinds_, lensKinds_;
};

}  // namespace

// Makes a fresh Builder for each call, so no state carries over from one level to the next. A
// fault in the chart comes back in the result's error, with success left false.
LevelResult BuildLevel(const Chart& chart, EngineSupport& engine, const std::vector<std::string>& tailTextures) {
    return Builder(chart, engine, tailTextures).Run();
}

}  // namespace level_gen
