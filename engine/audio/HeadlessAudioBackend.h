#pragma once
// The audio backend without a sound device: each voice's position follows the frame clock (real
// seconds per frame), ends at the clip's end or wraps when looping, exactly as a device would
// play it. Nothing is decoded; clip lengths come from the files' headers.

#include <unordered_map>
#include <vector>

#include "engine/audio/AudioBackend.h"

namespace engine {

class HeadlessAudioBackend final : public AudioBackend {
public:
    void Play(VoiceId voice, const std::shared_ptr<AudioClip>& clip, double fromSeconds, bool loop,
              float volume) override;
    void Stop(VoiceId voice) override;
    void SetPaused(VoiceId voice, bool paused) override;
    void Seek(VoiceId voice, double seconds) override;
    void SetLoop(VoiceId voice, bool loop) override;
    void SetVolume(VoiceId voice, float volume) override;
    void PlayOneShot(VoiceId voice, const std::shared_ptr<AudioClip>& clip, float volume) override;
    void Release(VoiceId voice) override;
    AudioVoiceState GetState(VoiceId voice) const override;
    void SetMasterVolume(float volume) override { masterVolume_ = volume; }
    void SetListenerPaused(bool paused) override { listenerPaused_ = paused; }
    void Advance(double realSeconds) override;
    void Reset() override;

    /// What the voice would sound at: its volume times the listener's (0 for unknown voices).
    float EffectiveVolume(VoiceId voice) const;
    /// Voices known (sources that have played or set something).
    size_t voiceCount() const { return voices_.size(); }

private:
    struct Voice {
        std::shared_ptr<AudioClip> clip;
        double time = 0.0;
        bool active = false;
        bool paused = false;
        bool loop = false;
        float volume = 1.0f;
        std::vector<double> oneShotsLeft;  // seconds still to play
    };
    std::unordered_map<VoiceId, Voice> voices_;
    float masterVolume_ = 1.0f;
    bool listenerPaused_ = false;
};

}  // namespace engine
