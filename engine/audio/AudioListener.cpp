#include "engine/audio/AudioListener.h"

#include "engine/audio/AudioSystem.h"
#include "engine/reflect/ComponentRegistry.h"

namespace engine {

float AudioListener::volume() { return AudioSystem::Instance().listenerVolume(); }
void AudioListener::set_volume(float volume) { AudioSystem::Instance().SetListenerVolume(volume); }
bool AudioListener::pause() { return AudioSystem::Instance().listenerPaused(); }
void AudioListener::set_pause(bool paused) { AudioSystem::Instance().SetListenerPaused(paused); }

// The volume and pause are global, not the component's: nothing to write.
CADENZO_COMPONENT(AudioListener, "AudioListener") {}

}  // namespace engine
