/*
 * Plays the engine's voices through SDL_mixer. A voice's main clip goes either to the mixer's
 * single music stream (long Ogg clips, when the stream is free) or, decoded whole, to a channel;
 * its one-shots go to further channels. Channel playback is timed by a clock kept in the voice,
 * streamed playback by the stream's own position. Voices share the chunk cache, the stream and the
 * channel table, whose tokens say which sound a channel now belongs to. Advance has to be called
 * regularly: it notices ends, wraps loops, drops finished one-shots and frees unused chunks.
 */
#include "platform/sdl/SdlAudioBackend.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <filesystem>

#include "engine/audio/AudioClip.h"
#include "engine/core/Debug.h"
#include "platform/sdl/FramePacer.h"

namespace platform {

using engine::AudioClip;
using engine::AudioVoiceState;

namespace {

// Set by Create and cleared by the destructor, so a second backend is refused while one lives.
bool gOpen = false;  // the mixer is process-wide
// A starting size: StartChannel doubles the number when no channel is free.
constexpr int kInitialChannels = 32;
// Counted in Advance calls: about two seconds at 60 frames a second.
constexpr int kSweepEveryFrames = 120;

double Now() { return FramePacer::SteadySeconds(); }

// MIX_MAX_VOLUME is 128, so 0.5 gives 64; values outside 0 to 1 are held to the ends.
int ToMixVolume(float v) { return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * MIX_MAX_VOLUME)); }

// A null clip gives 0. The inner max keeps the upper bound from falling below the lower one, which
// std::clamp does not allow.
double ClampToClip(const std::shared_ptr<AudioClip>& clip, double t) {
    const double len = clip ? clip->lengthAsDouble() : 0.0;
    return std::clamp(t, 0.0, std::max(0.0, len));
}

bool IsOgg(const AudioClip& clip) {
    // Content decides before the file name: with four or more bytes in memory the extension is not
    // looked at.
    if (const auto& data = clip.data(); data && data->size() >= 4) return std::memcmp(data->data(), "OggS", 4) == 0;
    std::string ext = std::filesystem::path(clip.sourcePath()).extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext == ".ogg" || ext == ".oga";
}

// Bytes in memory win over the source path; with neither, the result is null. SDL_RWFromConstMem
// does not copy, so the clip's data must outlive the stream that reads it.
SDL_RWops* OpenClip(const AudioClip& clip) {
    if (const auto& data = clip.data(); data && !data->empty())
        return SDL_RWFromConstMem(data->data(), static_cast<int>(data->size()));
    if (!clip.sourcePath().empty()) return SDL_RWFromFile(clip.sourcePath().c_str(), "rb");
    return nullptr;
}

// Opens SDL's audio and the mixer on `driver` (null: SDL's choice).
bool OpenMixer(const SdlAudioOptions& o, const char* driver, std::string& error) {
    // SDL reads the hint when audio starts, so it has to be set before SDL_InitSubSystem.
    if (driver) SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, driver, SDL_HINT_OVERRIDE);
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        error = SDL_GetError();
        return false;
    }
    if (Mix_OpenAudio(o.frequency, AUDIO_S16SYS, 2, o.bufferFrames) != 0) {
        error = Mix_GetError();
        // Closes SDL's audio again so that the next attempt can start on a different driver.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    return true;
}

}  // namespace

std::unique_ptr<SdlAudioBackend> SdlAudioBackend::Create(const SdlAudioOptions& options, std::string* error) {
    if (gOpen) {
        if (error) *error = "the audio mixer is already open";
        return nullptr;
    }
    Mix_Init(MIX_INIT_OGG);
    std::string why;
    bool ok = !options.forceDummy && OpenMixer(options, nullptr, why);
    if (!ok) {
        if (!options.forceDummy) engine::Debug::Log("No sound device (" + why + "); audio runs on the dummy driver");
        ok = OpenMixer(options, "dummy", why);
        // Cleared whether or not the dummy driver opened, so later audio starts choose their own
        // driver.
        SDL_ResetHint(SDL_HINT_AUDIODRIVER);
    }
    if (!ok) {
        Mix_Quit();
        if (error) *error = "cannot open the audio mixer: " + why;
        return nullptr;
    }
    gOpen = true;
    return std::unique_ptr<SdlAudioBackend>(new SdlAudioBackend(options));
}

SdlAudioBackend::SdlAudioBackend(const SdlAudioOptions& options) : options_(options) {
    const char* name = SDL_GetCurrentAudioDriver();
    driver_ = name ? name : "";
    int freq = 0, channels = 0;
    Uint16 format = 0;
    // The device may open with another rate or layout than asked for. StartChunk turns seconds
    // into bytes with these values, so they must be the real ones: 16-bit stereo gives 16 / 8 * 2
    // = 4 bytes a frame.
    if (Mix_QuerySpec(&freq, &format, &channels) != 0) {
        options_.frequency = freq;
        frameBytes_ = static_cast<int>(SDL_AUDIO_BITSIZE(format) / 8) * channels;
    }
    // Sized by what the mixer really allocated. 0 marks a channel without an owner.
    channelOwner_.assign(static_cast<size_t>(Mix_AllocateChannels(kInitialChannels)), 0);
}

SdlAudioBackend::~SdlAudioBackend() {
    // Chunks and music are freed while the mixer is still open; after that the steps of Create are
    // undone.
    Reset();
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    gOpen = false;
}

bool SdlAudioBackend::IsStreamed(const AudioClip& clip) const {
    // Both must hold; a long clip in another format is decoded whole by ChunkFor.
    return clip.lengthAsDouble() > options_.streamAboveSeconds && IsOgg(clip);
}

double SdlAudioBackend::musicDuration() const { return music_ ? Mix_MusicDuration(music_) : -1.0; }

// --- channels -------------------------------------------------------------------------------

bool SdlAudioBackend::Owns(int channel, uint64_t token) const {
    // Channels are reused when their sound ends, so a number alone proves nothing. If a voice
    // holds channel 3 with token 7 and a new sound there gets token 8, the voice no longer owns it
    // and cannot pause or halt the newcomer. Channel -1 and token 0 are owned by nobody.
    return channel >= 0 && static_cast<size_t>(channel) < channelOwner_.size() && token != 0 &&
           channelOwner_[static_cast<size_t>(channel)] == token;
}

void SdlAudioBackend::HaltChannel(int channel, uint64_t token) {
    if (!Owns(channel, token)) return;
    Mix_HaltChannel(channel);
    channelOwner_[static_cast<size_t>(channel)] = 0;
}

// Returns the channel and fills in token, or returns -1 and leaves token alone.
int SdlAudioBackend::StartChannel(Mix_Chunk* chunk, int loops, float volume, bool paused, uint64_t& token) {
    // Pick the channel first so that its volume is right from the first mixed sample.
    int channel = -1;
    // Mix_Playing also counts paused channels, so a held sound does not lose its place.
    for (size_t i = 0; i < channelOwner_.size() && channel < 0; ++i)
        if (!Mix_Playing(static_cast<int>(i))) channel = static_cast<int>(i);
    if (channel < 0) {
        // With 32 channels busy, the mixer is asked for 64 and the sound takes channel 32, the
        // first new one. If the number did not grow, the sound is not played.
        channel = static_cast<int>(channelOwner_.size());
        channelOwner_.resize(static_cast<size_t>(Mix_AllocateChannels(static_cast<int>(channelOwner_.size()) * 2)), 0);
        if (static_cast<size_t>(channel) >= channelOwner_.size()) return -1;
    }
    Mix_Volume(channel, ToMixVolume(volume));
    if (Mix_PlayChannel(channel, chunk, loops) < 0) {
        engine::Debug::LogError(std::string("cannot play a sound: ") + Mix_GetError());
        return -1;
    }
    if (paused) Mix_Pause(channel);
    token = nextToken_++;
    channelOwner_[static_cast<size_t>(channel)] = token;
    return channel;
}

// Decodes a clip once and keeps the result under the clip's address. The entry holds the clip
// weakly, so the cache does not keep it alive, and an expired or different clip at that address is
// noticed before its chunk is used.
Mix_Chunk* SdlAudioBackend::ChunkFor(const std::shared_ptr<AudioClip>& clip) {
    if (!clip) return nullptr;
    auto it = chunks_.find(clip.get());
    if (it != chunks_.end()) {
        if (it->second.clip.lock() == clip) return it->second.chunk;
        // An older clip lived at this address.
        if (it->second.chunk) Mix_FreeChunk(it->second.chunk);
        chunks_.erase(it);
    }
    Mix_Chunk* chunk = nullptr;
    // The 1 tells SDL_mixer to close the stream itself, also when decoding fails.
    if (SDL_RWops* rw = OpenClip(*clip)) chunk = Mix_LoadWAV_RW(rw, 1);
    if (!chunk && (clip->data() || !clip->sourcePath().empty()))
        engine::Debug::LogError("cannot decode audio clip " + clip->name() + ": " + Mix_GetError());
    // A failed decode is stored as null too, so the error is logged once and not at each play.
    chunks_[clip.get()] = ChunkEntry{clip, chunk};
    return chunk;
}

void SdlAudioBackend::DropUnusedChunks() {
    for (auto it = chunks_.begin(); it != chunks_.end();) {
        if (it->second.clip.expired()) {
            // Nothing plays it: voices and one-shots hold their clips until they end.
            if (it->second.chunk) Mix_FreeChunk(it->second.chunk);
            it = chunks_.erase(it);
        } else {
            ++it;
        }
    }
}

// --- the main clip ---------------------------------------------------------------------------

void SdlAudioBackend::StartChunk(Voice& v, double from) {
    // Forgets the old sound without freeing it: callers halt the channel and free the tail first.
    v.main = Sound{};
    Mix_Chunk* chunk = ChunkFor(v.clip);
    if (!chunk) return;  // silent, but the clock still runs as the clip would
    const size_t frameBytes = static_cast<size_t>(std::max(frameBytes_, 1));
    // Rounded down to a whole frame, because a start inside one would mix up bytes and channels.
    // At 44100 Hz and 4 bytes a frame, 1.5 s is frame 66150, byte 264600.
    const size_t offset = static_cast<size_t>(std::floor(from * options_.frequency)) * frameBytes;
    Mix_Chunk* play = chunk;
    int loops = v.loop ? -1 : 0;
    if (offset >= frameBytes) {
        if (offset >= chunk->alen) return;  // at the very end: nothing left to sound
        // The tail points into the chunk's samples without copying them, so the chunk must outlive
        // it; v.clip keeps the sweep from freeing that chunk.
        v.main.tail = Mix_QuickLoad_RAW(chunk->abuf + offset, static_cast<Uint32>(chunk->alen - offset));
        if (!v.main.tail) return;
        play = v.main.tail;
        loops = 0;  // the rest once; the whole clip repeats from the wrap on
    }
    // True when the mixer loops the whole clip by itself; Advance then wraps the clock and leaves
    // the channel alone.
    v.main.repeats = loops < 0;
    v.main.channel = StartChannel(play, loops, v.volume * masterVolume_, Held(v), v.main.token);
}

// Play calls this just when the stream is free or already this voice's. On false, Play falls back
// to a chunk.
bool SdlAudioBackend::StartMusic(Voice& v, VoiceId id, double from) {
    // The stream stays loaded after a halt, so playing the same clip again skips the load.
    if (musicClip_ != v.clip) {
        ReleaseMusic();
        SDL_RWops* rw = OpenClip(*v.clip);
        music_ = rw ? Mix_LoadMUS_RW(rw, 1) : nullptr;
        if (!music_) {
            engine::Debug::LogError("cannot stream audio clip " + v.clip->name() + ": " + Mix_GetError());
            return false;
        }
        musicClip_ = v.clip;
        // The stream reads these bytes as it plays, so they are held until ReleaseMusic.
        musicBytes_ = v.clip->data();
    }
    Mix_VolumeMusic(ToMixVolume(v.volume * masterVolume_));
    // Used for its start position, which Mix_PlayMusic does not take; the fade itself lasts 0 ms.
    if (Mix_FadeInMusicPos(music_, v.loop ? -1 : 0, 0, from) != 0) {
        engine::Debug::LogError("cannot play audio clip " + v.clip->name() + ": " + Mix_GetError());
        return false;
    }
    if (Held(v)) Mix_PauseMusic();
    musicVoice_ = id;
    v.onMusic = true;
    return true;
}

// Ends the main sound but leaves one-shots playing and the stream loaded. Harmless on a voice with
// nothing playing, as Owns turns down an empty Sound.
void SdlAudioBackend::HaltMain(Voice& v) {
    if (v.onMusic) {
        Mix_HaltMusic();
        musicVoice_ = 0;
        v.onMusic = false;
    }
    HaltChannel(v.main.channel, v.main.token);
    if (v.main.tail) Mix_FreeChunk(v.main.tail);
    v.main = Sound{};
}

void SdlAudioBackend::ReleaseMusic() {
    if (music_) {
        Mix_HaltMusic();
        Mix_FreeMusic(music_);
    }
    music_ = nullptr;
    musicClip_.reset();
    // Let go after Mix_FreeMusic, since the stream may read from them until then.
    musicBytes_.reset();
    musicVoice_ = 0;
}

// Brings the voice's clock up to now: with a stamp of 10.0 and now at 10.5, time grows by 0.5. A
// held voice moves its stamp alone, so the pause is not counted later. Call it before a change to
// the pause state, or the time since the stamp is counted under the wrong one.
void SdlAudioBackend::Settle(Voice& v, double now) {
    if (v.active && !v.onMusic && !Held(v)) v.time += now - v.stamp;
    v.stamp = now;
}

void SdlAudioBackend::ApplyPause(Voice& v) {
    const bool held = Held(v);
    auto apply = [&](const Sound& s) {
        if (!Owns(s.channel, s.token)) return;
        if (held) {
            Mix_Pause(s.channel);
        } else {
            Mix_Resume(s.channel);
        }
    };
    apply(v.main);
    for (const Sound& s : v.oneShots) apply(s);
    if (v.onMusic) {
        if (held) {
            Mix_PauseMusic();
        } else {
            Mix_ResumeMusic();
        }
    }
}

void SdlAudioBackend::ApplyVolume(Voice& v) {
    if (Owns(v.main.channel, v.main.token)) Mix_Volume(v.main.channel, ToMixVolume(v.volume * masterVolume_));
    // One-shots keep the volume they were played with; changing the voice's volume does not reach
    // them, changing the master does.
    for (const Sound& s : v.oneShots)
        if (Owns(s.channel, s.token)) Mix_Volume(s.channel, ToMixVolume(s.volume * masterVolume_));
    if (v.onMusic) Mix_VolumeMusic(ToMixVolume(v.volume * masterVolume_));
}

// --- AudioBackend ------------------------------------------------------------------------------

void SdlAudioBackend::Play(VoiceId id, const std::shared_ptr<AudioClip>& clip, double fromSeconds, bool loop,
                           float volume) {
    // Creates the voice on first use. The other calls, apart from PlayOneShot, ignore an id they
    // do not know.
    Voice& v = voices_[id];
    HaltMain(v);
    v.clip = clip;
    v.loop = loop;
    v.volume = volume;
    v.paused = false;
    v.active = clip != nullptr;
    v.time = ClampToClip(clip, fromSeconds);
    v.stamp = Now();
    ApplyPause(v);  // a new play releases the voice's held one-shots too
    if (!v.active) return;
    // There is one stream for all voices: while another voice has it, a long clip is decoded whole
    // instead.
    const bool streamFree = musicVoice_ == 0 || musicVoice_ == id;
    if (!(IsStreamed(*clip) && streamFree && StartMusic(v, id, v.time))) StartChunk(v, v.time);
}

// The voice keeps its entry, clip and volume; Release is what removes it.
void SdlAudioBackend::Stop(VoiceId id) {
    auto it = voices_.find(id);
    if (it == voices_.end()) return;
    Voice& v = it->second;
    HaltMain(v);
    for (const Sound& s : v.oneShots) HaltChannel(s.channel, s.token);
    v.oneShots.clear();
    v.active = false;
    v.paused = false;
    v.time = 0.0;
}

void SdlAudioBackend::SetPaused(VoiceId id, bool paused) {
    auto it = voices_.find(id);
    if (it == voices_.end()) return;
    Voice& v = it->second;
    // Before the flag changes, so the time up to now counts as played or paused, whichever it was.
    Settle(v, Now());
    v.paused = paused;
    ApplyPause(v);
}

void SdlAudioBackend::Seek(VoiceId id, double seconds) {
    auto it = voices_.find(id);
    if (it == voices_.end() || !it->second.active) return;
    Voice& v = it->second;
    v.time = ClampToClip(v.clip, seconds);
    v.stamp = Now();
    if (v.onMusic) {
        if (Mix_SetMusicPosition(v.time) != 0)
            engine::Debug::LogError(std::string("cannot seek the music: ") + Mix_GetError());
        return;
    }
    HaltChannel(v.main.channel, v.main.token);
    if (v.main.tail) Mix_FreeChunk(v.main.tail);
    StartChunk(v, v.time);
}

void SdlAudioBackend::SetLoop(VoiceId id, bool loop) {
    auto it = voices_.find(id);
    if (it == voices_.end()) return;
    Voice& v = it->second;
    if (v.loop == loop) return;
    v.loop = loop;
    // The stream takes its loop count when it starts: start it again where it is. A chunk is
    // taken care of when the clock reaches the clip's end.
    if (v.active && v.onMusic && music_) {
        // A negative position means the decoder cannot tell; the time from the last Advance or
        // seek stands in.
        const double at = Mix_GetMusicPosition(music_);
        Mix_FadeInMusicPos(music_, loop ? -1 : 0, 0, at >= 0 ? at : v.time);
        if (Held(v)) Mix_PauseMusic();
    }
}

void SdlAudioBackend::SetVolume(VoiceId id, float volume) {
    auto it = voices_.find(id);
    if (it == voices_.end()) return;
    it->second.volume = volume;
    ApplyVolume(it->second);
}

void SdlAudioBackend::PlayOneShot(VoiceId id, const std::shared_ptr<AudioClip>& clip, float volume) {
    if (!clip || clip->lengthAsDouble() <= 0.0) return;
    Voice& v = voices_[id];
    Mix_Chunk* chunk = ChunkFor(clip);
    if (!chunk) return;
    Sound s;
    s.volume = volume;
    // Holding the clip keeps DropUnusedChunks from freeing the chunk while it sounds.
    s.clip = clip;
    s.channel = StartChannel(chunk, 0, volume * masterVolume_, Held(v), s.token);
    if (s.channel >= 0) v.oneShots.push_back(std::move(s));
}

void SdlAudioBackend::Release(VoiceId id) {
    auto it = voices_.find(id);
    if (it == voices_.end()) return;
    // Read before Stop, which clears the flag.
    const bool heldStream = it->second.onMusic;
    Stop(id);
    voices_.erase(it);
    // A use count of 1 means that musicClip_ is the clip's last holder, so the loaded stream is
    // let go as well.
    if (heldStream || (musicClip_ && musicClip_.use_count() == 1)) ReleaseMusic();
}

AudioVoiceState SdlAudioBackend::GetState(VoiceId id) const {
    AudioVoiceState s;
    auto it = voices_.find(id);
    if (it == voices_.end()) return s;
    const Voice& v = it->second;
    s.active = v.active;
    s.paused = v.active && v.paused;
    // The time as of the last Advance, seek or pause change; it is not worked out afresh here.
    s.time = v.active ? v.time : 0.0;
    for (const Sound& o : v.oneShots)
        if (Owns(o.channel, o.token) && Mix_Playing(o.channel)) s.oneShotPlaying = true;
    return s;
}

void SdlAudioBackend::SetMasterVolume(float volume) {
    masterVolume_ = volume;
    for (auto& [id, v] : voices_) ApplyVolume(v);
}

void SdlAudioBackend::SetListenerPaused(bool paused) {
    if (paused == listenerPaused_) return;
    const double now = Now();
    // Settles all voices under the old state before the flag flips, then pauses or resumes their
    // sounds under the new one.
    for (auto& [id, v] : voices_) Settle(v, now);
    listenerPaused_ = paused;
    for (auto& [id, v] : voices_) ApplyPause(v);
}

// The frame time passed in is ignored: the mixer plays in real time, so the clock must too, even
// when the engine shortens a frame.
void SdlAudioBackend::Advance(double) {
    const double now = Now();
    for (auto& [id, v] : voices_) {
        v.oneShots.erase(
            std::remove_if(v.oneShots.begin(), v.oneShots.end(),
                           [&](const Sound& s) { return !Owns(s.channel, s.token) || !Mix_Playing(s.channel); }),
            v.oneShots.end());
        if (!v.active) continue;
        if (v.onMusic) {
            // Stays true while the music is paused, so a held stream is not taken for a finished
            // one.
            if (!Mix_PlayingMusic()) {
                // Played to its end (a looping stream never gets here).
                v.onMusic = false;
                musicVoice_ = 0;
                v.active = false;
                v.time = 0.0;
                continue;
            }
            const double at = Mix_GetMusicPosition(music_);
            if (at >= 0) v.time = ClampToClip(v.clip, at);
            v.stamp = now;
            continue;
        }
        Settle(v, now);
        const double len = v.clip ? v.clip->lengthAsDouble() : 0.0;
        // An empty clip ends at the first Advance, which also keeps a length of 0 out of the fmod
        // below.
        if (len <= 0.0) {
            HaltMain(v);
            v.active = false;
            v.time = 0.0;
        } else if (v.time >= len) {
            if (v.loop) {
                // Keeps the overshoot: a time of 2.01 in a 2 s clip becomes 0.01.
                v.time = std::fmod(v.time, len);
                // The sound was a tail, or began before looping was turned on, so it plays once
                // and has to be started again. From 0.0 the whole chunk is used and the mixer
                // repeats it from then on.
                if (!v.main.repeats) {
                    HaltMain(v);
                    StartChunk(v, 0.0);
                }
            } else {
                // Played to the end: the voice stops and its position returns to the start.
                HaltMain(v);
                v.active = false;
                v.time = 0.0;
            }
        }
    }
    if (++framesSinceSweep_ >= kSweepEveryFrames) {
        framesSinceSweep_ = 0;
        DropUnusedChunks();
    }
}

void SdlAudioBackend::Reset() {
    // -1 halts every channel, so nothing is sounding when the chunks are freed.
    Mix_HaltChannel(-1);
    // Tails go before the chunks whose samples they point into, and before the voices that hold
    // the pointers.
    for (auto& [id, v] : voices_)
        if (v.main.tail) Mix_FreeChunk(v.main.tail);
    voices_.clear();
    ReleaseMusic();
    for (auto& [clip, entry] : chunks_)
        if (entry.chunk) Mix_FreeChunk(entry.chunk);
    chunks_.clear();
    std::fill(channelOwner_.begin(), channelOwner_.end(), 0);
    masterVolume_ = 1.0f;
    listenerPaused_ = false;
    framesSinceSweep_ = 0;
}

}  // namespace platform
