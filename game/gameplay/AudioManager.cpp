/*
 * Plays sound effects and one music track through audio sources added to a single game object that
 * outlives scene changes. Effects get one source per name, created on first use and kept in
 * audioDict; music has one source, BGM, which InstallMusic replaces on each load. turnSound gates
 * PlaySound and PlayAudio, while turnBGM decides only whether a newly installed track starts.
 */
#include "game/gameplay/AudioManager.h"

#include "engine/audio/AudioListener.h"
#include "engine/core/GameObject.h"
#include "engine/reflect/ComponentRegistry.h"
#include "engine/resources/Resources.h"

namespace game {
namespace {
// Reads as null once the manager is destroyed, so Instance then creates a new one.
engine::Ref<AudioManager> s_instance;
}

AudioManager* AudioManager::Instance() {
    if (AudioManager* existing = s_instance.get()) return existing;
    engine::GameObject* go = engine::GameObject::Create("AudioManager");
    AudioManager* manager = go->AddComponent<AudioManager>();
    go->AddComponent<engine::AudioListener>();
    s_instance = manager;
    engine::Object::DontDestroyOnLoad(go);
    return manager;
}

// A manager that wakes without Instance registers itself here; the last one to wake is the one
// Instance returns.
void AudioManager::Awake() { s_instance = this; }

std::shared_ptr<engine::AudioClip> AudioManager::LoadClip(const std::string& path) {
    std::string error;
    return engine::Resources::Load<engine::AudioClip>(path, &error);
}

void AudioManager::PlaySound(const std::string& name, bool isRePlay, bool isLoop) {
    if (!turnSound) return;
    engine::AudioSource* source = nullptr;
    auto it = audioDict.find(name);
    if (it != audioDict.end()) source = it->second.get();
    if (!source) {
        source = gameObject()->AddComponent<engine::AudioSource>();
        source->set_playOnAwake(false);
        source->set_clip(LoadClip(kEffectPath + name));
        audioDict[name] = source;
    }
    source->set_loop(isLoop);
    // A sound already playing continues unless isRePlay is true; the loop setting applies either
    // way.
    if (!source->isPlaying() || isRePlay) source->Play();
}

void AudioManager::StopSound(const std::string& name) {
    auto it = audioDict.find(name);
    if (it != audioDict.end() && it->second) it->second->Stop();
}

// Reaches only the sources created so far.
void AudioManager::SetSoundVolume(float value) {
    for (auto& [name, source] : audioDict)
        if (source) source->set_volume(value);
}

void AudioManager::SetBgmVolume(float value) {
    if (BGM) BGM->set_volume(value);
}

void AudioManager::InstallMusic(std::shared_ptr<engine::AudioClip> clip, bool isLoop) {
    if (BGM) engine::Object::Destroy(BGM.get());
    engine::AudioSource* source = gameObject()->AddComponent<engine::AudioSource>();
    source->set_playOnAwake(false);
    source->set_clip(std::move(clip));
    source->set_loop(isLoop);
    BGM = source;
    // With turnBGM off the track is still installed, so PlayMusic can start it later.
    if (turnBGM) source->Play();
}

// musicName is taken by value because a coroutine can outlive the caller's string.
engine::Routine AudioManager::LoadMusic(std::string musicName, bool isLoop) {
    InstallMusic(LoadClip(kMusicPath + musicName), isLoop);
    co_await engine::NextFrame{};
}

engine::Routine AudioManager::LoadMusic(std::shared_ptr<engine::AudioClip> clip, bool isLoop) {
    InstallMusic(std::move(clip), isLoop);
    co_await engine::NextFrame{};
}

void AudioManager::PlayMusic(bool loop) {
    if (!BGM) return;
    BGM->set_time(0.0f);
    BGM->set_loop(loop);
    BGM->Play();
}

// Always loops and, unlike the overload with an argument, does not rewind to 0.
void AudioManager::PlayMusic() {
    if (!BGM) return;
    BGM->set_loop(true);
    BGM->Play();
}

void AudioManager::StopMusic() {
    if (BGM) BGM->Stop();
}

void AudioManager::PauseMusic() {
    if (BGM) BGM->Pause();
}

float AudioManager::GetMusicTime() const { return BGM ? BGM->time() : 0.0f; }

void AudioManager::SetMusicTime(float time) {
    if (BGM) BGM->set_time(time);
}

void AudioManager::PlayAudio(engine::AudioSource* source) {
    if (turnSound && source) source->Play();
}

CADENZO_COMPONENT(AudioManager, "AudioManager") {
    field("turnBGM", &AudioManager::turnBGM);
    field("turnSound", &AudioManager::turnSound);
}

}  // namespace game
