#pragma once
// A piece of sound: its name, length, channels and rate, and where its encoded data is (a file
// path, or bytes from a bundle). The length comes from the file's headers (AudioClipInfo), so it
// is the same whether a sound device plays it or the headless backend keeps its clock.
// Clips are assets held by std::shared_ptr.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/audio/AudioClipInfo.h"
#include "engine/core/Object.h"

namespace engine {

class AudioClip;

/// Outcome of loading a clip: `clip` is set only when `success` is.
struct AudioClipLoadResult {
    bool success = false;
    std::string error;
    std::shared_ptr<AudioClip> clip;
};

class AudioClip final : public Object {
public:
    /// An empty clip (no data, length 0); use Load or Create for a real one.
    explicit AudioClip(std::string name) : Object(std::move(name)) {}

    /// Reads the headers of the Ogg Vorbis or WAV file at `path`; the clip is named after the file
    /// (no folder, no extension) and keeps the path for the player.
    static AudioClipLoadResult Load(const std::string& path);
    /// The same for a file's bytes (a bundle entry); the clip keeps a copy of them.
    static AudioClipLoadResult LoadFromMemory(std::string name, std::span<const uint8_t> bytes);
    /// A clip with no data of `samples` frames at `frequency` Hz (silence of a known length).
    static std::shared_ptr<AudioClip> Create(std::string name, uint64_t samples, int channels, int frequency);

    /// Seconds.
    float length() const { return static_cast<float>(info_.length); }
    double lengthAsDouble() const { return info_.length; }
    int channels() const { return info_.channels; }
    int frequency() const { return info_.frequency; }
    uint64_t samples() const { return info_.samples; }
    const AudioClipInfo& info() const { return info_; }

    /// The file the clip was loaded from (empty otherwise).
    const std::string& sourcePath() const { return sourcePath_; }
    /// The encoded bytes of a clip loaded from memory (null otherwise).
    const std::shared_ptr<const std::vector<uint8_t>>& data() const { return data_; }

private:
    AudioClipInfo info_;
    std::string sourcePath_;
    std::shared_ptr<const std::vector<uint8_t>> data_;
};

}  // namespace engine
