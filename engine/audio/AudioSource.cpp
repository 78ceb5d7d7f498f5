/*
 * Turns a source's settings and calls into commands for one backend voice, whose id is drawn at
 * construction and released on destruction. Whether the clip is active or paused, and where it
 * stands, is kept by the backend and asked for afresh through State(). The source keeps clip, loop
 * flag, volume and mute, and hands them over with each Play. startTime_ matters only while the
 * clip is stopped: set_time stores it, and Play uses it once and clears it.
 */
#include "engine/audio/AudioSource.h"

#include <algorithm>

#include "engine/audio/AudioSystem.h"
#include "engine/reflect/ComponentRegistry.h"

namespace engine {

namespace {
AudioBackend& Backend() { return AudioSystem::Instance().backend(); }
}  // namespace

AudioSource::AudioSource() : voice_(AudioSystem::Instance().NewVoice()) {}

// Draws a voice of its own, so the copy and the original never steer each other's playback;
// startTime_ stays 0.
AudioSource::AudioSource(const AudioSource& other)
    : Behaviour(other),
      clip_(other.clip_),
      clipAsset_(other.clipAsset_),
      loop_(other.loop_),
      volume_(other.volume_),
      mute_(other.mute_),
      playOnAwake_(other.playOnAwake_),
      voice_(AudioSystem::Instance().NewVoice()) {}

AudioSource::~AudioSource() { Backend().Release(voice_); }

AudioVoiceState AudioSource::State() const { return Backend().GetState(voice_); }

float AudioSource::EffectiveVolume() const { return mute_ ? 0.0f : volume_; }

void AudioSource::InternalEnable() {
    // The base call runs OnEnable first, so a clip set there is the one playOnAwake starts.
    Behaviour::InternalEnable();
    if (playOnAwake_ && clip_) Play();
}

void AudioSource::InternalDisable() {
    Stop();
    Behaviour::InternalDisable();
}

void AudioSource::set_clip(std::shared_ptr<AudioClip> clip) {
    if (clip == clip_) return;
    Stop();
    clip_ = std::move(clip);
    clipAsset_.reset();
}

void AudioSource::set_clipAsset(Ref<AudioClip> asset) {
    std::shared_ptr<AudioClip> shared = SharedFrom(asset);
    if (!shared && asset) shared = std::make_shared<AudioClip>(*asset);
    set_clip(std::move(shared));
    // Assigned last, because set_clip clears clipAsset_ whenever the clip changes.
    clipAsset_ = asset;
}

void AudioSource::set_loop(bool loop) {
    loop_ = loop;
    Backend().SetLoop(voice_, loop);
}

void AudioSource::set_volume(float volume) {
    volume_ = std::clamp(volume, 0.0f, 1.0f);
    Backend().SetVolume(voice_, EffectiveVolume());
}

void AudioSource::set_mute(bool mute) {
    // volume_ is left alone, so unmuting brings back the old level, even one set while muted.
    mute_ = mute;
    Backend().SetVolume(voice_, EffectiveVolume());
}

void AudioSource::Play() {
    if (!clip_ || !isActiveAndEnabled()) return;
    const AudioVoiceState s = State();
    if (s.active && s.paused) {
        UnPause();
        return;
    }
    // With set_time(2.5) on a stopped 10 s clip, Play starts at 2.5; a second Play while it sounds
    // starts at 0.
    const double from = s.active ? 0.0 : startTime_;
    startTime_ = 0.0;
    Backend().Play(voice_, clip_, from, loop_, EffectiveVolume());
}

void AudioSource::Stop() {
    startTime_ = 0.0;
    Backend().Stop(voice_);
}

void AudioSource::Pause() {
    const AudioVoiceState s = State();
    if ((s.active || s.oneShotPlaying) && !s.paused) Backend().SetPaused(voice_, true);
}

void AudioSource::UnPause() { Backend().SetPaused(voice_, false); }

bool AudioSource::isPlaying() const {
    const AudioVoiceState s = State();
    return !s.paused && (s.active || s.oneShotPlaying);
}

float AudioSource::time() const {
    const AudioVoiceState s = State();
    return static_cast<float>(s.active ? s.time : startTime_);
}

void AudioSource::set_time(float seconds) {
    const double len = clip_ ? clip_->lengthAsDouble() : 0.0;
    // For a 10 s clip, 12 becomes 10 and -1 becomes 0; without a clip the result is 0.
    const double t = std::clamp(static_cast<double>(seconds), 0.0, len);
    if (State().active) {
        Backend().Seek(voice_, t);
    } else {
        startTime_ = t;
    }
}

void AudioSource::PlayOneShot(const std::shared_ptr<AudioClip>& clip, float volumeScale) {
    if (!clip || !isActiveAndEnabled()) return;
    Backend().PlayOneShot(voice_, clip, EffectiveVolume() * std::max(0.0f, volumeScale));
}

CADENZO_COMPONENT(AudioSource, "AudioSource") {
    field("clip", &AudioSource::clipAsset, &AudioSource::set_clipAsset);
    field("loop", &AudioSource::loop, &AudioSource::set_loop);
    field("volume", &AudioSource::volume, &AudioSource::set_volume);
    field("mute", &AudioSource::mute, &AudioSource::set_mute);
    field("playOnAwake", &AudioSource::playOnAwake, &AudioSource::set_playOnAwake);
}

}  // namespace engine
