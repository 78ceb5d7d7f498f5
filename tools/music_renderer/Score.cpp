/*
 * Turns the text of a music score into voices and tick-timed notes, and writes such a score out as
 * a MIDI file. Parsing reads the text line by line, collecting voices and sections whose notes are
 * held in beats from their section's start. Only after the last line are the sections laid end to
 * end, or as the play directive orders them, and converted to absolute ticks. A final pass refuses
 * notes that collide on one key. Parsing stops at the first error, while writing does no checks of
 * its own and relies on the ranges enforced here.
 */
#include "tools/music_renderer/Score.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <map>
#include <optional>
#include <sstream>
#include <tuple>

namespace music_renderer {
namespace {

constexpr int kDrumChannel = 9;  // General MIDI percussion

// A note as written in its section, before the arrangement gives it an absolute place. One section
// can be played several times, so each playing makes its own tick-timed notes from this one.
struct SectionNote {
    // Index into the score's voices, not a MIDI channel; arrange() looks the channel up.
    int voice = 0;
    double start = 0;  // beats from the section's start
    double length = 0;
    int pitch = 60;
    int velocity = 90;
    // Kept so that an overlap found only after arranging can still be reported at the line the
    // note came from.
    int line = 0;
};

struct Section {
    std::string name;
    int bars = 0;
    std::vector<SectionNote> notes;
};

// Splits at white space, which also drops the carriage return of a CRLF line. A blank or
// comment-only line gives no words, and parse() skips it.
std::vector<std::string> words(std::string_view line) {
    std::vector<std::string> out;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
        // Only a '#' at the start of a word counts, so the sharp in "C#4" is kept.
        if (i >= line.size() || line[i] == '#') break;  // '#' opening a word starts a comment
        const size_t begin = i;
        while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i]))) ++i;
        out.emplace_back(line.substr(begin, i - begin));
    }
    return out;
}

// The whole text must be consumed, so "1.5x" and an empty text are refused.
std::optional<double> parseDecimal(std::string_view text) {
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars also accepts "inf" and "nan", which would slip through range checks or break the
    // tick conversion, hence the isfinite test.
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

// "1.5" or "1/3".
std::optional<double> parseNumber(std::string_view text) {
    const size_t slash = text.find('/');
    if (slash == std::string_view::npos) return parseDecimal(text);
    const auto num = parseDecimal(text.substr(0, slash));
    const auto den = parseDecimal(text.substr(slash + 1));
    // Either half missing, as in "/3" or "1/", fails in parseDecimal; a zero denominator is
    // refused before the division.
    if (!num || !den || *den == 0) return std::nullopt;
    return *num / *den;
}

std::optional<int> parseInt(std::string_view text) {
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// Takes a MIDI number ("60") or a capital letter with an optional '#' or 'b' and an octave ("C4",
// "Bb3"). The result is always within 0 to 127.
std::optional<int> parsePitch(std::string_view text) {
    if (text.empty()) return std::nullopt;
    if (std::isdigit(static_cast<unsigned char>(text[0]))) {
        const auto number = parseInt(text);
        if (!number || *number < 0 || *number > 127) return std::nullopt;
        return number;
    }
    static const std::map<char, int> semitones{{'C', 0}, {'D', 2}, {'E', 4}, {'F', 5}, {'G', 7}, {'A', 9}, {'B', 11}};
    const auto letter = semitones.find(text[0]);
    if (letter == semitones.end()) return std::nullopt;
    int pitch = letter->second;
    size_t i = 1;
    if (i < text.size() && text[i] == '#') ++pitch, ++i;
    else if (i < text.size() && text[i] == 'b') --pitch, ++i;
    const auto octave = parseInt(text.substr(i));
    if (!octave) return std::nullopt;
    // Octave -1 starts at pitch 0, so C4 is 0 + (4 + 1) * 12 = 60 and Bb3 is 11 - 1 + 48 = 58. The
    // accidental may cross the octave: Cb4 is 59.
    pitch += (*octave + 1) * 12;
    if (pitch < 0 || pitch > 127) return std::nullopt;
    return pitch;
}

// Inverse of parsePitch for messages, spelling with sharps only: 58 gives names[10] and 58 / 12 -
// 1 = 3, so a note written Bb3 is reported as A#3. The pitch must not be negative, or the index
// would be too.
std::string pitchName(int pitch) {
    static const char* names[] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    return names[pitch % 12] + std::to_string(pitch / 12 - 1);
}

// Holds the state of one parse. The score is moved out on success, so an instance serves a single
// text; ParseScore makes a new one per call.
class Parser {
public:
    explicit Parser(std::string sourceName) : source_(std::move(sourceName)) {}

    ScoreResult parse(std::string_view text) {
        std::istringstream lines{std::string(text)};
        std::string line;
        while (std::getline(lines, line)) {
            ++line_;
            const auto w = words(line);
            if (!w.empty() && !directive(w)) return fail();
        }
        // Errors from here on concern the whole score, so they carry no line number unless
        // arrange() or noOverlaps() sets one again.
        line_ = 0;
        if (!arrange()) return fail();
        ScoreResult result;
        result.success = true;
        result.score = std::move(score_);
        return result;
    }

private:
    // Records the message and returns false, so that a handler can report and leave in one
    // statement; parse() then stops and hands the message over through fail().
    bool error(std::string message) {
        error_ = line_ > 0 ? source_ + ":" + std::to_string(line_) + ": " + message : source_ + ": " + message;
        return false;
    }
    ScoreResult fail() {
        ScoreResult result;
        result.error = error_;
        return result;
    }

    bool directive(const std::vector<std::string>& w) {
        const std::string& word = w[0];
        if (word == "tempo") return tempo(w);
        if (word == "meter") return meter(w);
        if (word == "tail") return tail(w);
        if (word == "voice") return voice(w);
        // "lead <voice>" names the lead voice; a voice may itself be called "lead", and its notes
        // ("lead 1:1 1 C4") never have two words.
        if (word == "lead" && w.size() == 2) return lead(w);
        if (word == "section") return section(w);
        if (word == "end") return end(w);
        if (word == "play") return play(w);
        // Anything that is not a directive must be a declared voice opening a note line.
        // Directives are matched first, which is why voice() refuses their names.
        const auto v = std::find_if(score_.voices.begin(), score_.voices.end(),
                                    [&](const Voice& voice) { return voice.name == word; });
        if (v == score_.voices.end()) return error("unknown directive or voice '" + word + "'");
        return note(static_cast<int>(v - score_.voices.begin()), w);
    }

    // Guards directives that notes depend on. A bar:beat start is turned into beats with the meter
    // in force when it is read, so a meter changed later would leave earlier notes where the old
    // one put them.
    bool headerOnly(const std::string& what) {
        if (!sections_.empty()) return error("'" + what + "' must come before the first section");
        return true;
    }

    bool tempo(const std::vector<std::string>& w) {
        if (haveTempo_) return error("the tempo is already set");
        const auto bpm = w.size() == 2 ? parseNumber(w[1]) : std::nullopt;
        // The lower bound also keeps the tempo within the three bytes WriteMidi gives it: 10 beats
        // per minute is 6,000,000 microseconds per beat, below the limit of 16,777,215.
        if (!bpm || *bpm < 10 || *bpm > 1000) return error("expected 'tempo <beats per minute>' (10 to 1000)");
        score_.tempo = *bpm;
        haveTempo_ = true;
        return true;
    }

    bool meter(const std::vector<std::string>& w) {
        if (!headerOnly("meter")) return false;
        const auto beats = w.size() == 2 ? parseInt(w[1]) : std::nullopt;
        if (!beats || *beats < 1 || *beats > 32) return error("expected 'meter <beats per bar>' (1 to 32)");
        score_.meter = *beats;
        return true;
    }

    // Silence, in beats, added after the last step of the arrangement. It may stand anywhere in
    // the score, since it is used only in arrange().
    bool tail(const std::vector<std::string>& w) {
        const auto beats = w.size() == 2 ? parseNumber(w[1]) : std::nullopt;
        if (!beats || *beats < 0) return error("expected 'tail <beats>'");
        tailBeats_ = *beats;
        return true;
    }

    bool voice(const std::vector<std::string>& w) {
        if (!headerOnly("voice")) return false;
        if (w.size() < 3 || w.size() > 4) return error("expected 'voice <name> <program|drums> [volume]'");
        static const char* reserved[] = {"tempo", "meter", "tail", "voice", "section", "end", "play"};
        if (std::find(std::begin(reserved), std::end(reserved), w[1]) != std::end(reserved))
            return error("'" + w[1] + "' is a directive, not a voice name");
        for (const Voice& existing : score_.voices)
            if (existing.name == w[1]) return error("voice '" + w[1] + "' is already declared");
        Voice v;
        v.name = w[1];
        if (w[2] == "drums") {
            // Two drums voices would share one channel, and notes are assigned to voices by
            // channel, so each channel must belong to a single voice.
            for (const Voice& existing : score_.voices)
                if (existing.drums) return error("only one drums voice is possible");
            v.drums = true;
            v.channel = kDrumChannel;
        } else {
            const auto program = parseInt(w[2]);
            if (!program || *program < 0 || *program > 127) return error("the program must be 0 to 127 or 'drums'");
            v.program = *program;
            v.channel = nextChannel_++;
            // Steps over the percussion channel: nine melodic voices take 0 to 8, the tenth draws
            // 9 and takes 10 instead. The fifteenth gets 15 and a sixteenth is refused.
            if (v.channel == kDrumChannel) v.channel = nextChannel_++;
            if (v.channel > 15) return error("too many voices: MIDI has 15 melodic channels");
        }
        if (w.size() == 4) {
            const auto volume = parseInt(w[3]);
            if (!volume || *volume < 0 || *volume > 127) return error("the volume must be 0 to 127");
            v.volume = *volume;
        }
        score_.voices.push_back(v);
        return true;
    }

    bool lead(const std::vector<std::string>& w) {
        if (!headerOnly("lead")) return false;
        // A negative index means that no lead has been named yet.
        if (score_.lead >= 0) return error("the lead voice is already set");
        const auto v = std::find_if(score_.voices.begin(), score_.voices.end(),
                                    [&](const Voice& voice) { return voice.name == w[1]; });
        if (v == score_.voices.end()) return error("'lead' names an undeclared voice '" + w[1] + "'");
        score_.lead = static_cast<int>(v - score_.voices.begin());
        return true;
    }

    // Opening a section while another is open simply moves on to the new one, because note() adds
    // to the last section in the list.
    bool section(const std::vector<std::string>& w) {
        const auto bars = w.size() == 3 ? parseInt(w[2]) : std::nullopt;
        if (!bars || *bars < 1) return error("expected 'section <name> <bars>'");
        for (const Section& s : sections_)
            if (s.name == w[1]) return error("section '" + w[1] + "' is already defined");
        // play() items use '+' to join sections sounding together, so a name containing it could
        // never be found.
        if (w[1].find('+') != std::string::npos) return error("a section name cannot contain '+'");
        sections_.push_back(Section{w[1], *bars, {}});
        open_ = true;
        return true;
    }

    bool end(const std::vector<std::string>& w) {
        if (w.size() != 1 || !open_) return error("'end' closes a section and takes nothing");
        open_ = false;
        return true;
    }

    // Also closes an open section. The names are only stored here and looked up in arrange(), so
    // the directive may come before the sections it names.
    bool play(const std::vector<std::string>& w) {
        open_ = false;
        if (havePlay_) return error("the arrangement is already given");
        if (w.size() < 2) return error("expected 'play <section> [<section> ...]'");
        playLine_ = line_;
        playOrder_.assign(w.begin() + 1, w.end());
        havePlay_ = true;
        return true;
    }

    // Checks one note line and adds a note per pitch to the open section, so a chord becomes
    // several notes sharing start, length and velocity.
    bool note(int voiceIndex, const std::vector<std::string>& w) {
        if (!open_) return error("a note must be inside a section");
        if (w.size() < 4 || w.size() > 5)
            return error("expected '<voice> <start> <length> <pitch>[,<pitch>...] [velocity]'");
        const Section& s = sections_.back();
        const double sectionBeats = static_cast<double>(s.bars) * score_.meter;

        std::optional<double> start;
        const size_t colon = w[1].find(':');
        if (colon != std::string::npos) {
            const auto bar = parseInt(std::string_view(w[1]).substr(0, colon));
            const auto beat = parseNumber(std::string_view(w[1]).substr(colon + 1));
            // The beat may have a fraction, so in a meter of 4 anything from 1 up to but not
            // including 5 is valid, such as 4.75.
            if (!bar || *bar < 1 || !beat || *beat < 1 || *beat >= score_.meter + 1)
                return error("bad start '" + w[1] + "': bar from 1, beat from 1 to " + std::to_string(score_.meter));
            // Bars and beats count from 1, the stored start from 0: with a meter of 4, "2:1.5"
            // becomes 1 * 4 + 0.5 = 4.5 beats.
            start = (*bar - 1) * score_.meter + (*beat - 1);
        } else {
            start = parseNumber(w[1]);
            if (!start || *start < 0) return error("bad start '" + w[1] + "'");
        }
        const auto length = parseNumber(w[2]);
        if (!length || *length <= 0) return error("bad length '" + w[2] + "'");
        // The small allowance lets notes built from fractions such as 1/3 end exactly on the
        // section's last beat despite rounding. As lengths are positive, this also catches a bar
        // number beyond the section.
        if (*start + *length > sectionBeats + 1e-9)
            return error("the note ends after the end of section '" + s.name + "' (" + std::to_string(s.bars) +
                         " bars)");
        int velocity = 90;
        if (w.size() == 5) {
            const auto v = parseInt(w[4]);
            if (!v || *v < 1 || *v > 127) return error("the velocity must be 1 to 127");
            velocity = *v;
        }
        std::string_view pitches = w[3];
        while (true) {
            const size_t comma = pitches.find(',');
            // With no comma left, substr takes the rest of the text. A doubled or trailing comma
            // yields an empty pitch, which parsePitch refuses.
            const auto pitch = parsePitch(pitches.substr(0, comma));
            if (!pitch) return error("bad pitch '" + std::string(pitches.substr(0, comma)) + "'");
            sections_.back().notes.push_back(SectionNote{voiceIndex, *start, *length, *pitch, velocity, line_});
            if (comma == std::string_view::npos) break;
            pitches.remove_prefix(comma + 1);
        }
        return true;
    }

    const Section* findSection(const std::string& name) const {
        const auto s = std::find_if(sections_.begin(), sections_.end(),
                                    [&](const Section& section) { return section.name == name; });
        return s == sections_.end() ? nullptr : &*s;
    }

    // Each step of the arrangement is one section or several played together ("Chords+Tune"); a
    // step lasts as long as its longest section.
    bool arrange() {
        if (sections_.empty()) return error("the score has no sections");
        // The pointers into sections_ stay valid because no section is added once the lines have
        // been read.
        std::vector<std::vector<const Section*>> steps;
        if (havePlay_) {
            // Lets an unknown section name be reported at the line of the play directive, which
            // was read earlier.
            line_ = playLine_;
            for (const std::string& item : playOrder_) {
                std::vector<const Section*> step;
                size_t begin = 0;
                while (true) {
                    const size_t plus = item.find('+', begin);
                    const std::string name =
                        item.substr(begin, plus == std::string::npos ? std::string::npos : plus - begin);
                    const Section* s = findSection(name);
                    if (!s) return error("'play' names an unknown section '" + name + "'");
                    step.push_back(s);
                    if (plus == std::string::npos) break;
                    begin = plus + 1;
                }
                steps.push_back(step);
            }
            line_ = 0;
        } else {
            // Without a play directive each section sounds once, in the order defined.
            for (const Section& s : sections_) steps.push_back({&s});
        }

        // Rounds the absolute position rather than each length, so rounding errors do not add up
        // along the score.
        auto ticks = [](double beats) { return static_cast<uint32_t>(std::lround(beats * kTicksPerBeat)); };
        std::vector<int> lines;  // source line of each arranged note, for the overlap message
        double offset = 0;
        for (const auto& step : steps) {
            int bars = 0;
            for (const Section* s : step) {
                bars = std::max(bars, s->bars);
                for (const SectionNote& n : s->notes) {
                    Note note;
                    note.channel = score_.voices[n.voice].channel;
                    note.startTick = ticks(offset + n.start);
                    // Every note lasts at least one tick. With start and end on the same tick,
                    // track() would put the release before the note it belongs to, and the note
                    // would be left sounding.
                    note.endTick = std::max(note.startTick + 1, ticks(offset + n.start + n.length));
                    note.pitch = n.pitch;
                    note.velocity = n.velocity;
                    score_.notes.push_back(note);
                    // Stays parallel to score_.notes: entry i is the source line of note i.
                    lines.push_back(n.line);
                }
            }
            // Sections of a step all start at the same offset; an 8-bar section joined with a
            // 4-bar one moves the next step on by 8 bars.
            offset += static_cast<double>(bars) * score_.meter;
        }
        score_.endTick = ticks(offset + tailBeats_);
        return noOverlaps(lines);
    }

    // A note that starts while the same key of the same voice still sounds would be cut short by the
    // earlier note's release, so it is refused.
    bool noOverlaps(const std::vector<int>& lines) {
        // Sorts indices instead of the notes, so that they still match the entries of lines.
        std::vector<size_t> order(score_.notes.size());
        for (size_t i = 0; i < order.size(); ++i) order[i] = i;
        const auto& notes = score_.notes;
        std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
            return std::tie(notes[a].channel, notes[a].pitch, notes[a].startTick) <
                   std::tie(notes[b].channel, notes[b].pitch, notes[b].startTick);
        });
        // Comparing neighbours is enough: a note reaching past a later start on its key also
        // reaches past the start of the note right after it.
        for (size_t i = 1; i < order.size(); ++i) {
            const Note& a = notes[order[i - 1]];
            const Note& b = notes[order[i]];
            // Touching is allowed: a note may start on the very tick the previous one ends,
            // because track() writes releases first.
            if (a.channel == b.channel && a.pitch == b.pitch && b.startTick < a.endTick) {
                line_ = lines[order[i]];
                const auto voice = std::find_if(score_.voices.begin(), score_.voices.end(),
                                                [&](const Voice& v) { return v.channel == b.channel; });
                return error(pitchName(b.pitch) + " starts while the same note of voice '" + voice->name +
                             "' still sounds");
            }
        }
        return true;
    }

    std::string source_;
    // Line being handled, counted from 1; 0 makes error() leave the number out.
    int line_ = 0;
    std::string error_;
    Score score_;
    std::vector<Section> sections_;
    // Whether a note line is accepted; the open section is the last in sections_.
    bool open_ = false;
    bool haveTempo_ = false;
    bool havePlay_ = false;
    int playLine_ = 0;
    std::vector<std::string> playOrder_;
    double tailBeats_ = 0;
    int nextChannel_ = 0;
};

// MIDI's variable-length number: seven bits per byte, highest first, with the top bit set on all
// but the last. The groups are gathered lowest first and then written backwards, so 300 becomes
// 0x82 0x2C. Five groups cover all 32 bits.
void putVarLen(std::string& out, uint32_t value) {
    char bytes[5];
    int n = 0;
    bytes[n++] = static_cast<char>(value & 0x7f);
    while (value >>= 7) bytes[n++] = static_cast<char>(0x80 | (value & 0x7f));
    while (n > 0) out += bytes[--n];
}

// Writes the lowest bytes of value, most significant first: 500,000 in three bytes is 07 A1 20.
void putBE(std::string& out, uint32_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) out += static_cast<char>((value >> (8 * i)) & 0xff);
}

struct Event {
    uint32_t tick;
    int order;  // at one tick: set-up first, then releases, then new notes
    std::string bytes;
};

// The length counts the body alone, without the eight bytes of id and length.
std::string chunk(const char* id, const std::string& body) {
    std::string out(id, 4);
    putBE(out, static_cast<uint32_t>(body.size()), 4);
    return out + body;
}

// Turns events at absolute ticks into a track chunk, where each event is preceded by its distance
// from the one before.
std::string track(std::vector<Event> events, uint32_t endTick) {
    // The sort makes the distances non-negative and, at one tick, puts a release before the next
    // start of the same key, which it would otherwise silence. Being stable, it keeps set-up
    // events in the order they were added.
    std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) {
        return std::tie(a.tick, a.order) < std::tie(b.tick, b.order);
    });
    std::string body;
    uint32_t now = 0;
    for (const Event& e : events) {
        putVarLen(body, e.tick - now);
        body += e.bytes;
        now = e.tick;
    }
    // The end marker waits until endTick, so the tail's silence is part of the track. Taking the
    // larger value keeps the unsigned subtraction from wrapping if an event lies later.
    putVarLen(body, std::max(endTick, now) - now);
    // The explicit length is needed because the marker ends in a zero byte, at which a plain
    // literal would stop.
    body += std::string("\xff\x2f\x00", 3);
    return chunk("MTrk", body);
}

std::string meta(int type, const std::string& data) {
    std::string out{'\xff', static_cast<char>(type)};
    putVarLen(out, static_cast<uint32_t>(data.size()));
    return out + data;
}

}  // namespace

ScoreResult ParseScore(std::string_view text, const std::string& sourceName) { return Parser(sourceName).parse(text); }

std::string WriteMidi(const Score& score) {
    std::string header;
    putBE(header, 1, 2);  // format 1: simultaneous tracks
    // One track per voice, plus the leading one for tempo and meter.
    putBE(header, static_cast<uint32_t>(score.voices.size() + 1), 2);
    putBE(header, kTicksPerBeat, 2);
    std::string out = chunk("MThd", header);

    std::string tempo;
    // MIDI states tempo as microseconds per quarter note: 120 beats per minute gives 500,000.
    putBE(tempo, static_cast<uint32_t>(std::lround(60'000'000.0 / score.tempo)), 3);
    // The 2 is the power of two of the lower figure (2 * 2 = 4); 24 MIDI clocks make a click and 8
    // thirty-seconds a quarter.
    const std::string timeSignature{static_cast<char>(score.meter), 2, 24, 8};  // n/4, click per quarter
    out += track({{0, 0, meta(0x51, tempo)}, {0, 0, meta(0x58, timeSignature)}}, score.endTick);

    for (const Voice& voice : score.voices) {
        const char channel = static_cast<char>(voice.channel);
        std::vector<Event> events;
        events.push_back({0, 0, meta(0x03, voice.name)});
        events.push_back({0, 0, std::string{static_cast<char>(0xB0 | channel), 7, static_cast<char>(voice.volume)}});
        if (!voice.drums)
            events.push_back({0, 0, std::string{static_cast<char>(0xC0 | channel), static_cast<char>(voice.program)}});
        for (const Note& note : score.notes) {
            // Channels are unique to a voice, so this picks out exactly the voice's own notes.
            if (note.channel != voice.channel) continue;
            events.push_back({note.startTick, 2,
                              std::string{static_cast<char>(0x90 | channel), static_cast<char>(note.pitch),
                                          static_cast<char>(note.velocity)}});
            // Order 1 against the start's 2 is what lets track() place releases first on a shared
            // tick.
            events.push_back(
                {note.endTick, 1, std::string{static_cast<char>(0x80 | channel), static_cast<char>(note.pitch), 64}});
        }
        out += track(std::move(events), score.endTick);
    }
    return out;
}

}  // namespace music_renderer
