#pragma once
// What plays sound for the audio sources. Each AudioSource owns one voice, known to the backend by
// the source's voice id: a main clip (played, paused, sought, looped) and any number of
// fire-and-forget one-shots on top. The backend owns the playback clock: the source asks it for
// the time and whether the clip still plays. The headless backend keeps that clock from the
// frame clock; the desktop backend (SDL_mixer) plays the clips and reads its mixer.
// Main thread only.

#include <cstdint>
#include <memory>

namespace engine {

class AudioClip;

/// What a voice is doing right now.
struct AudioVoiceState {
    /// The main clip is playing or paused (false once stopped or played to its end).
    bool active = false;
    bool paused = false;
    /// Position of the main clip, seconds (0 when not active).
    double time = 0.0;
    /// Any one-shot still sounding (paused ones count).
    bool oneShotPlaying = false;
};

class AudioBackend {
public:
    using VoiceId = uint64_t;
    virtual ~AudioBackend() = default;

    /// Starts `clip` on the voice from `fromSeconds` (within the clip), replacing its main clip.
    virtual void Play(VoiceId voice, const std::shared_ptr<AudioClip>& clip, double fromSeconds, bool loop,
                      float volume) = 0;
    /// Ends the main clip and every one-shot of the voice.
    virtual void Stop(VoiceId voice) = 0;
    /// Holds or resumes the main clip and the one-shots of the voice.
    virtual void SetPaused(VoiceId voice, bool paused) = 0;
    /// Moves the main clip to `seconds` (within the clip); ignored when it is not active.
    virtual void Seek(VoiceId voice, double seconds) = 0;
    virtual void SetLoop(VoiceId voice, bool loop) = 0;
    /// The voice's volume in [0, 1], mute already applied.
    virtual void SetVolume(VoiceId voice, float volume) = 0;
    /// Plays `clip` once over whatever the voice plays, at `volume`.
    virtual void PlayOneShot(VoiceId voice, const std::shared_ptr<AudioClip>& clip, float volume) = 0;
    /// The source is gone: forget the voice.
    virtual void Release(VoiceId voice) = 0;
    virtual AudioVoiceState GetState(VoiceId voice) const = 0;

    /// The listener's volume in [0, 1], applied on top of every voice.
    virtual void SetMasterVolume(float volume) = 0;
    /// The listener's pause: every voice holds while set, keeping its state.
    virtual void SetListenerPaused(bool paused) = 0;

    /// Once per frame, at the start of the frame, with the frame's real (unscaled) seconds.
    virtual void Advance(double realSeconds) = 0;
    /// Forgets every voice (Engine::Reset).
    virtual void Reset() = 0;
};

}  // namespace engine
