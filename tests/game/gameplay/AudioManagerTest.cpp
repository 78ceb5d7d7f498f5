// The audio manager's switches and sources: effects off makes no source, replay restarts a playing
// effect, the music time without a source, and a level's music behind the menu and in a run.

#include <gtest/gtest.h>

#include "GameplayFixture.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/SceneManager.h"
#include "engine/resources/Resources.h"
#include "game/gameplay/AudioManager.h"
#include "game/gameplay/GameManager.h"

namespace gameplay_test {
namespace {

using game::AudioManager;

// Drives the one AudioManager through its switches, turnSound and turnBGM, and looks at the
// AudioSource components it puts on its own game object. Effects are kept in audioDict by name,
// with one source for a name, made when it is first played. Music has the single slot BGM, which
// LoadMusic fills and the other music calls work on. Time is stepped with the fixture's frames, 30
// of them being about half a second.
class Starter : public engine::MonoBehaviour {};

class AudioManagerTest : public GameplayTest {
protected:
    AudioManager* audio() { return AudioManager::Instance(); }
    // Counts effect and music sources alike, as both sit on the manager's object.
    size_t sources() { return audio()->gameObject()->GetComponents<engine::AudioSource>().size(); }
};

TEST_F(AudioManagerTest, InstanceIsOnePersistentObjectWithAListener) {
    AudioManager* a = audio();
    EXPECT_EQ(a, audio());
    EXPECT_EQ(a->gameObject()->name(), "AudioManager");
    EXPECT_EQ(a->gameObject()->scene(), engine::SceneManager::PersistentScene());
    EXPECT_NE(a->GetComponent<engine::AudioListener>(), nullptr);
}

TEST_F(AudioManagerTest, EffectsOffMakeNoSourceAndTheFirstPlayAfterSwitchingOnDoes) {
    // The second argument asks for a restart if the effect is playing, the third for looping. The
    // switch is still off here, so the call leaves no entry in audioDict.
    audio()->PlaySound(game::SoundName::btn, true, false);
    EXPECT_TRUE(audio()->audioDict.empty());
    EXPECT_EQ(sources(), 0u);

    audio()->turnSound = true;
    audio()->PlaySound(game::SoundName::btn, true, false);
    // The enum value btn leads to the name "tap", so a later call with that string finds the same
    // entry.
    ASSERT_EQ(audio()->audioDict.count("tap"), 1u);
    engine::AudioSource* tap = audio()->audioDict["tap"].get();
    EXPECT_EQ(sources(), 1u);
    ASSERT_NE(tap->clip(), nullptr) << "the clip from Audios/Effs/tap";
    EXPECT_EQ(tap->clip(), engine::Resources::Load<engine::AudioClip>("Audios/Effs/tap")) << "the asset, not a copy";
    EXPECT_GT(tap->clip()->length(), 0.0f);
    EXPECT_TRUE(tap->isPlaying());
    EXPECT_FALSE(tap->loop());

    // The same name reuses its source; a missing clip leaves a silent source.
    audio()->PlaySound("tap", true, true);
    EXPECT_EQ(sources(), 1u);
    EXPECT_TRUE(tap->loop());
    audio()->PlaySound("noSuchEffect", true, false);
    EXPECT_EQ(sources(), 2u);
    EXPECT_EQ(audio()->audioDict["noSuchEffect"]->clip(), nullptr);
    EXPECT_FALSE(audio()->audioDict["noSuchEffect"]->isPlaying());
}

TEST_F(AudioManagerTest, ReplayRestartsAPlayingEffectAndPlainPlayLeavesIt) {
    audio()->turnSound = true;
    audio()->PlaySound("star", true, false);
    engine::AudioSource* star = audio()->audioDict["star"].get();
    // Ten seconds of samples, so the effect is still playing after the 30 frames below.
    star->set_clip(engine::AudioClip::Create("long", 10 * 44100, 1, 44100));
    star->Play();
    Frames(30);
    const float playedFor = star->time();
    // 30 frames give 0.5 s, and the tolerance is a little more than one frame of about 0.017 s.
    EXPECT_NEAR(playedFor, 0.5f, 0.02f);

    audio()->PlaySound("star", false, false);
    EXPECT_TRUE(star->isPlaying());
    EXPECT_NEAR(star->time(), playedFor, 1e-4f);

    audio()->PlaySound("star", true, false);
    EXPECT_TRUE(star->isPlaying());
    EXPECT_NEAR(star->time(), 0.0f, 1e-4f);
}

TEST_F(AudioManagerTest, MusicCallsWithoutASourceDoNothing) {
    EXPECT_EQ(audio()->GetMusicTime(), 0.0f);
    // With no source the time is not remembered either: GetMusicTime still gives 0 below.
    audio()->SetMusicTime(12.0f);
    audio()->PlayMusic(false);
    audio()->PlayMusic();
    audio()->PauseMusic();
    audio()->StopMusic();
    audio()->SetBgmVolume(0.3f);
    EXPECT_EQ(audio()->GetMusicTime(), 0.0f);
    EXPECT_FALSE(audio()->BGM);
}

TEST_F(AudioManagerTest, LevelMusicPlaysBehindTheMenuOnlyWithMusicOnButAlwaysInARun) {
    for (bool musicOn : {false, true}) {
        SCOPED_TRACE(musicOn ? "music on" : "music off");
        engine::Engine::Instance().Reset();
        // Set after Reset, so that it applies to the manager this round uses, and before MakeLine,
        // which installs the music and with it the choice of whether to play it.
        audio()->turnBGM = musicOn;
        Floor(-2, 100);
        MakeLine();  // installs the level's music, looping
        engine::AudioSource* bgm = audio()->BGM.get();
        ASSERT_NE(bgm, nullptr);
        EXPECT_EQ(bgm->clip()->length(), kMusicSeconds);
        EXPECT_TRUE(bgm->loop());
        Frames(30);
        EXPECT_EQ(bgm->isPlaying(), musicOn);

        game::GameManager::Instance()->gameStart();
        Frames(30);
        EXPECT_TRUE(bgm->isPlaying());
        // The run turns off the looping that the menu used.
        EXPECT_FALSE(bgm->loop());
        EXPECT_NEAR(audio()->GetMusicTime(), line->timeCount, 0.1f);
    }
}

TEST_F(AudioManagerTest, LoadMusicReplacesTheMusicSource) {
    audio()->turnBGM = true;
    auto* starter = engine::GameObject::Create("Starter")->AddComponent<Starter>();
    // LoadMusic only returns a coroutine, so a live behaviour has to run it. BGM is checked with
    // no frame in between, so the source must be set up within StartCoroutine itself.
    starter->StartCoroutine(audio()->LoadMusic(engine::AudioClip::Create("a", 44100, 1, 44100), false));
    engine::AudioSource* first = audio()->BGM.get();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isPlaying());
    starter->StartCoroutine(audio()->LoadMusic(game::MusicName::Canon, true));
    EXPECT_TRUE(first->IsDestroyed());
    ASSERT_TRUE(audio()->BGM);
    EXPECT_NE(audio()->BGM.get(), first);
    ASSERT_NE(audio()->BGM->clip(), nullptr) << "the clip from Audios/Canon";
    EXPECT_EQ(audio()->BGM->clip(), engine::Resources::Load<engine::AudioClip>("Audios/Canon")) << "the asset itself";
    EXPECT_GT(audio()->BGM->clip()->length(), 10.0f);
    // A destroyed component leaves its object when a frame runs, so the count is taken after one.
    // A result of 1 means the old source was replaced, not joined by a second.
    Frame();
    EXPECT_EQ(sources(), 1u);

    // Moves away from the start, so that the 0 below shows that PlayMusic(true) rewinds.
    audio()->BGM->set_time(5.0f);
    audio()->PlayMusic(true);
    EXPECT_NEAR(audio()->GetMusicTime(), 0.0f, 1e-4f);
    EXPECT_TRUE(audio()->BGM->loop());
}

}  // namespace
}  // namespace gameplay_test
