#pragma once
// A level chart: the text a level is written in, read into a plain description for the builder.
//
//   # a comment: '#' and a space, to the end of the line; one directive per line
//   level Minuet                       the scene's name (the level's song name; it may hold spaces)
//   music Audios/Minuet 74.6           the music clip's resource path and its length in seconds;
//                                      the run must end before the music does
//   tempo 156                          beats per minute, and beats per bar, for the times below;
//   meter 3                            both must come before the first time
//   speed 2                            the line's Speed: it runs 5 x Speed units per second
//   start 0 0.5 0                      where the line stands; it heads +Z until the first turn
//   floor width=2 colour=#F2E6CF       the path's look (also thickness=, and below=#RRGGBB: the
//                                      water far beneath it that a fall ends on)
//   line colour=#FFB031                the plain line's colour; optional: the build gives the line
//                                      the level's own colour from the game's level table, and a
//                                      chart that states one must state that one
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
//   decor <kind> <time> key=value      scenery (tree, rock, lantern, column, cloud, building, peak,
//                                      pine, bentTree, palm, crag, blossom, heart, train: the first
//                                      train is "train1", firTree: a pine with a star, snowman, gift);
//                                      pulse=<0..1> makes it swell and brighten with the beat (a
//                                      lantern, a crag's vent, a heart and a fir tree's star always
//                                      do); cloud banks lie below the path, a peak grows with its
//                                      distance off= from the path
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
// true/false, a colour "#RRGGBB", a vector "x,y,z" or a name (an ease such as InOutSine). The
// directives without a component (checkpoint, diamond, crown, jump, finish, auto, manual, guide,
// decor) take only the keys they use; a key is given once.
//
// The text is UTF-8 without control characters (tabs aside). Resource paths (music, and the
// template and texture paths of the templates file) are relative, with '/' between parts and no
// '.' or '..' part, so that nothing written from them lands outside the output folder.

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
/// Reads the key=value words of `w` from `from` on into `into`. Returns what is wrong with the first
/// word that is not key=value or gives a key `into` already holds, or nothing when all are fine.
std::optional<std::string> ReadKeyValues(const std::vector<std::string>& w, size_t from,
                                         std::map<std::string, std::string>& into);

/// The first fault of `text` as "<source>:<line>: <what>": a byte sequence that is not UTF-8
/// (overlong, a surrogate, beyond U+10FFFF, cut short, a stray byte) or a control character other
/// than a tab or the line ends. Nothing when the text is clean.
std::optional<std::string> TextError(std::string_view text, const std::string& source);
/// Why the resource path `path` could name something outside the folder it is relative to ("is
/// absolute", "holds '..'", ...), or nothing when it cannot.
std::optional<std::string> UnsafePath(std::string_view path);
/// Whether `text` is a colour "#RRGGBB".
bool IsColour(std::string_view text);

/// The longest run a chart may describe, in seconds; later times are refused.
constexpr double kMaxSeconds = 600;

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
    int levelLine = 0;
    std::string music;
    double musicLength = 0;
    double tempo = 0;
    int meter = 0;
    double speed = 2;
    Vec3 start{0, 0.5, 0};
    std::map<std::string, std::string> floor;
    std::map<std::string, std::string> camera;
    std::map<std::string, std::string> render;
    /// The plain line's colour ("#RRGGBB"), empty when the chart leaves it to the level table.
    std::string lineColour;
    /// The line each floor, camera and render key came from ("floor.width" -> 9).
    std::map<std::string, int> settingLines;
    /// Turn times in seconds, strictly increasing, with the line each came from.
    std::vector<double> turns;
    std::vector<int> turnLines;
    std::vector<Entry> entries;
    /// The chart's last line: where what it lacks is reported.
    int lastLine = 0;

    /// Seconds per beat.
    double Beat() const { return 60.0 / tempo; }
    /// A time as the chart writes it, in seconds; `base` is what "+..." counts from.
    std::optional<double> ParseTime(std::string_view text, double base = 0) const;
    /// Where a run-clock time falls in the music: "bar 5 beat 2.5" (bar and beat from 1).
    std::string BarBeat(double seconds) const;
    /// "<source>:<line>: <message>" ("<source>: <message>" for line 0).
    std::string Where(int line, const std::string& message) const;
    /// The line of a setting ("floor.width"), or 0 when the chart does not set it.
    int SettingLine(const std::string& setting) const;
};

struct ChartResult {
    bool success = false;
    std::string error;
    Chart chart;
};

/// Reads a chart; errors name the file (`sourceName`) and line.
ChartResult ParseChart(std::string_view text, const std::string& sourceName);
/// Reads chart text held in memory into `*out`; false with `*error` set to "<fileName>:<line>:
/// <what>" when the text is not a chart. Any bytes are accepted as input.
bool ParseChart(std::string_view text, const std::string& fileName, Chart* out, std::string* error);

/// A number, or nullopt (finite values only).
std::optional<double> ParseNumber(std::string_view text);
/// "x,y,z", or nullopt.
std::optional<Vec3> ParseVec3(std::string_view text);

}  // namespace level_gen
