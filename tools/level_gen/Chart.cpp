#include "tools/level_gen/Chart.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <set>
#include <sstream>

namespace level_gen {

std::vector<std::string> SplitWords(std::string_view line) {
    std::vector<std::string> out;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
        // A comment: '#' followed by a space or the line's end ("#F4A340" is a colour).
        if (i >= line.size() || (line[i] == '#' && (i + 1 == line.size() || std::isspace(static_cast<unsigned char>(line[i + 1])))))
            break;
        const size_t start = i;
        while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i]))) ++i;
        out.emplace_back(line.substr(start, i - start));
    }
    return out;
}

std::optional<std::string> ReadKeyValues(const std::vector<std::string>& w, size_t from,
                                         std::map<std::string, std::string>& into) {
    for (size_t i = from; i < w.size(); ++i) {
        const size_t eq = w[i].find('=');
        if (eq == std::string::npos || eq == 0) return w[i];
        into[w[i].substr(0, eq)] = w[i].substr(eq + 1);
    }
    return std::nullopt;
}

namespace {

std::vector<std::string> words(std::string_view line) { return SplitWords(line); }

/// Directives that take a kind before their time.
const std::set<std::string> kKinded{"trigger", "prop", "lens", "decor"};
/// Directives that place one thing at one time.
const std::set<std::string> kPlaced{"checkpoint", "diamond", "crown", "jump", "end", "finish",
                                    "auto",       "manual",  "guide", "trigger", "prop", "lens", "decor"};

class Parser {
public:
    explicit Parser(std::string source) { chart_.source = std::move(source); }

    ChartResult Run(std::string_view text) {
        std::istringstream lines{std::string(text)};
        std::string line;
        while (std::getline(lines, line)) {
            ++line_;
            const std::vector<std::string> w = words(line);
            if (!w.empty() && !Directive(w)) return Fail();
        }
        line_ = 0;
        if (!Complete()) return Fail();
        ChartResult r;
        r.success = true;
        r.chart = std::move(chart_);
        return r;
    }

private:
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
        if (auto bad = ReadKeyValues(w, from, into)) return Error("expected key=value, found '" + *bad + "'");
        return true;
    }

    std::optional<double> Number(const std::string& text, const char* what) {
        auto v = ParseNumber(text);
        if (!v) Error(std::string("expected ") + what + ", found '" + text + "'");
        return v;
    }

    bool Directive(const std::vector<std::string>& w) {
        const std::string& d = w[0];
        if (d == "level") {
            if (w.size() != 2) return Error("level takes one name");
            chart_.level = w[1];
            return true;
        }
        if (d == "music") {
            if (w.size() != 3) return Error("music takes a resource path and a length in seconds");
            auto length = Number(w[2], "the music's length in seconds");
            if (!length) return false;
            if (*length <= 0) return Error("the music's length must be positive");
            chart_.music = w[1];
            chart_.musicLength = *length;
            return true;
        }
        if (d == "tempo" || d == "meter" || d == "speed") {
            if (w.size() != 2) return Error(d + " takes one number");
            auto v = Number(w[1], "a number");
            if (!v) return false;
            if (*v <= 0) return Error(d + " must be positive");
            if (d == "tempo") chart_.tempo = *v;
            if (d == "speed") chart_.speed = *v;
            if (d == "meter") {
                if (*v != std::floor(*v)) return Error("meter must be a whole number of beats");
                chart_.meter = static_cast<int>(*v);
            }
            return true;
        }
        if (d == "start") {
            if (w.size() != 4) return Error("start takes x y z");
            auto x = Number(w[1], "x"), y = x ? Number(w[2], "y") : std::nullopt, z = y ? Number(w[3], "z") : std::nullopt;
            if (!z) return false;
            chart_.start = {*x, *y, *z};
            return true;
        }
        if (d == "floor") return Settings(w, 1, chart_.floor);
        if (d == "camera") return Settings(w, 1, chart_.camera);
        if (d == "render") return Settings(w, 1, chart_.render);
        if (d == "turn") return Turns(w);
        if (kPlaced.count(d)) return Placed(w);
        return Error("unknown directive '" + d + "'");
    }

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
            if (!chart_.turns.empty() && *t <= chart_.turns.back())
                return Error("turn " + w[i] + " is not after the turn before it");
            if (*t <= 0) return Error("turns come after the start");
            chart_.turns.push_back(*t);
            chart_.turnLines.push_back(line_);
        }
        return true;
    }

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
        chart_.entries.push_back(std::move(e));
        return true;
    }

    bool Complete() {
        if (chart_.level.empty()) return Error("the chart names no level");
        if (chart_.music.empty()) return Error("the chart names no music");
        if (chart_.tempo <= 0 || chart_.meter <= 0) return Error("the chart sets no tempo and meter");
        if (chart_.turns.empty()) return Error("the chart has no turns");
        return true;
    }

    Chart chart_;
    std::string error_;
    int line_ = 0;
};

}  // namespace

std::optional<double> ParseNumber(std::string_view text) {
    double value = 0;
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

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

std::optional<double> Chart::ParseTime(std::string_view text, double base) const {
    double offset = 0;
    if (!text.empty() && text.front() == '+') {
        offset = base;
        text.remove_prefix(1);
    }
    if (text.empty()) return std::nullopt;
    if (text.back() == 's') {
        auto s = ParseNumber(text.substr(0, text.size() - 1));
        return s ? std::optional<double>(offset + *s) : std::nullopt;
    }
    const size_t colon = text.find(':');
    if (colon == std::string_view::npos) {
        auto beats = ParseNumber(text);
        return beats ? std::optional<double>(offset + *beats * Beat()) : std::nullopt;
    }
    if (offset != 0) return std::nullopt;  // "+bar:beat" has no meaning
    auto bar = ParseNumber(text.substr(0, colon));
    auto beat = ParseNumber(text.substr(colon + 1));
    if (!bar || !beat || *bar < 1 || *bar != std::floor(*bar) || *beat < 1 || *beat >= meter + 1) return std::nullopt;
    return ((*bar - 1) * meter + (*beat - 1)) * Beat();
}

std::string Chart::Where(int line, const std::string& message) const {
    return source + ":" + std::to_string(line) + ": " + message;
}

ChartResult ParseChart(std::string_view text, const std::string& sourceName) { return Parser(sourceName).Run(text); }

}  // namespace level_gen
