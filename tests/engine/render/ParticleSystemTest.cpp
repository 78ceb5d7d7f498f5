// Headless particle timing: playing lasts the duration plus the last particles' lifetime, loops
// keep playing, and game time (not real time) drives it unless told otherwise.

#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/render/ParticleSystem.h"
#include "support/EngineTest.h"

using namespace engine;

namespace {

// Steps particle systems frame by frame and checks when they emit, end, pause and clear. Most
// tests take a system from one helper, which sets it up on an inactive object and activates it
// without playing. Times are counted in frames of 1/60 s and checked a few frames around an
// expected change, so rounding in the summed steps does not matter.
class ParticleSystemTest : public testing_support::EngineTest {
protected:
    // A one-second effect with a burst of 12 at the start, particles living `lifetime` seconds.
    static ParticleSystem* MakeBurst(float lifetime, bool loop = false) {
        GameObject* go = GameObject::Create("Effect");
        go->SetActive(false);  // configured before it wakes, as a loaded template is
        auto* ps = go->AddComponent<ParticleSystem>();
        // Must be off before the object is activated below, or the effect would start before the
        // test calls Play.
        ps->main.playOnAwake = false;
        ps->main.duration = 1.0f;
        ps->main.loop = loop;
        ps->main.startLifetime = lifetime;
        // With no steady emission the burst is the only source, so a count is either 0 or 12 here.
        ps->emission.rateOverTime = 0;
        ps->emission.bursts = {{0.0f, 12}};
        go->SetActive(true);
        return ps;
    }
};

TEST_F(ParticleSystemTest, PlayingEndsAfterDurationOrLastParticleWhicheverIsLater) {
    struct Case {
        // The end is the later of duration and last death: max(1, 0.5) s is 60 frames, max(1, 2) s
        // is 120.
        float lifetime;
        int framesPlaying;  // at 60 frames per second
    } cases[] = {{0.5f, 60}, {2.0f, 120}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lifetime);
        Engine::Instance().Reset();
        ParticleSystem* ps = MakeBurst(c.lifetime);
        EXPECT_FALSE(ps->isPlaying());
        ps->Play();
        EXPECT_TRUE(ps->isPlaying());
        EXPECT_EQ(ps->particleCount(), 0) << "nothing is emitted before the first step";
        Frame();
        EXPECT_EQ(ps->particleCount(), 12);
        // With the frame above this makes two fewer than the expected total, for example 1 + 57 =
        // 58 of 60; the three below pass it at 61.
        Frames(c.framesPlaying - 3);
        EXPECT_TRUE(ps->isPlaying());
        Frames(3);
        EXPECT_FALSE(ps->isPlaying());
        EXPECT_EQ(ps->particleCount(), 0);
        EXPECT_FALSE(ps->IsAlive());
    }
}

TEST_F(ParticleSystemTest, LoopingSystemBurstsEveryCycleUntilStopped) {
    ParticleSystem* ps = MakeBurst(0.25f, /*loop=*/true);
    ps->Play();
    Frames(150);  // 2.5 s: bursts at 0, 1 and 2 s
    EXPECT_TRUE(ps->isPlaying());
    EXPECT_EQ(ps->particleCount(), 0) << "the 2 s burst has died by 2.5 s";
    // 185 frames are about 3.08 s, and the burst from 3 s lives until 3.25 s.
    Frames(35);
    EXPECT_EQ(ps->particleCount(), 12) << "the 3 s burst is alive";
    ps->Stop();
    EXPECT_FALSE(ps->isPlaying());
    EXPECT_TRUE(ps->IsAlive()) << "Stop lets live particles finish";
    // 205 frames are about 3.42 s, past the last death.
    Frames(20);
    EXPECT_FALSE(ps->IsAlive());
}

TEST_F(ParticleSystemTest, FollowsGameTimeAndPauses) {
    ParticleSystem* ps = MakeBurst(0.5f);
    ps->Play();
    Time::set_timeScale(0.5f);
    Frames(90);  // 1.5 s real, 0.75 s of game time
    EXPECT_TRUE(ps->isPlaying());
    ps->Pause();
    Frames(120);
    EXPECT_TRUE(ps->isPaused());
    EXPECT_NEAR(ps->time(), 0.75f, 1e-3);
    // Play after Pause goes on from 0.75 s. The 20 frames add 0.33 s and pass the 1 s duration; a
    // restart from zero would still be playing.
    ps->Play();
    Time::set_timeScale(1.0f);
    Frames(20);
    EXPECT_FALSE(ps->isPlaying());
}

TEST_F(ParticleSystemTest, PlayWithChildrenAndStopActions) {
    ParticleSystem* parent = MakeBurst(0.1f);
    GameObject* childGo = GameObject::Create("Sparks", parent->transform());
    auto* child = childGo->AddComponent<ParticleSystem>(*parent);  // same settings
    child->main.stopAction = ParticleSystemStopAction::Destroy;
    parent->main.stopAction = ParticleSystemStopAction::Disable;
    // Reads as empty once the object is destroyed, where the raw pointer would dangle.
    Ref<GameObject> childRef(childGo);

    parent->Play();
    EXPECT_TRUE(child->isPlaying());
    // About 1.17 s, past the 1 s duration; the particles, living 0.1 s, are long gone.
    Frames(70);
    EXPECT_FALSE(childRef) << "the child destroyed itself when it had played out";
    EXPECT_FALSE(parent->gameObject()->activeSelf()) << "the parent deactivated its object";
}

TEST_F(ParticleSystemTest, PlayOnAwakeStartsWhenActivatedAndDeactivationClears) {
    GameObject* go = GameObject::Create("Diamond");
    go->SetActive(false);
    auto* ps = go->AddComponent<ParticleSystem>();
    ps->main.loop = false;
    EXPECT_FALSE(ps->isPlaying());
    // This call has no effect, so the playing seen after activation comes from the default of
    // `playOnAwake`, which this test leaves alone.
    ps->Play();
    EXPECT_FALSE(ps->isPlaying()) << "an inactive system does not play";
    go->SetActive(true);
    EXPECT_TRUE(ps->isPlaying());
    Frames(30);
    EXPECT_GT(ps->particleCount(), 0);
    go->SetActive(false);
    EXPECT_EQ(ps->particleCount(), 0);
    EXPECT_FALSE(ps->isPlaying());
}

}  // namespace
