#pragma once
// The audio backend on SDL_mixer. One voice per AudioSource, as AudioBackend describes:
//  - "The music": a main clip that is an Ogg Vorbis file longer than `streamAboveSeconds` plays
//    on the mixer's one music stream, decoded as it plays; its position is the mixer's own
//    (Mix_GetMusicPosition), seeks go to the decoder. Only one voice holds the stream; another
//    long clip that starts while it is taken plays as an effect instead, so no source is cut off.
//  - Everything else (effects, short clips, one-shots) is decoded once into a mixer chunk and
//    plays on a mixer channel. A chunk has no position of its own, so the backend times it on the
//    wall clock from the moment it started, stops it at the clip's length (from the file's
//    headers, the same length the headless backend uses) and starts it part-way for a seek.
// Positions are read once per frame (Advance, at the frame's start), so a source's time holds
// still during a frame and a time set in a frame reads back as set, as with the headless backend.
// The clocks are the device's and the wall clock, never the frame times the engine was given,
// so a frame that the engine clamps does not put the clock behind the sound.
// Without a sound device the mixer runs on SDL's "dummy" driver, where the music still advances in
// real time and seeks work. One instance per process; main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/audio/AudioBackend.h"

struct Mix_Chunk;
typedef struct _Mix_Music Mix_Music;

namespace platform {

struct SdlAudioOptions {
    /// Output rate, Hz.
    int frequency = 44100;
    /// Sample frames per mixing buffer: the mixer's latency and the music position's step
    /// (1024 frames: 23 ms at 44.1 kHz).
    int bufferFrames = 1024;
    /// Skip the sound device and use the "dummy" driver (tests, machines without sound).
    bool forceDummy = false;
    /// Ogg Vorbis clips longer than this (seconds) stream as the music; effects are a few
    /// seconds long, pieces of music minutes.
    double streamAboveSeconds = 10.0;
};

class SdlAudioBackend final : public engine::AudioBackend {
public:
    /// Opens the mixer (falling back to the "dummy" driver when no device opens); nullptr, with
    /// the reason in `error`, when even that fails or another backend is open.
    static std::unique_ptr<SdlAudioBackend> Create(const SdlAudioOptions& options = {}, std::string* error = nullptr);
    /// Stops everything and closes the mixer and SDL's audio.
    ~SdlAudioBackend() override;
    SdlAudioBackend(const SdlAudioBackend&) = delete;
    SdlAudioBackend& operator=(const SdlAudioBackend&) = delete;

    void Play(VoiceId voice, const std::shared_ptr<engine::AudioClip>& clip, double fromSeconds, bool loop,
              float volume) override;
    void Stop(VoiceId voice) override;
    void SetPaused(VoiceId voice, bool paused) override;
    void Seek(VoiceId voice, double seconds) override;
    void SetLoop(VoiceId voice, bool loop) override;
    void SetVolume(VoiceId voice, float volume) override;
    void PlayOneShot(VoiceId voice, const std::shared_ptr<engine::AudioClip>& clip, float volume) override;
    void Release(VoiceId voice) override;
    engine::AudioVoiceState GetState(VoiceId voice) const override;
    void SetMasterVolume(float volume) override;
    void SetListenerPaused(bool paused) override;
    /// Reads the positions; `realSeconds` is not used (see above).
    void Advance(double realSeconds) override;
    void Reset() override;

    /// The SDL audio driver in use ("dummy" without a device).
    const std::string& driverName() const { return driver_; }
    /// The voice that holds the music stream (0: none).
    VoiceId musicVoice() const { return musicVoice_; }
    /// Would `clip` play on the music stream (when the stream is free)?
    bool IsStreamed(const engine::AudioClip& clip) const;
    /// The music stream's length as the decoder reports it, seconds (-1 without music).
    double musicDuration() const;

private:
    /// One sound on a mixer channel. The channel is this sound's while the channel's owner token
    /// is `token`; a channel that has been given to another sound since is left alone.
    struct Sound {
        int channel = -1;
        uint64_t token = 0;
        /// A chunk over the rest of the clip, made for a start part-way (owned; the clip's chunk
        /// holds the samples).
        Mix_Chunk* tail = nullptr;
        /// The channel repeats the whole clip by itself.
        bool repeats = false;
        /// One-shots: the volume they were started with, and their clip, kept until they end.
        float volume = 1.0f;
        std::shared_ptr<engine::AudioClip> clip;
    };
    struct Voice {
        std::shared_ptr<engine::AudioClip> clip;
        bool active = false;
        bool paused = false;
        bool loop = false;
        float volume = 1.0f;
        /// The main clip plays on the music stream rather than on `main`.
        bool onMusic = false;
        Sound main;
        /// The main clip's position, seconds, as of `stamp` (wall clock seconds).
        double time = 0.0;
        double stamp = 0.0;
        std::vector<Sound> oneShots;
    };
    struct ChunkEntry {
        std::weak_ptr<engine::AudioClip> clip;
        Mix_Chunk* chunk = nullptr;  // null: the clip could not be decoded (reported once)
    };

    explicit SdlAudioBackend(const SdlAudioOptions& options);
    Mix_Chunk* ChunkFor(const std::shared_ptr<engine::AudioClip>& clip);
    bool StartMusic(Voice& v, VoiceId id, double from);
    void StartChunk(Voice& v, double from);
    int StartChannel(Mix_Chunk* chunk, int loops, float volume, bool paused, uint64_t& token);
    bool Owns(int channel, uint64_t token) const;
    void HaltChannel(int channel, uint64_t token);
    void HaltMain(Voice& v);
    void ReleaseMusic();
    void Settle(Voice& v, double now);
    bool Held(const Voice& v) const { return v.paused || listenerPaused_; }
    void ApplyPause(Voice& v);
    void ApplyVolume(Voice& v);
    void DropUnusedChunks();

    SdlAudioOptions options_;
    std::string driver_;
    int frameBytes_ = 4;
    std::unordered_map<VoiceId, Voice> voices_;
    std::unordered_map<const engine::AudioClip*, ChunkEntry> chunks_;
    std::vector<uint64_t> channelOwner_;  // the token of what each channel plays (0: none)
    uint64_t nextToken_ = 1;
    VoiceId musicVoice_ = 0;
    Mix_Music* music_ = nullptr;
    std::shared_ptr<engine::AudioClip> musicClip_;
    std::shared_ptr<const std::vector<uint8_t>> musicBytes_;  // kept alive while the stream reads them
    float masterVolume_ = 1.0f;
    bool listenerPaused_ = false;
    int framesSinceSweep_ = 0;
};

}  // namespace platform
