/*
 * Builds AudioClip objects from a file, from bytes in memory, or from bare numbers. The two
 * loaders take length, channels and rate from the header reader and create the clip only if that
 * succeeds; otherwise the result carries the error and a null clip.
 */
#include "engine/audio/AudioClip.h"

#include <filesystem>

namespace engine {

AudioClipLoadResult AudioClip::Load(const std::string& path) {
    AudioClipLoadResult out;
    AudioClipInfoResult info = ReadAudioClipInfo(path);
    if (!info.success) {
        out.error = std::move(info.error);
        return out;
    }
    out.clip = std::make_shared<AudioClip>(std::filesystem::path(path).stem().string());
    out.clip->info_ = info.info;
    out.clip->sourcePath_ = path;
    out.success = true;
    return out;
}

AudioClipLoadResult AudioClip::LoadFromMemory(std::string name, std::span<const uint8_t> bytes) {
    AudioClipLoadResult out;
    AudioClipInfoResult info = ReadAudioClipInfoFromMemory(bytes);
    if (!info.success) {
        // name is still whole here, because it is moved from only on the success path.
        out.error = name + ": " + info.error;
        return out;
    }
    out.clip = std::make_shared<AudioClip>(std::move(name));
    out.clip->info_ = info.info;
    // The clip owns this copy, so the caller's span need not outlive the call.
    out.clip->data_ = std::make_shared<const std::vector<uint8_t>>(bytes.begin(), bytes.end());
    out.success = true;
    return out;
}

std::shared_ptr<AudioClip> AudioClip::Create(std::string name, uint64_t samples, int channels, int frequency) {
    auto clip = std::make_shared<AudioClip>(std::move(name));
    clip->info_.samples = samples;
    clip->info_.channels = channels;
    clip->info_.frequency = frequency;
    // 22050 samples at 44100 give 0.5 seconds; a frequency of 0 or less gives length 0 instead of
    // a division by zero.
    clip->info_.length = frequency > 0 ? static_cast<double>(samples) / frequency : 0.0;
    return clip;
}

}  // namespace engine
