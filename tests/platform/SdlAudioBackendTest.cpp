// The SDL_mixer backend on SDL's dummy driver: the music streams and reports the mixer's own
// position, effects play on channels timed by the wall clock, and both keep the rules the
// headless backend keeps (clip lengths from the files, stop at the end, hold while paused).
// Sound really plays here (on the dummy device), so the checks wait real time.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/HeadlessAudioBackend.h"
#include "engine/core/GameObject.h"
#include "platform/sdl/FramePacer.h"
#include "platform/sdl/SdlAudioBackend.h"
#include "support/EngineTest.h"

using namespace engine;

namespace {

const std::string kAudios = std::string(CADENZO_BUILD_DIR) + "/resources/Audios/";
// The music as the engine reports it may be off by this much (what the game tolerates).
constexpr double kMusicTolerance = 0.1;

std::shared_ptr<AudioClip> LoadClip(const std::string& relative) {
    AudioClipLoadResult r = AudioClip::Load(kAudios + relative);
    EXPECT_TRUE(r.success) << r.error << " (build the cadenzo_resources target)";
    return r.clip;
}

class SdlAudioBackendTest : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        platform::SdlAudioOptions options;
        options.forceDummy = true;
        std::string error;
        auto backend = platform::SdlAudioBackend::Create(options, &error);
        if (!backend) GTEST_SKIP() << "no audio mixer: " << error;
        backend_ = backend.get();
        AudioSystem::Instance().SetBackend(std::move(backend));
    }
    void TearDown() override {
        EngineTest::TearDown();
        AudioSystem::Instance().SetBackend(nullptr);
    }

    static AudioSource* Source(std::shared_ptr<AudioClip> clip) {
        auto* s = GameObject::Create("Source")->AddComponent<AudioSource>();
        s->set_playOnAwake(false);
        s->set_clip(std::move(clip));
        return s;
    }

    // Steps frames of the real time passing for about `seconds`; returns the wall time of the last
    // frame's start, when the positions were read.
    static double RunFor(double seconds) {
        const double until = platform::FramePacer::SteadySeconds() + seconds;
        double last = platform::FramePacer::SteadySeconds();
        for (;;) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            const double now = platform::FramePacer::SteadySeconds();
            Engine::Instance().Step(static_cast<float>(now - last));
            last = now;
            if (now >= until) return now;
        }
    }

    platform::SdlAudioBackend* backend_ = nullptr;
};

TEST_F(SdlAudioBackendTest, MusicStreamsAndKeepsTheMixersPositionThroughPlaySeekAndPause) {
    ASSERT_EQ(backend_->driverName(), "dummy");
    std::shared_ptr<AudioClip> clip = LoadClip("Minuet.ogg");
    ASSERT_TRUE(clip);
    AudioSource* music = Source(clip);
    music->Play();
    const double started = platform::FramePacer::SteadySeconds();
    EXPECT_EQ(backend_->musicVoice(), music->voiceId()) << "a long Ogg clip streams as the music";
    EXPECT_FLOAT_EQ(music->time(), 0.0f);

    double at = RunFor(0.5);
    EXPECT_TRUE(music->isPlaying());
    EXPECT_NEAR(music->time(), at - started, kMusicTolerance);

    music->set_time(30.0f);
    EXPECT_FLOAT_EQ(music->time(), 30.0f) << "a seek reads back as set within the frame";
    const double sought = platform::FramePacer::SteadySeconds();
    at = RunFor(0.3);
    EXPECT_NEAR(music->time(), 30.0 + (at - sought), kMusicTolerance);

    music->Pause();
    const float held = music->time();
    RunFor(0.3);
    EXPECT_FALSE(music->isPlaying());
    EXPECT_NEAR(music->time(), held, 0.03) << "a paused stream holds its place";
    music->UnPause();
    const double resumed = platform::FramePacer::SteadySeconds();
    at = RunFor(0.2);
    EXPECT_NEAR(music->time(), held + (at - resumed), kMusicTolerance);

    music->Stop();
    EXPECT_FALSE(music->isPlaying());
    EXPECT_FLOAT_EQ(music->time(), 0.0f);
    EXPECT_EQ(backend_->musicVoice(), 0u) << "a stopped source frees the stream";
}

TEST_F(SdlAudioBackendTest, ClipLengthsAndTheEndOfPlayAreTheHeadlessBackendsToo) {
    std::shared_ptr<AudioClip> clip = LoadClip("Minuet.ogg");
    ASSERT_TRUE(clip);
    AudioSource* music = Source(clip);
    music->Play();
    // The decoder that plays the stream agrees with the headers both backends read.
    EXPECT_NEAR(backend_->musicDuration(), clip->lengthAsDouble(), 0.01);

    // Played to its end, a clip stops and its time returns to 0: the same with either backend.
    auto playOut = [&](AudioSource* s) {
        s->Play();
        s->set_time(s->clip()->length() - 0.15f);
        RunFor(0.4);
        return std::make_pair(s->isPlaying(), s->time());
    };
    const auto withSdl = playOut(music);
    AudioSystem::Instance().SetBackend(std::make_unique<HeadlessAudioBackend>());
    backend_ = nullptr;
    AudioSource* headless = Source(clip);
    EXPECT_FLOAT_EQ(headless->clip()->length(), music->clip()->length());
    const auto withHeadless = playOut(headless);
    EXPECT_EQ(withSdl, withHeadless);
    EXPECT_EQ(withSdl, std::make_pair(false, 0.0f));
}

TEST_F(SdlAudioBackendTest, EffectsPlayOnChannelsTimedByTheWallClockAndSeekPartWay) {
    std::shared_ptr<AudioClip> complete = LoadClip("Effs/complete.wav");  // 1.7 s
    std::shared_ptr<AudioClip> tap = LoadClip("Effs/tap.wav");            // 0.07 s
    ASSERT_TRUE(complete && tap);
    AudioSource* effect = Source(complete);
    effect->Play();
    const double started = platform::FramePacer::SteadySeconds();
    EXPECT_EQ(backend_->musicVoice(), 0u) << "an effect does not take the music stream";
    double at = RunFor(0.2);
    EXPECT_NEAR(effect->time(), at - started, 0.03);

    effect->set_time(1.5f);
    EXPECT_FLOAT_EQ(effect->time(), 1.5f);
    RunFor(0.3);
    EXPECT_FALSE(effect->isPlaying()) << "stopped at the clip's length";
    EXPECT_FLOAT_EQ(effect->time(), 0.0f);

    effect->PlayOneShot(tap);
    EXPECT_TRUE(effect->isPlaying()) << "a one-shot sounds on its own channel";
    RunFor(0.25);
    EXPECT_FALSE(effect->isPlaying()) << "and ends with its sound";
}

TEST_F(SdlAudioBackendTest, ASecondPieceOfMusicPlaysAsAnEffectAndTheListenerPauseHoldsBoth) {
    std::shared_ptr<AudioClip> minuet = LoadClip("Minuet.ogg");
    std::shared_ptr<AudioClip> canon = LoadClip("Canon.ogg");
    ASSERT_TRUE(minuet && canon);
    AudioSource* first = Source(minuet);
    AudioSource* second = Source(canon);
    first->Play();
    second->Play();
    EXPECT_EQ(backend_->musicVoice(), first->voiceId());
    RunFor(0.2);
    EXPECT_TRUE(first->isPlaying());
    EXPECT_TRUE(second->isPlaying()) << "the first keeps the stream, the second is not cut off";
    EXPECT_GT(second->time(), 0.1f);

    AudioSystem::Instance().SetListenerPaused(true);
    const float a = first->time(), b = second->time();
    RunFor(0.3);
    EXPECT_NEAR(first->time(), a, 0.03);
    EXPECT_NEAR(second->time(), b, 0.03);
    AudioSystem::Instance().SetListenerPaused(false);
    RunFor(0.2);
    EXPECT_GT(first->time(), a + 0.1f);
    EXPECT_GT(second->time(), b + 0.1f);

    Object::Destroy(first->gameObject());
    RunFor(0.05);
    EXPECT_EQ(backend_->musicVoice(), 0u) << "a destroyed source gives the stream back";
    EXPECT_TRUE(second->isPlaying());
}

}  // namespace
