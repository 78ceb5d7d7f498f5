#pragma once
// Plays an audio clip on its object: the main clip (play, pause, stop, seek, loop) and one-shots
// on top. Playback runs on the audio backend's clock (real time, unaffected by the time scale; see
// AudioSystem.h). Follows the platform's rules:
//  - Play on a playing source restarts the clip from 0; on a paused one it resumes; otherwise it
//    starts at `time` (0 unless set while stopped).
//  - A clip that plays to its end stops, and its time returns to 0; a looping one wraps.
//  - `time` is clamped to [0, clip length].
//  - Without a clip, or while the source is disabled or its object inactive, Play does nothing.
//  - Disabling the source stops it; enabling it plays the clip again when `playOnAwake` is set.

#include <memory>

#include "engine/audio/AudioBackend.h"
#include "engine/audio/AudioClip.h"
#include "engine/core/Behaviour.h"
#include "engine/core/Object.h"

namespace engine {

class AudioSource final : public Behaviour {
public:
    AudioSource();
    /// A copy (Instantiate) takes the settings, not the playback.
    AudioSource(const AudioSource& other);
    ~AudioSource() override;

    const std::shared_ptr<AudioClip>& clip() const { return clip_; }
    /// Changing the clip stops the source.
    void set_clip(std::shared_ptr<AudioClip> clip);
    /// The clip as a loaded clip asset, as scene and template files name it (null when the clip
    /// was not set this way). Setting it makes the source share the asset (SharedFrom), so the clip
    /// plays on if the asset is unloaded meanwhile; a clip that nothing holds in shared ownership
    /// (made by code) is copied.
    Ref<AudioClip> clipAsset() const { return clipAsset_; }
    void set_clipAsset(Ref<AudioClip> asset);
    bool loop() const { return loop_; }
    void set_loop(bool loop);
    /// [0, 1] (default 1).
    float volume() const { return volume_; }
    void set_volume(float volume);
    bool mute() const { return mute_; }
    void set_mute(bool mute);
    /// Plays the clip whenever the source becomes enabled on an active object (default true).
    bool playOnAwake() const { return playOnAwake_; }
    void set_playOnAwake(bool on) { playOnAwake_ = on; }

    void Play();
    /// Stops the clip and the one-shots; time returns to 0.
    void Stop();
    /// Holds the clip and the one-shots where they are.
    void Pause();
    void UnPause();
    /// The clip or a one-shot is sounding (not while paused).
    bool isPlaying() const;
    /// Playing position of the clip, seconds.
    float time() const;
    /// Seeks (clamped to [0, clip length]); on a stopped source, where the next Play starts.
    void set_time(float seconds);
    /// Plays `clip` once at `volumeScale` x volume, without touching the main clip.
    void PlayOneShot(const std::shared_ptr<AudioClip>& clip, float volumeScale = 1.0f);

    /// The backend's id of this source's voice.
    AudioBackend::VoiceId voiceId() const { return voice_; }

protected:
    void InternalEnable() override;
    void InternalDisable() override;

private:
    float EffectiveVolume() const;
    AudioVoiceState State() const;

    std::shared_ptr<AudioClip> clip_;
    Ref<AudioClip> clipAsset_;  // what clip_ was copied from, until the clip is set otherwise
    bool loop_ = false;
    float volume_ = 1.0f;
    bool mute_ = false;
    bool playOnAwake_ = true;
    double startTime_ = 0.0;  // where Play starts a stopped source
    AudioBackend::VoiceId voice_;
};

}  // namespace engine
