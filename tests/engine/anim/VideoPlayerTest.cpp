// The video player's clock: real time, the end event, looping, pause and seek.

#include <gtest/gtest.h>

#include "engine/anim/VideoPlayer.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "support/EngineTest.h"

using namespace engine;

namespace {

class VideoPlayerTest : public testing_support::EngineTest {
protected:
    // The object stays inactive while the player is set up, so play-on-awake is already off and
    // the clip and end handler are in place when it wakes. Each test then starts from a stopped 2
    // s video.
    void SetUp() override {
        EngineTest::SetUp();
        GameObject* go = GameObject::Create("AdsPanel");
        go->SetActive(false);
        video = go->AddComponent<VideoPlayer>();
        video->set_playOnAwake(false);
        video->set_clip(std::make_shared<VideoClip>("promo", 2.0));
        video->loopPointReached.Connect([this](VideoPlayer*) { ++ends; });
        go->SetActive(true);
    }
    VideoPlayer* video = nullptr;
    int ends = 0;
};

TEST_F(VideoPlayerTest, PlaysInRealTimeAndStopsAtTheEnd) {
    EXPECT_FALSE(video->isPlaying());
    EXPECT_DOUBLE_EQ(video->length(), 2.0);
    Time::set_timeScale(0);
    video->Play();
    Frames(60);
    EXPECT_NEAR(video->time(), 1.0, 1e-4) << "the time scale does not slow a video";
    // 121 frames in all pass the 2 s end by one frame, so the stop does not depend on rounding.
    Frames(61);
    EXPECT_FALSE(video->isPlaying());
    EXPECT_DOUBLE_EQ(video->time(), 2.0) << "a finished video stays on its end";
    EXPECT_EQ(ends, 1);
    Frames(10);
    EXPECT_EQ(ends, 1);
    video->Play();
    EXPECT_EQ(video->time(), 0.0) << "playing a finished video starts over";
}

TEST_F(VideoPlayerTest, LoopingWrapsAndRaisesTheEventEveryPass) {
    video->set_isLooping(true);
    video->Play();
    // 5 s of a 2 s clip are two full passes and 1 s of the third, hence two events and a time of
    // 1.0.
    Frames(300);  // 5 s
    EXPECT_TRUE(video->isPlaying());
    EXPECT_EQ(ends, 2);
    EXPECT_NEAR(video->time(), 1.0, 1e-3);
}

TEST_F(VideoPlayerTest, PauseSeekAndStop) {
    video->Play();
    Frames(30);
    video->Pause();
    EXPECT_TRUE(video->isPaused());
    EXPECT_FALSE(video->isPlaying());
    Frames(30);
    EXPECT_NEAR(video->time(), 0.5, 1e-4);
    // Seeking while paused moves the point from which Play resumes: 1.5 + 15/60 = 1.75.
    video->set_time(1.5);
    video->Play();
    Frames(15);
    EXPECT_NEAR(video->time(), 1.75, 1e-4);
    // Seeks outside the clip are clamped to its two ends, 0 and 2.
    video->set_time(-1);
    EXPECT_EQ(video->time(), 0.0);
    video->set_time(9);
    EXPECT_EQ(video->time(), 2.0);
    video->Stop();
    EXPECT_EQ(video->time(), 0.0);
    EXPECT_FALSE(video->isPlaying());
    video->gameObject()->SetActive(false);
    video->Play();
    EXPECT_FALSE(video->isPlaying()) << "an inactive player does not play";
}

}  // namespace
