#pragma once
// A small text score: voices (General MIDI programs), sections of timed notes, and the order the
// sections play in. Parsed here and written out as a standard MIDI file for the synthesiser.
//
//   # a comment runs from a word starting with '#' to the end of the line
//   tempo 156               quarter-note beats per minute
//   meter 3                 beats per bar, for bar:beat positions (default 4)
//   tail 2                  beats of silence after the last section so the final notes ring out
//   voice melody 0 100      name, GM program 0-127 or "drums", channel volume 0-127 (default 100)
//   lead melody             the lead voice, which a player follows: a level's turns fall on its
//                           note onsets (two words; a voice may itself be named "lead")
//   section A 16            a section and its length in bars; note lines below belong to it
//   melody 1:1 1 D5         voice, start, length in beats, pitch or chord (G3,B3,D4), [velocity]
//   play A A B B+C          the arrangement; "B+C" plays two sections together (default: every
//                           section once, in written order)
//
// A start is "bar:beat" (both from 1, the beat may be fractional) or a plain beat count from the
// section's start (from 0). Numbers may be fractions ("1/3"). Pitches are note names with octave
// (C4 is middle C, MIDI 60; sharps '#', flats 'b': F#4, Bb3) or MIDI note numbers (drum sounds).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace music_renderer {

/// Ticks per quarter note in the MIDI file.
inline constexpr int kTicksPerBeat = 480;

/// One voice: a MIDI channel with its program and volume.
struct Voice {
    std::string name;
    int channel = 0;
    int program = 0;  ///< General MIDI program, 0-based; unused on the drum channel
    bool drums = false;
    int volume = 100;  ///< channel volume controller, 0-127
};

/// One note of the arranged piece, in absolute ticks.
struct Note {
    int channel = 0;
    uint32_t startTick = 0;
    uint32_t endTick = 0;
    int pitch = 60;
    int velocity = 90;
};

/// The arranged piece, ready to be written as MIDI.
struct Score {
    double tempo = 120.0;  ///< quarter-note beats per minute
    int meter = 4;         ///< beats per bar
    std::vector<Voice> voices;
    /// Index into `voices` of the lead voice ("lead <voice>"), or -1 when the score names none.
    int lead = -1;
    std::vector<Note> notes;
    uint32_t endTick = 0;  ///< end of the piece, tail included
    /// Playing time in seconds, tail included.
    double DurationSeconds() const { return endTick / static_cast<double>(kTicksPerBeat) * 60.0 / tempo; }
};

/// A parsed score, or the first error as "<source>:<line>: <problem>".
struct ScoreResult {
    bool success = false;
    std::string error;
    Score score;
};

/// Parses score text; `sourceName` prefixes error messages (usually the file name).
ScoreResult ParseScore(std::string_view text, const std::string& sourceName);

/// The score as a format-1 standard MIDI file: a tempo track and one track per voice.
std::string WriteMidi(const Score& score);

}  // namespace music_renderer
