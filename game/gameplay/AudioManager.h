#pragma once
// The process's one sound object: the music source, which plays the current level's music and
// which the line keeps in step with its run clock, and one effect source per effect name, made the
// first time that name is played. `turnBGM` and `turnSound` are the saved music and effect switches.
// Survives scene loads; main thread only.

#include <map>
#include <memory>
#include <string>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/MonoBehaviour.h"
#include "engine/core/Object.h"
#include "game/gameplay/MusicName.h"
#include "game/gameplay/SoundName.h"

namespace game {

class AudioManager : public engine::MonoBehaviour {
public:
    /// Resource folder of the music clips ("Audios/" + music name).
    static constexpr const char* kMusicPath = "Audios/";
    /// Resource folder of the effect clips ("Audios/Effs/" + effect name).
    static constexpr const char* kEffectPath = "Audios/Effs/";

    /// The manager; made on first use on a new object "AudioManager" (with an audio listener)
    /// that survives scene loads.
    static AudioManager* Instance();

    /// The music switch: a level's music plays behind the menu only while it is on.
    bool turnBGM = false;
    /// The effect switch: with it off no effect plays and no effect source is made.
    bool turnSound = false;
    /// The music source, replaced each time a level scene starts; null before the first.
    engine::Ref<engine::AudioSource> BGM;
    /// One effect source per effect name, made at its first play and never removed.
    std::map<std::string, engine::Ref<engine::AudioSource>> audioDict;

    void Awake() override;

    /// Plays the effect `name` (while effects are on), restarting it if it is still playing and
    /// `isRePlay` is set. A missing clip leaves the source silent.
    void PlaySound(const std::string& name, bool isRePlay, bool isLoop);
    /// Stops the effect's source, if there is one.
    void StopSound(const std::string& name);
    /// Volume in [0, 1] of every effect source.
    void SetSoundVolume(float value);
    /// Volume in [0, 1] of the music source, if there is one.
    void SetBgmVolume(float value);

    /// A routine that installs a new music source with the clip at "Audios/" + `musicName` and
    /// starts it when the music switch is on. Its work is done before its first wait.
    engine::Routine LoadMusic(std::string musicName, bool isLoop);
    /// The same with a clip (shared: the source plays this clip object).
    engine::Routine LoadMusic(std::shared_ptr<engine::AudioClip> clip, bool isLoop);

    /// Plays the music from the start with the given looping, whatever the music switch.
    void PlayMusic(bool loop);
    /// Plays the music with looping on, from where it stands.
    void PlayMusic();
    void StopMusic();
    void PauseMusic();
    /// The music's playing position in seconds; 0 without a music source.
    float GetMusicTime() const;
    /// Moves the music to `time` seconds (kept within the clip by the source), if there is a source.
    void SetMusicTime(float time);
    /// Plays `source` when effects are on.
    void PlayAudio(engine::AudioSource* source);

    /// The clip asset at resource path `path`, shared with the resources (what a source plays);
    /// null when there is none.
    static std::shared_ptr<engine::AudioClip> LoadClip(const std::string& path);

private:
    void InstallMusic(std::shared_ptr<engine::AudioClip> clip, bool isLoop);
};

}  // namespace game
