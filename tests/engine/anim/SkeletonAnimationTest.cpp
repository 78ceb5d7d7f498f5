// Skeletal animation tracks: Complete once per pass, queued entries, events handled after the
// step (a handler may set the next animation), and the time scales.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/anim/SkeletonAnimation.h"
#include "engine/core/Debug.h"
#include "engine/core/GameObject.h"
#include "support/EngineTest.h"

using namespace engine;

namespace {

class SkeletonAnimationTest : public testing_support::EngineTest {
protected:
    // The base set-up runs first, before any object is created. The three handlers write to one
    // log, so a test can check the order of events across kinds as well as their number.
    void SetUp() override {
        EngineTest::SetUp();
        data = std::make_shared<SkeletonData>();
        data->animations = {{"animation1", 0.5f}, {"animation2", 1.0f}};
        wheel = GameObject::Create("Wheel")->AddComponent<SkeletonAnimation>();
        wheel->set_skeletonData(data);
        wheel->animationState().Start.Connect([this](TrackEntry& e) { log.push_back("start " + e.animationName()); });
        wheel->animationState().Complete.Connect(
            [this](TrackEntry& e) { log.push_back("complete " + e.animationName()); });
        wheel->animationState().End.Connect([this](TrackEntry& e) { log.push_back("end " + e.animationName()); });
    }
    // Matches whole lines, so the text must be the event word, a space and the animation name.
    int Count(const std::string& line) const { return static_cast<int>(std::count(log.begin(), log.end(), line)); }

    std::shared_ptr<SkeletonData> data;
    // A plain pointer to the component on the Wheel object; the fixture does not delete it.
    SkeletonAnimation* wheel = nullptr;
    std::vector<std::string> log;
};

TEST_F(SkeletonAnimationTest, CompleteOncePerPassWhenLoopingAndOnceOtherwise) {
    // The expected count is 2 s times both scales, divided by the animation's length: 2 * 2 / 0.5
    // = 8 for the third case. The entry that does not loop completes once, however long it is
    // held.
    struct Case {
        const char* animation;
        bool loop;
        float componentScale, entryScale;
        int completesIn2s;
    } cases[] = {
        {"animation1", true, 1, 1, 4},   // 0.5 s passes
        {"animation2", false, 1, 1, 1},  // plays once, then holds
        {"animation1", true, 2, 1, 8},
        {"animation1", true, 1, 0.5f, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.animation) + " x" + std::to_string(c.componentScale * c.entryScale));
        // The log is shared by all cases, so completions of the previous one must not be counted
        // again.
        log.clear();
        wheel->timeScale = c.componentScale;
        auto entry = wheel->SetAnimation(0, c.animation, c.loop);
        ASSERT_NE(entry, nullptr);
        // The entry's scale can only be set once SetAnimation has returned the entry, and it
        // applies to that entry alone. The component's scale stays on the wheel, which is why each
        // case sets it again.
        entry->timeScale = c.entryScale;
        // One frame more than 2 s, so that a pass ending exactly on the boundary is not lost to
        // rounding. Even the fastest case gains only about 0.03 s, far less than another pass.
        Frames(121);
        EXPECT_EQ(Count(std::string("complete ") + c.animation), c.completesIn2s);
        EXPECT_EQ(wheel->animationState().GetCurrent(0), entry);
        EXPECT_TRUE(entry->IsComplete());
    }
}

TEST_F(SkeletonAnimationTest, CompleteHandlerCanSetTheNextAnimation) {
    // The wheel: spin once, then go back to the idle loop from the complete handler.
    auto spin = wheel->SetAnimation(0, "animation2", false);
    int handlerCalls = 0;
    int id = 0;
    // The handler captures id by reference because its value is known only after Connect returns.
    // No frame runs in between, so id is set by the time the handler disconnects itself in the
    // middle of the event.
    id = wheel->animationState().Complete.Connect([&](TrackEntry&) {
        ++handlerCalls;
        wheel->animationState().Complete.Disconnect(id);
        wheel->SetAnimation(0, "animation1", true);
    });
    // 59 frames are about 0.98 s, just short of the 1 s spin; the next two take it to about 1.02
    // s.
    Frames(59);
    EXPECT_EQ(handlerCalls, 0);
    Frames(2);
    EXPECT_EQ(handlerCalls, 1);
    ASSERT_NE(wheel->animationState().GetCurrent(0), nullptr);
    EXPECT_EQ(wheel->animationState().GetCurrent(0)->animationName(), "animation1");
    EXPECT_EQ(log, (std::vector<std::string>{"start animation2", "complete animation2", "end animation2",
                                             "start animation1"}));
    // About one more second gives two passes of the 0.5 s loop. They raise Complete too, but the
    // handler has disconnected itself, so its count stays at 1.
    Frames(60);
    EXPECT_EQ(handlerCalls, 1);
    EXPECT_EQ(Count("complete animation1"), 2);
    EXPECT_TRUE(spin->IsComplete());
}

TEST_F(SkeletonAnimationTest, QueuedAnimationStartsAtThePreviousEnd) {
    wheel->SetAnimation(0, "animation2", false);
    auto idle = wheel->AddAnimation(0, "animation1", true, 0.0f);
    ASSERT_NE(idle, nullptr);
    // A delay of 0 is replaced by the length of the entry ahead, here 1 s.
    EXPECT_FLOAT_EQ(idle->delay, 1.0f);
    Frames(75);  // 1.25 s
    ASSERT_EQ(wheel->animationState().GetCurrent(0), idle);
    // The queued entry starts at 1.0 s on the track's clock, so at 1.25 s it has played 0.25 s.
    EXPECT_NEAR(idle->trackTime(), 0.25f, 1e-3);
    EXPECT_EQ(log, (std::vector<std::string>{"start animation2", "complete animation2", "end animation2",
                                             "start animation1"}));

    // Behind a looping entry, the queued one waits for the end of the current pass.
    auto next = wheel->AddAnimation(0, "animation2", false, 0.0f);
    // The looping entry is 0.25 s into a 0.5 s pass, so the pass ends at 0.5 on its own clock.
    EXPECT_FLOAT_EQ(next->delay, 0.5f);
    // Its clock now reads 0.55 s, past the 0.5 s delay, so the queued entry has taken over.
    Frames(18);  // 1.55 s
    EXPECT_EQ(wheel->animationState().GetCurrent(0), next);
}

TEST_F(SkeletonAnimationTest, DisabledSkeletonHoldsAndUnknownNamesAreRefused) {
    auto entry = wheel->SetAnimation(0, "animation1", true);
    // Disabled before the first frame, so the track time must be exactly zero and needs no
    // tolerance.
    wheel->set_enabled(false);
    Frames(60);
    EXPECT_EQ(entry->trackTime(), 0.0f);
    wheel->set_enabled(true);
    Frames(15);
    EXPECT_NEAR(entry->animationTime(), 0.25f, 1e-3);

    int errors = 0;
    int id = Debug::AddListener([&](bool isError, std::string_view) { errors += isError ? 1 : 0; });
    EXPECT_EQ(wheel->SetAnimation(0, "animation3", false), nullptr);
    Debug::RemoveListener(id);
    EXPECT_EQ(errors, 1);
    EXPECT_EQ(wheel->animationState().GetCurrent(0), entry) << "a refused animation leaves the track as it was";
    ASSERT_NE(wheel->FindAnimation("animation2"), nullptr);
    EXPECT_FLOAT_EQ(wheel->FindAnimation("animation2")->duration, 1.0f);
}

TEST_F(SkeletonAnimationTest, InitialAnimationPlaysOnWakeAndCopiesStartFresh) {
    GameObject* item = GameObject::Create("Item");
    item->SetActive(false);
    auto* skin = item->AddComponent<SkeletonAnimation>();
    // The initial animation and its loop flag are set before the skeleton data, because the track
    // is expected to hold an entry straight after set_skeletonData, while the object is still
    // inactive.
    skin->initialAnimation = "animation1";
    skin->initialLoop = true;
    skin->set_skeletonData(data);
    ASSERT_NE(skin->animationState().GetCurrent(0), nullptr);
    int completes = 0;
    skin->animationState().Complete.Connect([&](TrackEntry&) { ++completes; });
    item->SetActive(true);

    auto* copy = Instantiate(item)->GetComponent<SkeletonAnimation>();
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy->animationState().GetCurrent(0), nullptr);
    EXPECT_EQ(copy->animationState().GetCurrent(0)->animationName(), "animation1");
    // The copy plays the same animation through an entry of its own; a shared one would be
    // advanced by both components.
    EXPECT_NE(copy->animationState().GetCurrent(0), skin->animationState().GetCurrent(0));
    // 31 frames cover one 0.5 s pass of both skeletons. Had the handler been copied, the count
    // would be 2.
    Frames(31);
    EXPECT_EQ(completes, 1) << "the copy does not carry the original's handlers";
}

}  // namespace
