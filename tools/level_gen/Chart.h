#pragma once
// A level chart: the text a level is written in, read into a plain description for the builder.
//
//   # a comment: '#' and a space, to the end of the line; one directive per line
//   level Minuet                       the scene's name (the level's song name)
//   music Audios/Minuet 74.6           the music clip's resource path and its length in seconds;
//                                      the run must end before the music does
//   tempo 156                          beats per minute, and beats per bar, for the times below;
//   meter 3                            both must come before the first time
//   speed 2                            the line's Speed: it runs 5 x Speed units per second
//   start 0 0.5 0                      where the line stands; it heads +Z until the first turn
//   floor width=2 colour=#F2E6CF       the path's look (also thickness=)
//   camera Rotate=45,45,0 ...          the camera rig's starting values (its component fields)
//   render fogColor=#F7EBD5 ...        the scene's fog and ambient light (SceneRenderSettings
//                                      fields); the camera's background takes the fog colour
//   turn 3:1 4:1 5:1 ...               the taps: at each time the heading switches between
//                                      (0, 90, 0) and (0, 0, 0); several per line, in order
//   checkpoint 20.75s                  a checkpoint volume on the path (at most three, in the
//                                      order of the level's revive points)
//   diamond <time> / crown <time>      pick-ups on the path
//   jump <time> power=6                a jump pad over a gap in the floor (power: upward speed)
//   end <time> angle=45                the "Endding" volume: the line's final heading from here
//   finish <time>                      the line reaches the "Destination" at this time
//   auto <time> / manual <time>        volumes that switch auto-play on and off
//   guide <time>                       a tutorial hint beside the path (tagged "Guide")
//   trigger <kind> <time> key=value    a level trigger (kinds: cubeGroup, cubeGroup2, flowerGroup,
//                                      scaleGroup, DropGroup, zero, zero2, part, pillarTrigger,
//                                      whau, FloorRotate, DropTrigger, decline, scaleNode, bridge,
//                                      hillside, anim)
//   prop <kind> <time> key=value       a level prop (Bounce, CloudProps, FlightProps, ChangColor,
//                                      TailColor, TileCube, LineAnimation)
//   lens <kind> <time> key=value       a camera lens volume (base, surround, exposure, fog, shake)
//   decor <kind> <time> key=value      scenery without behaviour (tree, rock)
//
// A time is "bar:beat" (both counted from 1; the beat may be fractional: 5:2.5), a beat count
// from the start ("12", "12.5"), or seconds with an "s" ("20.75s"). The run clock and the music
// both start at 0 when the run starts. Where a key takes a time ("at", "until"), "+4" or "+1.5s"
// counts from the directive's own time.
//
// A few keys place things: side=left|right|centre and off=<units> beside the path, at=<time> for
// the pieces a trigger moves, until=<time>, count=<n>, height=<units>, size=<units>,
// colour=#RRGGBB, name=, trigger=true (a flight set off by the line), power= (a jump's upward
// speed), angle= (the final heading). Every other key is a field of the component and is written
// as it stands, in the component's own spelling (Duration, jumpPower, newColor): a number,
// true/false, a colour "#RRGGBB", a vector "x,y,z" or a name (an ease such as InOutSine).

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/level_gen/Geometry.h"

namespace level_gen {

/// The words of one line of a chart or template file, up to a comment ('#' then a space or the line's
/// end; "#F4A340" is a colour, not a comment).
std::vector<std::string> SplitWords(std::string_view line);
/// Reads the key=value words of `w` from `from` on into `into`. Returns the first word that is not
/// key=value, or nothing when all are.
std::optional<std::string> ReadKeyValues(const std::vector<std::string>& w, size_t from,
                                         std::map<std::string, std::string>& into);


/// One placed thing of the chart (everything but the settings and the turns).
struct Entry {
    std::string directive;  ///< "checkpoint", "trigger", ...
    std::string kind;       ///< the trigger, prop, lens or decor kind; empty for the others
    double time = 0;        ///< run-clock seconds
    std::map<std::string, std::string> params;
    int line = 0;  ///< for messages

    bool Has(const std::string& key) const { return params.count(key) != 0; }
    std::string Get(const std::string& key, const std::string& fallback = {}) const {
        auto it = params.find(key);
        return it == params.end() ? fallback : it->second;
    }
};

struct Chart {
    std::string source;  ///< file name for messages
    std::string level;
    std::string music;
    double musicLength = 0;
    double tempo = 0;
    int meter = 0;
    double speed = 2;
    Vec3 start{0, 0.5, 0};
    std::map<std::string, std::string> floor;
    std::map<std::string, std::string> camera;
    std::map<std::string, std::string> render;
    /// Turn times in seconds, strictly increasing, with the line each came from.
    std::vector<double> turns;
    std::vector<int> turnLines;
    std::vector<Entry> entries;

    /// Seconds per beat.
    double Beat() const { return 60.0 / tempo; }
    /// A time as the chart writes it, in seconds; `base` is what "+..." counts from.
    std::optional<double> ParseTime(std::string_view text, double base = 0) const;
    /// "<source>:<line>: <message>".
    std::string Where(int line, const std::string& message) const;
};

struct ChartResult {
    bool success = false;
    std::string error;
    Chart chart;
};

/// Reads a chart; errors name the file (`sourceName`) and line.
ChartResult ParseChart(std::string_view text, const std::string& sourceName);

/// A number, or nullopt (finite values only).
std::optional<double> ParseNumber(std::string_view text);
/// "x,y,z", or nullopt.
std::optional<Vec3> ParseVec3(std::string_view text);

}  // namespace level_gen
