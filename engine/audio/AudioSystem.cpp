#include "engine/audio/AudioSystem.h"

#include <algorithm>

#include "engine/audio/HeadlessAudioBackend.h"
#include "engine/core/Time.h"

namespace engine {

namespace {
// Joins the frame loop when the program starts, so that registration never happens while the
// engine walks its subsystem list.
[[maybe_unused]] const bool kJoined = (AudioSystem::Instance(), true);
}  // namespace

AudioSystem& AudioSystem::Instance() {
    // Never destroyed: sources freed during static destruction still release their voices safely.
    static AudioSystem* instance = new AudioSystem();
    return *instance;
}

AudioSystem::AudioSystem() : backend_(std::make_unique<HeadlessAudioBackend>()) {
    Engine::Instance().AddSubsystem(this, SubsystemOrder::Audio);
}

void AudioSystem::SetBackend(std::unique_ptr<AudioBackend> backend) {
    backend_ = backend ? std::move(backend) : std::make_unique<HeadlessAudioBackend>();
    backend_->SetMasterVolume(listenerVolume_);
    backend_->SetListenerPaused(listenerPaused_);
}

void AudioSystem::SetListenerVolume(float volume) {
    listenerVolume_ = std::clamp(volume, 0.0f, 1.0f);
    backend_->SetMasterVolume(listenerVolume_);
}

void AudioSystem::SetListenerPaused(bool paused) {
    listenerPaused_ = paused;
    backend_->SetListenerPaused(paused);
}

void AudioSystem::BeginFrame() { backend_->Advance(Time::unscaledDeltaTime()); }

void AudioSystem::Reset() {
    backend_->Reset();
    listenerVolume_ = 1.0f;
    listenerPaused_ = false;
    backend_->SetMasterVolume(1.0f);
    backend_->SetListenerPaused(false);
}

}  // namespace engine
