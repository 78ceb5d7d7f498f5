// Injected input becomes visible at the next frame's input stage; Down and Up last exactly one
// frame; a press and release that reach the same frame still show as two frames; touches report
// their phases and drive the primary pointer.

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/GameObject.h"
#include "engine/input/Input.h"
#include "engine/input/InputInjector.h"
#include "support/EngineTest.h"

using namespace engine;

namespace {

class InputTest : public testing_support::EngineTest {};

// One frame's view of the primary pointer: held, down, up.
struct Pointer {
    bool held, down, up;
    // Lets whole sequences of frames be compared as vectors in one check.
    bool operator==(const Pointer&) const = default;
};
Pointer PointerNow() { return {Input::GetMouseButton(0), Input::GetMouseButtonDown(0), Input::GetMouseButtonUp(0)}; }
struct Key {
    bool held, down, up;
    bool operator==(const Key&) const = default;
};
Key KeyNow(KeyCode k) { return {Input::GetKey(k), Input::GetKeyDown(k), Input::GetKeyUp(k)}; }

// Samples four frames: pressed, still held, released, idle. The release is injected between the
// second and third, so Up belongs to the third alone.
TEST_F(InputTest, PointerDownAndUpLastOneFrameAndArriveAtTheNextFrame) {
    InputInjector::PressPointer({100, 200});
    EXPECT_EQ(PointerNow(), (Pointer{false, false, false})) << "not before the next frame";
    std::vector<Pointer> seen;
    Frame();
    seen.push_back(PointerNow());
    EXPECT_EQ(Input::mousePosition(), Vector3(100, 200, 0));
    Frame();
    seen.push_back(PointerNow());
    InputInjector::ReleasePointer();
    Frame();
    seen.push_back(PointerNow());
    Frame();
    seen.push_back(PointerNow());
    EXPECT_EQ(seen, (std::vector<Pointer>{
                        {true, true, false}, {true, false, false}, {false, false, true}, {false, false, false}}));
}

TEST_F(InputTest, PressAndReleaseInOneFrameAreShownInTwo) {
    // A tap, and a key pressed and released between two frames: neither is lost.
    InputInjector::Tap({5, 5});
    InputInjector::PressKey(KeyCode::Space);
    InputInjector::ReleaseKey(KeyCode::Space);
    std::vector<Pointer> pointer;
    std::vector<Key> space;
    // The first frame shows both presses, the second both releases that were held back, and the
    // third shows that Up did not linger.
    for (int i = 0; i < 3; ++i) {
        Frame();
        pointer.push_back(PointerNow());
        space.push_back(KeyNow(KeyCode::Space));
    }
    EXPECT_EQ(pointer, (std::vector<Pointer>{{true, true, false}, {false, false, true}, {false, false, false}}));
    EXPECT_EQ(space, (std::vector<Key>{{true, true, false}, {false, false, true}, {false, false, false}}));
    // Holding a release back leaves it in the queue, so an empty queue shows that it was used up
    // and not merely hidden.
    EXPECT_EQ(InputInjector::pendingEvents(), 0);
}

TEST_F(InputTest, KeysAreIndependentAndRepeatsAreIgnored) {
    InputInjector::PressKey(KeyCode::Escape);
    InputInjector::PressKey(KeyCode::B);
    Frame();
    EXPECT_TRUE(Input::GetKeyDown(KeyCode::Escape));
    EXPECT_TRUE(Input::GetKeyDown(KeyCode::B));
    EXPECT_FALSE(Input::GetKey(KeyCode::Space));
    EXPECT_TRUE(Input::anyKeyDown());
    InputInjector::PressKey(KeyCode::Escape);  // auto-repeat from a held key
    // The repeat and the release fall in the same frame: Escape must stay held without a new Down,
    // while B reports its Up.
    InputInjector::ReleaseKey(KeyCode::B);
    Frame();
    EXPECT_EQ(KeyNow(KeyCode::Escape), (Key{true, false, false}));
    EXPECT_EQ(KeyNow(KeyCode::B), (Key{false, false, true}));
    // Escape is still held, so anyKey is true; the ignored repeat must not count as a key going
    // down.
    EXPECT_TRUE(Input::anyKey());
    EXPECT_FALSE(Input::anyKeyDown());
}

TEST_F(InputTest, SeenFromUpdateAGameReadsEachPressOnce) {
    // What the line does: a turn per press of Space or per new hold of the pointer.
    struct Turner : MonoBehaviour {
        int turns = 0;
        bool keydown = false;
        void Update() override {
            // The flag `keydown` blocks further turns until a frame in which the pointer is not
            // held. Space alone clears it one frame later, since the second branch looks only at
            // the pointer; while the pointer is held, Space adds no turn.
            if ((Input::GetMouseButton(0) || Input::GetKeyDown(KeyCode::Space)) && !keydown) {
                ++turns;
                keydown = true;
            } else if (!Input::GetMouseButton(0)) {
                keydown = false;
            }
        }
    };
    auto* t = GameObject::Create("Line")->AddComponent<Turner>();
    InputInjector::PressPointer({1, 1});
    // The first of the ten frames turns and sets the flag; the other nine find it set.
    Frames(10);
    EXPECT_EQ(t->turns, 1) << "holding turns once";
    InputInjector::ReleasePointer();
    // Gives Update a frame without the pointer, which clears the flag; otherwise the Space press
    // that follows would not count.
    Frames(2);
    InputInjector::TapKey(KeyCode::Space);
    Frames(3);
    InputInjector::Tap({2, 2});
    Frames(3);
    InputInjector::TapKey(KeyCode::Space);
    InputInjector::Tap({2, 2});  // both in one frame: one turn
    Frames(3);
    // One for the hold, one for Space, one for the tap and one for both together, where the two
    // presses meet in a single condition.
    EXPECT_EQ(t->turns, 4);
}

TEST_F(InputTest, TouchPhasesAndThePrimaryPointer) {
    InputInjector::BeginTouch(7, {10, 10});
    Frame();
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
    EXPECT_EQ(Input::GetTouch(0).fingerId, 7);
    EXPECT_TRUE(Input::GetMouseButtonDown(0)) << "the first finger acts as the primary pointer";

    Frame();
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Stationary);
    InputInjector::MoveTouch(7, {14, 13});
    // Two moves before one frame merge into one. The delta runs from the last frame's position,
    // (20, 18) - (10, 10) = (10, 8), not from the previous event, which would give (6, 5).
    InputInjector::MoveTouch(7, {20, 18});
    Frame();
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Moved);
    EXPECT_EQ(Input::GetTouch(0).deltaPosition, Vector2(10, 8));
    EXPECT_EQ(Input::mousePosition(), Vector3(20, 18, 0));

    InputInjector::BeginTouch(8, {300, 300});
    // Finger 7 lifts in the frame in which finger 8 lands. Both are listed, the older first, and
    // once 7 is gone finger 8 moves down to index 0: code must follow a finger by its id, not by
    // its index.
    InputInjector::EndTouch(7);
    Frame();
    ASSERT_EQ(Input::touchCount(), 2);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
    EXPECT_EQ(Input::GetTouch(1).phase, TouchPhase::Began);
    EXPECT_TRUE(Input::GetMouseButtonUp(0));
    Frame();
    ASSERT_EQ(Input::touchCount(), 1) << "an ended touch is reported for one frame";
    EXPECT_EQ(Input::GetTouch(0).fingerId, 8);
    EXPECT_FALSE(Input::GetMouseButton(0)) << "a second finger does not take over the pointer";
    InputInjector::CancelTouch(8);
    Frame();
    // A cancelled touch is listed for one frame with its own phase, just as an ended one is, and
    // then drops out.
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Canceled);
    Frame();
    EXPECT_EQ(Input::touchCount(), 0);
    EXPECT_EQ(Input::GetTouch(0).fingerId, -1) << "a bad index gives an empty touch";
}

TEST_F(InputTest, WithMultiTouchOffOnlyTheFirstFingerCounts) {
    Input::set_multiTouchEnabled(false);
    InputInjector::BeginTouch(1, {10, 10});
    InputInjector::BeginTouch(2, {50, 50});
    Frame();
    EXPECT_EQ(Input::touchCount(), 1);
    // Finger 2 landed while finger 1 was down, so its later moves must not bring it into the list
    // either.
    InputInjector::MoveTouch(2, {60, 60});
    InputInjector::EndTouch(1);
    Frame();
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).fingerId, 1);
    // The end of the ignored finger arrives together with a new touch; it must neither show up as
    // a touch nor keep finger 3 from counting.
    InputInjector::EndTouch(2);
    InputInjector::BeginTouch(3, {5, 5});
    Frame();
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).fingerId, 3) << "a finger that lands alone counts again";
    Input::set_multiTouchEnabled(true);
    InputInjector::BeginTouch(4, {6, 6});
    Frame();
    // Finger 3 is still down, so the new finger makes two.
    EXPECT_EQ(Input::touchCount(), 2);
    // Reset drops both live touches without waiting for their ends, and leaves multi-touch on.
    Engine::Instance().Reset();
    EXPECT_EQ(Input::touchCount(), 0);
    EXPECT_TRUE(Input::multiTouchEnabled());
}

}  // namespace
