#pragma once
// The audio side of the frame: holds the backend (headless unless the desktop backend installs
// its own), advances it at the start of every frame, and keeps the listener's volume and pause.
//
// Playback is real time, as on the platform: sound plays on the device's clock whatever the
// game's time scale, so the headless backend advances by the frame's unscaled seconds. It does so
// in BeginFrame, together with the frame clock: during the frame's Update a source's time is the
// time at the start of this frame, the same instant `Time::time` describes, so code that keeps
// music in step with a game clock compares like with like (and a time set during a frame reads
// back unchanged until the next frame advances both).

#include <memory>

#include "engine/audio/AudioBackend.h"
#include "engine/core/Engine.h"

namespace engine {

class AudioSystem final : public Subsystem {
public:
    /// The one instance; it joins the frame loop when the program starts.
    static AudioSystem& Instance();

    AudioBackend& backend() { return *backend_; }
    /// Installs a backend (nullptr: the headless one). Do this before any source plays: voices of
    /// the previous backend are forgotten.
    void SetBackend(std::unique_ptr<AudioBackend> backend);

    /// A new voice id for a source (never reused).
    AudioBackend::VoiceId NewVoice() { return nextVoice_++; }

    float listenerVolume() const { return listenerVolume_; }
    void SetListenerVolume(float volume);
    bool listenerPaused() const { return listenerPaused_; }
    void SetListenerPaused(bool paused);

    void BeginFrame() override;
    void Reset() override;

private:
    AudioSystem();
    std::unique_ptr<AudioBackend> backend_;
    AudioBackend::VoiceId nextVoice_ = 1;
    float listenerVolume_ = 1.0f;
    bool listenerPaused_ = false;
};

}  // namespace engine
