// Audio sources on the headless backend: playback time follows the real frame clock (not the
// time scale), ends or wraps at the clip's end, pauses, seeks, and reads consistently with the
// frame's clock during Update.

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/HeadlessAudioBackend.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "support/EngineTest.h"
#include "support/TempDir.h"

using namespace engine;

namespace {

// Length of one default Frame() in seconds. Ninety such frames make 1.5 s and six make 0.1 s,
// which is how the expected times below are worked out.
constexpr float kFrame = 1.0f / 60.0f;

class AudioSourceTest : public testing_support::EngineTest {
protected:
    // A source on an active object holding a silent clip of `seconds` (1 kHz frames).
    static AudioSource* MakeSource(float seconds, bool loop = false) {
        // The new object is active, so AddComponent runs the source's enabling at once, before the
        // clip and the loop flag are set.
        GameObject* go = GameObject::Create("Music");
        auto* src = go->AddComponent<AudioSource>();
        // Left on, this would start playback by itself whenever the source is enabled with a clip.
        // With it off, re-enabled and copied sources stay silent until a test calls Play.
        src->set_playOnAwake(false);
        // Length is frames over frequency: 10 s gives 10000 frames at 1000 Hz. The cast drops a
        // fraction of a frame.
        src->set_clip(AudioClip::Create("clip", static_cast<uint64_t>(seconds * 1000), 2, 1000));
        src->set_loop(loop);
        return src;
    }
};

TEST_F(AudioSourceTest, TimeFollowsRealFrameTimeWhateverTheTimeScale) {
    for (float scale : {1.0f, 0.5f, 0.0f}) {
        SCOPED_TRACE(scale);
        // Each scale starts from a fresh engine, so neither the clock nor the source of the
        // previous pass carries over.
        Engine::Instance().Reset();
        AudioSource* src = MakeSource(10);
        Time::set_timeScale(scale);
        src->Play();
        EXPECT_TRUE(src->isPlaying());
        EXPECT_EQ(src->time(), 0.0f) << "a play starts counting from the next frame";
        Frames(90);
        // 90 frames of 1/60 s are 1.5 s at all three scales. At scale 0 game time stands still, so
        // a source driven by scaled time would still read 0 here.
        EXPECT_NEAR(src->time(), 1.5f, 1e-4);
        EXPECT_TRUE(src->isPlaying());
    }
}

TEST_F(AudioSourceTest, ReadDuringUpdateMatchesTheFrameClock) {
    // What the line does: its run clock adds each frame's time; the music must read the same.
    struct Follower : MonoBehaviour {
        Ref<AudioSource> source;
        // A double, so that summing 120 steps adds no float rounding that could use up the 1e-4
        // tolerance.
        double clock = 0;
        double worst = 0;
        void Update() override {
            // The current frame's step is added before the comparison, so the source must already
            // include this frame when Update runs. One that advanced after Update would lag by a
            // whole step, about 0.0167, far over the limit.
            clock += Time::unscaledDeltaTime();
            // Keeps the largest gap seen, so one bad frame fails the test even if later frames
            // agree again.
            worst = std::max(worst, std::abs(clock - source->time()));
        }
    };
    AudioSource* src = MakeSource(10);
    auto* f = src->gameObject()->AddComponent<Follower>();
    f->source = src;
    src->Play();
    Frames(120);
    EXPECT_LT(f->worst, 1e-4);
}

TEST_F(AudioSourceTest, EndOfClipStopsOrWraps) {
    AudioSource* once = MakeSource(1);
    AudioSource* looped = MakeSource(1, /*loop=*/true);
    once->Play();
    looped->Play();
    // 58 frames are 0.967 s and 61 are 1.017 s. The checks stand on both sides of the 1 s end,
    // never right on it, where rounding would decide the result.
    Frames(58);
    EXPECT_TRUE(once->isPlaying());
    Frames(3);
    EXPECT_FALSE(once->isPlaying());
    EXPECT_EQ(once->time(), 0.0f) << "a clip played to its end returns to the start";
    EXPECT_TRUE(looped->isPlaying());
    Frames(29);  // 90 frames: 1.5 s
    // 1.5 s into a 1 s clip wraps to 0.5 s; the overshoot is kept at the wrap.
    EXPECT_NEAR(looped->time(), 0.5f, 1e-3);
    looped->set_loop(false);
    // From 0.5 s, 31 more frames reach 1.017 s, past the end, this time with looping off.
    Frames(31);
    EXPECT_FALSE(looped->isPlaying()) << "looping switched off ends the clip at its end";
}

TEST_F(AudioSourceTest, PauseHoldsAndUnPauseResumes) {
    AudioSource* src = MakeSource(10);
    src->Play();
    Frames(60);
    src->Pause();
    EXPECT_FALSE(src->isPlaying());
    // A second passes while paused and must not count: 60 frames played give 1.0 s, and the 30
    // after UnPause bring it to 1.5 s, not 2.5 s.
    Frames(60);
    EXPECT_NEAR(src->time(), 1.0f, 1e-4);
    src->UnPause();
    EXPECT_TRUE(src->isPlaying());
    Frames(30);
    EXPECT_NEAR(src->time(), 1.5f, 1e-4);

    // Play depends on the state it finds: it goes on from 1.5 s when paused, but a second call,
    // now on a playing source, goes back to 0.
    src->Pause();
    src->Play();
    EXPECT_NEAR(src->time(), 1.5f, 1e-4) << "Play on a paused source resumes";
    src->Play();
    EXPECT_EQ(src->time(), 0.0f) << "Play on a playing source restarts";
    // Moves the position to about 0.1 s, so that the zero read below comes from Stop and not from
    // the restart above. Stop rewinds, where Pause holds.
    Frames(6);
    src->Stop();
    EXPECT_FALSE(src->isPlaying());
    EXPECT_EQ(src->time(), 0.0f);
}

TEST_F(AudioSourceTest, SeekIsClampedAndAStoppedSourceStartsWhereItWasSet) {
    AudioSource* src = MakeSource(10);
    src->Play();
    struct Case {
        float set, read;
    } cases[] = {{4.25f, 4.25f}, {-3.0f, 0.0f}, {12.0f, 10.0f}};
    // No frame runs inside this loop, so a seek must be readable at once. Values are clamped to 0
    // and the clip length: 12 reads as 10 and does not wrap to 2.
    for (const Case& c : cases) {
        src->set_time(c.set);
        EXPECT_FLOAT_EQ(src->time(), c.read) << c.set;
    }
    // The last case left the position at the clip's end, but the end is acted on when a frame
    // advances. Seeking back before that keeps the source playing.
    src->set_time(4.0f);
    Frame();
    EXPECT_NEAR(src->time(), 4.0f + kFrame, 1e-4) << "playing on from the new position";
    src->set_time(10.0f);
    Frame();
    EXPECT_FALSE(src->isPlaying()) << "a seek to the end ends a clip that does not loop";

    // The source is stopped now. It keeps the position it is given, and Play starts from there
    // instead of from 0.
    src->set_time(7.0f);
    EXPECT_FLOAT_EQ(src->time(), 7.0f);
    src->Play();
    Frame();
    EXPECT_NEAR(src->time(), 7.0f + kFrame, 1e-4);
}

TEST_F(AudioSourceTest, PlayNeedsAClipAndAnEnabledSource) {
    auto* bare = GameObject::Create("Effect")->AddComponent<AudioSource>();
    bare->Play();
    EXPECT_FALSE(bare->isPlaying()) << "a source without a clip is silent";

    AudioSource* src = MakeSource(10);
    src->set_enabled(false);
    src->Play();
    EXPECT_FALSE(src->isPlaying());
    // Enabling does not make up for the Play refused while disabled, and play-on-awake is off, so
    // Play has to be called again.
    src->set_enabled(true);
    src->Play();
    // Moves the position off 0, so the zero read after deactivation shows a stop and not a pause.
    Frames(10);
    src->gameObject()->SetActive(false);
    EXPECT_FALSE(src->isPlaying()) << "deactivating stops the source";
    EXPECT_EQ(src->time(), 0.0f);

    src->set_clip(AudioClip::Create("other", 1000, 1, 1000));
    EXPECT_EQ(src->clip()->name(), "other");
}

TEST_F(AudioSourceTest, PlayOnAwakePlaysWhenTheSourceIsEnabled) {
    GameObject* go = GameObject::Create("Ambience");
    // The object is inactive before the source is added, so the clip is in place by the time
    // activation enables the source. Play-on-awake is left at its default, which this test relies
    // on being on.
    go->SetActive(false);
    auto* src = go->AddComponent<AudioSource>();
    src->set_clip(AudioClip::Create("wind", 5000, 1, 1000));
    EXPECT_FALSE(src->isPlaying());
    go->SetActive(true);
    EXPECT_TRUE(src->isPlaying());
}

TEST_F(AudioSourceTest, OneShotsPlayOverTheClipWithoutMovingIt) {
    AudioSource* src = MakeSource(10);
    src->PlayOneShot(AudioClip::Create("tap", 250, 1, 1000));
    // isPlaying also counts one-shots: the source's own clip was not started, and its time stays
    // at 0.
    EXPECT_TRUE(src->isPlaying());
    EXPECT_EQ(src->time(), 0.0f);
    // 250 frames at 1000 Hz last 0.25 s, or 15 engine frames. The checks fall at 14 (0.233 s) and
    // 16 (0.267 s).
    Frames(14);
    EXPECT_TRUE(src->isPlaying());
    Frames(2);
    EXPECT_FALSE(src->isPlaying()) << "the 0.25 s one-shot is over";
    src->PlayOneShot(AudioClip::Create("tap", 250, 1, 1000));
    src->Stop();
    EXPECT_FALSE(src->isPlaying()) << "Stop ends one-shots too";
}

TEST_F(AudioSourceTest, ListenerPauseHoldsEverySourceAndVolumeScalesThem) {
    AudioSource* src = MakeSource(10);
    src->set_volume(0.5f);
    src->Play();
    Frames(30);
    AudioListener::set_pause(true);
    Frames(30);
    EXPECT_NEAR(src->time(), 0.5f, 1e-4);
    // Unlike Pause on the source itself, a listener pause leaves isPlaying true while the time
    // stands still.
    EXPECT_TRUE(src->isPlaying());
    AudioListener::set_pause(false);
    Frames(30);
    EXPECT_NEAR(src->time(), 1.0f, 1e-4);

    // A cast to a reference throws when the type does not match, so the test fails here if another
    // backend is running.
    auto& backend = dynamic_cast<HeadlessAudioBackend&>(AudioSystem::Instance().backend());
    AudioListener::set_volume(0.5f);
    // Source volume times listener volume: 0.5 * 0.5 = 0.25. Mute then forces 0 whatever the two
    // volumes are.
    EXPECT_FLOAT_EQ(backend.EffectiveVolume(src->voiceId()), 0.25f);
    src->set_mute(true);
    EXPECT_FLOAT_EQ(backend.EffectiveVolume(src->voiceId()), 0.0f);
    // Listener volume and pause are static, so Reset has to restore them or they would leak into
    // the next test.
    Engine::Instance().Reset();
    EXPECT_FLOAT_EQ(AudioListener::volume(), 1.0f);
    EXPECT_FALSE(AudioListener::pause());
}

TEST_F(AudioSourceTest, InstantiatedSourceHasItsOwnVoice) {
    AudioSource* src = MakeSource(10);
    src->Play();
    auto* copy = Instantiate(src->gameObject())->GetComponent<AudioSource>();
    ASSERT_NE(copy, nullptr);
    // Two sources sharing a voice would move and stop together. The clip, by contrast, is shared,
    // and the playing state is not copied.
    EXPECT_NE(copy->voiceId(), src->voiceId());
    EXPECT_EQ(copy->clip(), src->clip());
    EXPECT_FALSE(copy->isPlaying());
    // The original goes away, and the frame that follows frees it, before the copy plays. The
    // copy's voice must not depend on it.
    Object::Destroy(src->gameObject());
    Frame();
    copy->Play();
    Frames(6);
    EXPECT_NEAR(copy->time(), 0.1f, 1e-4);
}

// Writes a silent 16-bit PCM WAV file with a 44-byte header. `frames` counts samples per channel,
// so the data takes frames * channels * 2 bytes.
void WriteWav(const std::string& path, int frequency, int channels, int frames) {
    const uint32_t dataBytes = static_cast<uint32_t>(frames * channels * 2);
    // WAV numbers are little-endian and these helpers write the host's byte order, so they need a
    // little-endian host.
    auto u32 = [](std::ofstream& o, uint32_t v) { o.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [](std::ofstream& o, uint16_t v) { o.write(reinterpret_cast<const char*>(&v), 2); };
    // The stream closes when the function returns, so the whole file is on disk before the caller
    // loads it.
    std::ofstream o(path, std::ios::binary);
    o.write("RIFF", 4);
    // Counts what follows this field: 4 bytes of form type, 24 of format chunk and 8 of data chunk
    // header, plus the samples. 6000 mono frames give 12036.
    u32(o, 36 + dataBytes);
    o.write("WAVEfmt ", 8);
    u32(o, 16);
    u16(o, 1);
    u16(o, static_cast<uint16_t>(channels));
    u32(o, static_cast<uint32_t>(frequency));
    // Bytes per second, then bytes per frame: 8000 Hz mono gives 16000 and 2.
    u32(o, static_cast<uint32_t>(frequency * channels * 2));
    u16(o, static_cast<uint16_t>(channels * 2));
    u16(o, 16);
    o.write("data", 4);
    u32(o, dataBytes);
    std::string silence(dataBytes, '\0');
    o.write(silence.data(), static_cast<std::streamsize>(silence.size()));
}

TEST_F(AudioSourceTest, ClipsTakeTheirLengthFromTheFile) {
    testing_support::TempDir dir;
    const std::string path = dir.file("star.wav");
    WriteWav(path, 8000, 1, 6000);
    AudioClipLoadResult r = AudioClip::Load(path);
    ASSERT_TRUE(r.success) << r.error;
    // The name is the file name without its directory and extension.
    EXPECT_EQ(r.clip->name(), "star");
    // 6000 frames at 8000 Hz.
    EXPECT_FLOAT_EQ(r.clip->length(), 0.75f);
    EXPECT_EQ(r.clip->channels(), 1);
    EXPECT_EQ(r.clip->frequency(), 8000);

    AudioSource* src = MakeSource(1);
    // Replaces the 1 s clip. At 0.75 s the new one ends after 45 frames, so stopping by frame 46
    // shows that the loaded length is the one in use.
    src->set_clip(r.clip);
    src->Play();
    Frames(44);
    EXPECT_TRUE(src->isPlaying());
    Frames(2);
    EXPECT_FALSE(src->isPlaying());

    // A failed load reports through the result: success is false, there is an error text, and the
    // clip is null.
    AudioClipLoadResult missing = AudioClip::Load(dir.file("none.ogg"));
    EXPECT_FALSE(missing.success);
    EXPECT_FALSE(missing.error.empty());
    EXPECT_EQ(missing.clip, nullptr);
    const uint8_t junk[] = {'n', 'o', 't', ' ', 'a', 'u', 'd', 'i', 'o'};
    EXPECT_FALSE(AudioClip::LoadFromMemory("junk", junk).success);
}

}  // namespace
