#pragma once
// What an audio file holds (length, channels, rate), read from its headers without decoding it.
// Both backends take clip lengths from here, so a clip's length is the same with and without sound.
// Reads Ogg Vorbis (identification header + the granule position of the final page) and RIFF/WAVE
// (PCM, IEEE float, A-law, mu-law, plain or extensible).

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace engine {

/// The playback facts of one audio file.
struct AudioClipInfo {
    /// Playing time in seconds (samples / frequency).
    double length = 0.0;
    /// Interleaved channels (1 mono, 2 stereo, ...).
    int channels = 0;
    /// Sample frames per second, in Hz.
    int frequency = 0;
    /// Sample frames per channel in the whole file.
    uint64_t samples = 0;
};

/// Outcome of reading an audio file's headers: `info` is meaningful only when `success` is set;
/// otherwise `error` says what is wrong with the data (and, when read from disk, names the file).
struct AudioClipInfoResult {
    bool success = false;
    std::string error;
    AudioClipInfo info;
};

/// Reads the headers of the Ogg Vorbis or WAV file at `path`: of an Ogg file only its first page
/// and its last 128 KiB, of a WAV file only the chunk headers and the fmt chunk. Errors start with `path`.
AudioClipInfoResult ReadAudioClipInfo(const std::string& path);

/// Same as ReadAudioClipInfo for a file already in memory (a bundle entry, a download).
/// `bytes` is only read during the call.
AudioClipInfoResult ReadAudioClipInfoFromMemory(std::span<const uint8_t> bytes);

/// Same, for bytes held in a string.
AudioClipInfoResult ReadAudioClipInfoFromMemory(std::string_view bytes);

}  // namespace engine
