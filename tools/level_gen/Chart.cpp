/*
 * Turns the text of a level chart into a Chart, or into a single message that says where reading
 * stopped. The whole text is checked for encoding first; then each line is split into words, and
 * its first word picks the directive that fills the chart. Times become seconds as they are read,
 * so tempo and meter have to stand above the first line with a time. The first error ends the
 * reading, and a chart is handed out only after a last check that its required parts are there.
 * The number, path, colour and time helpers do the checking of single words.
 */
#include "tools/level_gen/Chart.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <set>
#include <sstream>

namespace level_gen {

// The comment test runs only where a word begins, so a '#' inside a word is kept: "line
// colour=#F4A340 # warm" gives "line" and "colour=#F4A340", while "a# b" gives "a#" and "b".
std::vector<std::string> SplitWords(std::string_view line) {
    std::vector<std::string> out;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
        // A comment: '#' followed by a space or the line's end ("#F4A340" is a colour).
        if (i >= line.size() ||
            (line[i] == '#' && (i + 1 == line.size() || std::isspace(static_cast<unsigned char>(line[i + 1])))))
            break;
        const size_t start = i;
        while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i]))) ++i;
        out.emplace_back(line.substr(start, i - start));
    }
    return out;
}

// Splits each word at its first '=', so "a=b=c" gives key "a" with value "b=c", and "a=" gives an
// empty value. Keys already in `into` count as given, which Section uses to find repeats across
// lines. On an error the pairs read before it stay in `into`.
std::optional<std::string> ReadKeyValues(const std::vector<std::string>& w, size_t from,
                                         std::map<std::string, std::string>& into) {
    for (size_t i = from; i < w.size(); ++i) {
        const size_t eq = w[i].find('=');
        if (eq == std::string::npos || eq == 0) return "expected key=value, found '" + w[i] + "'";
        if (!into.emplace(w[i].substr(0, eq), w[i].substr(eq + 1)).second)
            return "'" + w[i].substr(0, eq) + "' is given twice";
    }
    return std::nullopt;
}

// Walks the text one code point at a time and returns a message for the first fault, or nothing
// when the text is well formed. The column goes up once per code point, however many bytes it
// takes.
std::optional<std::string> TextError(std::string_view text, const std::string& source) {
    int line = 1;
    int column = 1;  // in characters, as an editor counts them
    for (size_t i = 0; i < text.size(); ++column) {
        const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
        const unsigned char c = byte(i);
        const auto fault = [&](const std::string& what) {
            return source + ":" + std::to_string(line) + ": the text is not UTF-8 (" + what + " at column " +
                   std::to_string(column) + ")";
        };
        if (c == '\n') {
            ++line;
            // The loop's own ++column makes this 1 for the first character of the new line.
            column = 0;
            ++i;
            continue;
        }
        if (c < 0x80) {
            // Tab and carriage return pass because SplitWords treats them as white space; a zero
            // byte is refused here with the other control characters.
            if ((c < 0x20 && c != '\t' && c != '\r') || c == 0x7F) {
                char hex[8];
                std::snprintf(hex, sizeof hex, "0x%02X", c);
                return source + ":" + std::to_string(line) + ": a control character (" + hex + ") at column " +
                       std::to_string(column);
            }
            ++i;
            continue;
        }
        size_t length = 0;
        // `least` is the smallest code point that needs this many bytes. C3 A9 gives 3 << 6 | 0x29
        // = 0xE9, which is fine for two bytes; C0 80 gives 0, below 0x80, and is refused as
        // overlong.
        uint32_t point = 0, least = 0;
        if (c >= 0xC0 && c <= 0xDF) length = 2, point = c & 0x1Fu, least = 0x80;
        else if (c >= 0xE0 && c <= 0xEF) length = 3, point = c & 0x0Fu, least = 0x800;
        else if (c >= 0xF0 && c <= 0xF7) length = 4, point = c & 0x07u, least = 0x10000;
        else if (c <= 0xBF) return fault("a continuation byte without a lead byte");
        else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "0x%02X", c);
            return fault(std::string("the byte ") + hex);
        }
        for (size_t k = 1; k < length; ++k) {
            // The length test comes first, so a sequence cut off by the end of the text is
            // reported without reading past it.
            if (i + k >= text.size() || (byte(i + k) & 0xC0u) != 0x80u) return fault("a truncated sequence");
            point = point << 6 | (byte(i + k) & 0x3Fu);
        }
        if (point < least) return fault("an overlong sequence");
        if (point >= 0xD800 && point <= 0xDFFF) return fault("a surrogate");
        if (point > 0x10FFFF) return fault("a code point beyond U+10FFFF");
        i += length;
    }
    return std::nullopt;
}

// Returns the reason as the end of a sentence, for messages such as "the music path '/a' is
// absolute", or nothing when no rule is broken. It looks at the text alone and does not touch the
// disk.
std::optional<std::string> UnsafePath(std::string_view path) {
    if (path.empty()) return "is empty";
    if (path.front() == '/') return "is absolute";
    if (path.find('\\') != std::string_view::npos) return "holds a backslash";
    // A drive ("C:") or an alternate stream where the path is read on Windows.
    if (path.find(':') != std::string_view::npos) return "holds ':'";
    // Checks the parts between slashes one by one. A doubled slash or one at the end leaves an
    // empty part, so "a//b" and "a/" are both refused.
    while (true) {
        const size_t slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        if (part.empty()) return "has an empty part";
        if (part == "..") return "holds '..'";
        if (part == ".") return "holds '.'";
        if (slash == std::string_view::npos) return std::nullopt;
        path.remove_prefix(slash + 1);
    }
}

// Takes exactly '#' and six hex digits in either case; short forms such as "#FFF" are refused.
bool IsColour(std::string_view text) {
    if (text.size() != 7 || text[0] != '#') return false;
    for (size_t i = 1; i < 7; ++i)
        if (!std::isxdigit(static_cast<unsigned char>(text[i]))) return false;
    return true;
}

namespace {

std::vector<std::string> words(std::string_view line) { return SplitWords(line); }

/// A limit for messages ("600", "0.5").
std::string Plain(double v) {
    std::ostringstream s;
    s << v;
    return s.str();
}

/// Directives that take a kind before their time.
const std::set<std::string> kKinded{"trigger", "prop", "lens", "decor"};
/// Directives that place one thing at one time.
const std::set<std::string> kPlaced{"checkpoint", "diamond", "crown",   "jump", "end",  "finish", "auto",
                                    "manual",     "guide",   "trigger", "prop", "lens", "decor"};
/// The keys of the placed directives that have no component to take the other keys as fields.
const std::map<std::string, std::set<std::string>> kOwnKeys{{"checkpoint", {}},
                                                            {"diamond", {}},
                                                            {"crown", {}},
                                                            {"jump", {"power"}},
                                                            {"finish", {}},
                                                            {"auto", {}},
                                                            {"manual", {}},
                                                            {"guide", {"side", "off"}},
                                                            {"decor", {"side", "off", "colour", "pulse"}}};
// Section checks floor keys against this set; camera and render keys are stored without such a
// check.
const std::set<std::string> kFloorKeys{"width", "thickness", "colour", "below"};

/// Limits of the settings: beyond them the course or the clock stop making sense.
constexpr double kMaxTempo = 1000;
constexpr int kMaxMeter = 32;
constexpr double kMaxSpeed = 50;
// Compared with the absolute value of each coordinate, both ends included.
constexpr double kMaxStart = 10000;

// Serves one text only, since Run moves the chart out at the end. The reading methods return false
// once Error has set the message, and Run then stops and returns that message through Fail.
class Parser {
public:
    explicit Parser(std::string source) { chart_.source = std::move(source); }

    ChartResult Run(std::string_view text) {
        if (auto bad = TextError(text, chart_.source)) {
            // TextError has already put the source and line into its message, so it must not go
            // through Error, which would add them again.
            error_ = *bad;
            return Fail();
        }
        std::istringstream lines{std::string(text)};
        std::string line;
        while (std::getline(lines, line)) {
            // Blank and comment lines count too, so that the numbers in messages match those in an
            // editor.
            ++line_;
            const std::vector<std::string> w = words(line);
            if (!w.empty() && !Directive(w)) return Fail();
        }
        line_ = chart_.lastLine = std::max(line_, 1);
        if (!Complete()) return Fail();
        ChartResult r;
        r.success = true;
        r.chart = std::move(chart_);
        return r;
    }

private:
    // The false result lets a caller report and stop in one statement, "return Error(...)".
    bool Error(const std::string& message) {
        error_ = line_ > 0 ? chart_.Where(line_, message) : chart_.source + ": " + message;
        return false;
    }
    ChartResult Fail() {
        ChartResult r;
        r.error = error_;
        return r;
    }

    bool Settings(const std::vector<std::string>& w, size_t from, std::map<std::string, std::string>& into) {
        if (auto bad = ReadKeyValues(w, from, into)) return Error(*bad);
        return true;
    }

    /// A floor, camera or render line: its keys, and the line each came from.
    bool Section(const std::vector<std::string>& w, std::map<std::string, std::string>& into) {
        // Starts from the keys of earlier lines, so that ReadKeyValues also reports a key repeated
        // on a later line: "floor width=3" followed by "floor width=4" is an error.
        std::map<std::string, std::string> keys;
        for (const auto& [key, value] : into) keys.emplace(key, value);
        if (!Settings(w, 1, keys)) return false;
        for (const auto& [key, value] : keys) {
            // A key already in `into` came from an earlier line and must keep the line number
            // recorded then.
            if (into.count(key)) continue;
            if (w[0] == "floor" && !kFloorKeys.count(key)) return Error("unknown floor key '" + key + "'");
            into[key] = value;
            chart_.settingLines[w[0] + "." + key] = line_;
        }
        return true;
    }

    /// A resource path the chart names.
    bool SafePath(const std::string& path, const std::string& what) {
        if (auto why = UnsafePath(path)) return Error("the " + what + " path '" + path + "' " + *why);
        return true;
    }

    // Sets the error itself when the word is not a number, so callers only have to return false.
    std::optional<double> Number(const std::string& text, const char* what) {
        auto v = ParseNumber(text);
        if (!v) Error(std::string("expected ") + what + ", found '" + text + "'");
        return v;
    }

    // Needs at least one word, which Run ensures by skipping empty lines. A repeated level, music,
    // tempo, meter, speed or start replaces the earlier value, whereas a repeated section key or
    // line colour is an error.
    bool Directive(const std::vector<std::string>& w) {
        const std::string& d = w[0];
        if (d == "level") {
            if (w.size() < 2) return Error("level takes a name");
            // The name is that of the files written for the level; it may hold single spaces
            // ("Love Story").
            std::string name = w[1];
            // Joins the words with one space each, so a wider gap in the chart shrinks to a single
            // space in the name.
            for (size_t i = 2; i < w.size(); ++i) name += " " + w[i];
            // UnsafePath accepts "a/b" as a relative path, so the slash needs its own test to keep
            // the name to one part.
            if (auto why = UnsafePath(name); why || name.find('/') != std::string::npos)
                return Error("the level name '" + name + "' is not a plain file name");
            chart_.level = name;
            chart_.levelLine = line_;
            return true;
        }
        if (d == "music") {
            if (w.size() != 3) return Error("music takes a resource path and a length in seconds");
            if (!SafePath(w[1], "music")) return false;
            auto length = Number(w[2], "the music's length in seconds");
            if (!length) return false;
            if (*length <= 0) return Error("the music's length must be positive");
            if (*length > kMaxSeconds) return Error("the music may last at most " + Plain(kMaxSeconds) + " s");
            chart_.music = w[1];
            chart_.musicLength = *length;
            return true;
        }
        if (d == "tempo" || d == "meter" || d == "speed") {
            if (w.size() != 2) return Error(d + " takes one number");
            auto v = Number(w[1], "a number");
            if (!v) return false;
            if (d == "meter") {
                // The value is known to be whole and in range before the cast to int below: "4.0"
                // passes, "4.5" does not.
                if (*v != std::floor(*v) || *v < 1 || *v > kMaxMeter)
                    return Error("meter must be a whole number from 1 to " + std::to_string(kMaxMeter));
                chart_.meter = static_cast<int>(*v);
                return true;
            }
            const double most = d == "tempo" ? kMaxTempo : kMaxSpeed;
            // Zero must be refused for tempo, because NeedClock and ParseTime take a tempo of 0 or
            // less as not set.
            if (*v <= 0 || *v > most) return Error(d + " must be positive and at most " + Plain(most));
            (d == "tempo" ? chart_.tempo : chart_.speed) = *v;
            return true;
        }
        if (d == "start") {
            if (w.size() != 4) return Error("start takes x y z");
            // Each coordinate is read only if the one before it was good, so the message names the
            // first bad one and testing z covers all three.
            auto x = Number(w[1], "x"), y = x ? Number(w[2], "y") : std::nullopt,
                 z = y ? Number(w[3], "z") : std::nullopt;
            if (!z) return false;
            for (double c : {*x, *y, *z})
                if (std::fabs(c) > kMaxStart)
                    return Error("start's coordinates must lie between -" + Plain(kMaxStart) + " and " +
                                 Plain(kMaxStart));
            chart_.start = {*x, *y, *z};
            return true;
        }
        if (d == "floor") return Section(w, chart_.floor);
        if (d == "line") {
            std::map<std::string, std::string> keys;
            if (!Settings(w, 1, keys)) return false;
            for (const auto& [key, value] : keys) {
                if (key != "colour") return Error("unknown line key '" + key + "'");
                if (!IsColour(value)) return Error("the line's colour must be #RRGGBB, found '" + value + "'");
                // Catches a second line directive; a repeat within one directive is already caught
                // by ReadKeyValues.
                if (!chart_.lineColour.empty()) return Error("the line's colour is given twice");
                chart_.lineColour = value;
                chart_.settingLines["line.colour"] = line_;
            }
            return true;
        }
        if (d == "camera") return Section(w, chart_.camera);
        if (d == "render") return Section(w, chart_.render);
        if (d == "turn") return Turns(w);
        if (kPlaced.count(d)) return Placed(w);
        return Error("unknown directive '" + d + "'");
    }

    // Guards the directives that hold times. ParseTime converts with the tempo and meter in force
    // at that moment, so a later tempo line does not move times already read.
    bool NeedClock() {
        if (chart_.tempo <= 0 || chart_.meter <= 0) return Error("tempo and meter must come before the first time");
        return true;
    }

    bool Turns(const std::vector<std::string>& w) {
        if (!NeedClock()) return false;
        if (w.size() < 2) return Error("turn takes one or more times");
        for (size_t i = 1; i < w.size(); ++i) {
            auto t = chart_.ParseTime(w[i]);
            if (!t) return Error("expected a time, found '" + w[i] + "'");
            // The comparison runs across lines as well as within one, so the chart's turns are
            // strictly increasing whichever way they are split over directives.
            if (!chart_.turns.empty() && *t <= chart_.turns.back())
                return Error("turn " + w[i] + " is not after the turn before it");
            // Refuses 1:1 as a turn, since that is time 0; Placed does accept 0.
            if (*t <= 0) return Error("turns come after the start");
            chart_.turns.push_back(*t);
            // Kept in step with turns: the same index gives the line a turn came from.
            chart_.turnLines.push_back(line_);
        }
        return true;
    }

    // Reads "directive time key=value..." or, for the kinded directives, "directive kind time
    // key=value...". After the optional kind, `i` stands at the time and the keys start one word
    // later.
    bool Placed(const std::vector<std::string>& w) {
        if (!NeedClock()) return false;
        Entry e;
        e.directive = w[0];
        e.line = line_;
        size_t i = 1;
        if (kKinded.count(e.directive)) {
            if (w.size() < 3) return Error(e.directive + " takes a kind and a time");
            e.kind = w[i++];
        }
        if (i >= w.size()) return Error(e.directive + " takes a time");
        auto t = chart_.ParseTime(w[i]);
        if (!t) return Error("expected a time, found '" + w[i] + "'");
        if (*t < 0) return Error("times start at 0");
        e.time = *t;
        if (!Settings(w, i + 1, e.params)) return false;
        // The directives without an entry in kOwnKeys (end, trigger, prop and lens) keep whatever
        // keys they are given.
        if (auto own = kOwnKeys.find(e.directive); own != kOwnKeys.end())
            for (const auto& [key, value] : e.params)
                if (!own->second.count(key)) return Error(e.directive + " takes no key '" + key + "'");
        // Entries stay in the order of the chart's lines; unlike turns they need not go forward in
        // time.
        chart_.entries.push_back(std::move(e));
        return true;
    }

    // Speed, start, the sections and the placed entries are not demanded here, so a chart may
    // leave them out.
    bool Complete() {
        if (chart_.level.empty()) return Error("the chart names no level");
        if (chart_.music.empty()) return Error("the chart names no music");
        if (chart_.tempo <= 0 || chart_.meter <= 0) return Error("the chart sets no tempo and meter");
        if (chart_.turns.empty()) return Error("the chart has no turns");
        return true;
    }

    Chart chart_;
    std::string error_;
    // The line being read, counted from 1; 0 until the first one is read.
    int line_ = 0;
};

}  // namespace

// Drops one leading '+', which from_chars does not take, and demands that the whole text is used,
// so "1.5x" and "2 " fail. The finite test is needed because from_chars also reads "inf" and
// "nan".
std::optional<double> ParseNumber(std::string_view text) {
    double value = 0;
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// Expects exactly three numbers with no spaces, as in "1,2.5,-3". A doubled or trailing comma
// leaves an empty part, which ParseNumber refuses.
std::optional<Vec3> ParseVec3(std::string_view text) {
    std::vector<double> parts;
    while (true) {
        const size_t comma = text.find(',');
        auto n = ParseNumber(text.substr(0, comma));
        if (!n) return std::nullopt;
        parts.push_back(*n);
        if (comma == std::string_view::npos) break;
        text.remove_prefix(comma + 1);
    }
    if (parts.size() != 3) return std::nullopt;
    return Vec3{parts[0], parts[1], parts[2]};
}

// Reads "1.5s" as seconds, "6" as beats and "3:2" as bar and beat; a leading '+' counts the first
// two from `base`. The limit applies to the sum, after `base` is added. Results below zero are
// possible, so Turns and Placed test for them.
std::optional<double> Chart::ParseTime(std::string_view text, double base) const {
    // Far-off times would only come from typing errors, and the builder walks the course up to them.
    auto bounded = [](std::optional<double> t) {
        return t && std::isfinite(*t) && std::fabs(*t) <= kMaxSeconds ? t : std::nullopt;
    };
    if (tempo <= 0 || meter <= 0) return std::nullopt;
    double offset = 0;
    if (!text.empty() && text.front() == '+') {
        offset = base;
        text.remove_prefix(1);
    }
    if (text.empty()) return std::nullopt;
    if (text.back() == 's') {
        auto s = ParseNumber(text.substr(0, text.size() - 1));
        return bounded(s ? std::optional<double>(offset + *s) : std::nullopt);
    }
    const size_t colon = text.find(':');
    if (colon == std::string_view::npos) {
        auto beats = ParseNumber(text);
        return bounded(beats ? std::optional<double>(offset + *beats * Beat()) : std::nullopt);
    }
    if (offset != 0) return std::nullopt;  // "+bar:beat" has no meaning
    auto bar = ParseNumber(text.substr(0, colon));
    auto beat = ParseNumber(text.substr(colon + 1));
    // Bars and beats count from 1, and a beat may have a fraction: with meter 4, 4.75 is still in
    // the bar, but 5 belongs to the next one and is refused.
    if (!bar || !beat || *bar < 1 || *bar != std::floor(*bar) || *beat < 1 || *beat >= meter + 1) return std::nullopt;
    // With meter 4, "3:2.5" is (3 - 1) * 4 + (2.5 - 1) = 9.5 beats from the start.
    return bounded(((*bar - 1) * meter + (*beat - 1)) * Beat());
}

// The way back from ParseTime, for messages. With meter 4, 9.5 beats give floor(2.375) = 2 whole
// bars and 1.5 beats left, written "bar 3 beat 2.5".
std::string Chart::BarBeat(double seconds) const {
    if (tempo <= 0 || meter <= 0) return Plain(seconds) + " s";
    // Rounded to a thousandth of a beat first, so that a time written as 5:1 never reads as 4:3.999.
    const double beats = std::round(seconds / Beat() * 1000) / 1000;
    // The small addition keeps a quotient that lands just under a whole number from falling into
    // the bar before.
    const double bar = std::floor(beats / meter + 1e-9);
    std::ostringstream s;
    s << "bar " << static_cast<long long>(bar) + 1 << " beat " << beats - bar * meter + 1;
    return s.str();
}

std::string Chart::Where(int line, const std::string& message) const {
    return line > 0 ? source + ":" + std::to_string(line) + ": " + message : source + ": " + message;
}

// Takes names such as "floor.width" or "line.colour". The 0 for a setting that was not given suits
// Where, which then leaves the line number out.
int Chart::SettingLine(const std::string& setting) const {
    auto it = settingLines.find(setting);
    return it == settingLines.end() ? 0 : it->second;
}

ChartResult ParseChart(std::string_view text, const std::string& sourceName) { return Parser(sourceName).Run(text); }

// Writes `*out` only on success and `*error` only on failure, and either pointer may be null.
bool ParseChart(std::string_view text, const std::string& fileName, Chart* out, std::string* error) {
    ChartResult r = Parser(fileName).Run(text);
    if (!r.success) {
        if (error) *error = std::move(r.error);
        return false;
    }
    if (out) *out = std::move(r.chart);
    return true;
}

}  // namespace level_gen
