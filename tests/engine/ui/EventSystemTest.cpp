// Pointer events through the injector: which widget a press hits (canvases, siblings, groups, masks,
// inactive objects), clicks as press and release on the same button, tints, toggles, drags that
// cancel a click, multi-touch switched off, and IsPointerOverUI.

#include <gtest/gtest.h>

#include <functional>

#include "UiFixture.h"
#include "engine/core/Object.h"
#include "engine/input/Input.h"
#include "engine/input/InputInjector.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Mask.h"
#include "engine/ui/Toggle.h"

namespace ui_test {
namespace {

using namespace engine;

// Feeds simulated taps, drags and touches into a small scene of overlapping widgets and checks who
// receives them. The first fixture builds two canvases and asks the raycast directly which graphic
// is on top at a point. The second adds buttons to that scene and counts clicks. Injected input
// takes effect when a frame runs, so each step is followed by Frame or Frames before anything is
// checked. Positions are in pixels on a 720 x 1280 screen with y pointing up, and this point is
// its middle.
const Vector2 kCentre{360, 640};

// Holds pointers into the scene that Build makes. An engine reset removes that scene, so Build has
// to run again before they are used.
class EventSystemTest : public UiTest {
public:
    /// Back (full screen, canvas 0), Front (centre 200 x 200, canvas 1) with a Child inside it, and
    /// a List viewport (masked, 100 x 100 at the bottom) holding a tall Item.
    void Build() {
        back = MakeCanvas("BackCanvas", 0);
        backImage = Box("Back", back, {0, 0}, {720, 1280});
        front = MakeCanvas("FrontCanvas", 1);
        frontImage = Box("Front", front, {0, 0}, {200, 200});
        child = Box("Child", frontImage, {0, 0}, {50, 50});
        // Centred at (360, 240) on screen, it covers y from 190 to 290. Item is 400 high, so it
        // reaches from 40 to 440 and sticks out of the mask on both sides.
        list = Box("List", front, {0, -400}, {100, 100});
        list->gameObject()->AddComponent<Mask>();
        item = Box("Item", list, {0, 0}, {100, 400});
    }
    // Turns the hit into a name so that a failure tells which widget took the press. A point that
    // hits no graphic has a null result and gives "nothing".
    static std::string HitName(Vector2 at) {
        Graphic* g = EventSystem::RaycastTopmost(at);
        return g ? g->gameObject()->name() : "nothing";
    }
    Canvas *back = nullptr, *front = nullptr;
    Image *backImage = nullptr, *frontImage = nullptr, *child = nullptr, *list = nullptr, *item = nullptr;
};

// Each case alters a freshly built scene in one way and names the widget expected at a point.
// Between them they cover canvas order, sibling order, groups, masks and transforms.
TEST_F(EventSystemTest, PressesHitTheTopmostTargetThatTakesThem) {
    struct Case {
        const char* what;
        std::function<void(EventSystemTest&)> change;
        Vector2 at;
        std::string hit;
    };
    // Child reaches 25 pixels from the centre and Front 100, so 40 to the right is on Front alone.
    const Vector2 childEdge{360 + 40, 640};  // inside Front, outside Child
    const Case cases[] = {
        {"the child, last in the hierarchy", [](EventSystemTest&) {}, kCentre, "Child"},
        {"its parent beside it", [](EventSystemTest&) {}, childEdge, "Front"},
        {"the child not a raycast target", [](EventSystemTest& t) { t.child->set_raycastTarget(false); }, kCentre,
         "Front"},
        {"the child inactive", [](EventSystemTest& t) { t.child->gameObject()->SetActive(false); }, kCentre, "Front"},
        {"the child's image disabled", [](EventSystemTest& t) { t.child->set_enabled(false); }, kCentre, "Front"},
        {"a group that blocks no raycasts lets them through to the canvas below",
         [](EventSystemTest& t) { t.frontImage->gameObject()->AddComponent<CanvasGroup>()->set_blocksRaycasts(false); },
         kCentre, "Back"},
        {"a transparent group still blocks",
         [](EventSystemTest& t) { t.frontImage->gameObject()->AddComponent<CanvasGroup>()->set_alpha(0); }, kCentre,
         "Child"},
        {"a nested group may turn its own raycasts back on only with ignoreParentGroups",
         [](EventSystemTest& t) {
             // The parent group alone would let the press through to Back, as an earlier case
             // shows. The child's own group counts here because it ignores the groups above it.
             t.frontImage->gameObject()->AddComponent<CanvasGroup>()->set_blocksRaycasts(false);
             auto* g = t.child->gameObject()->AddComponent<CanvasGroup>();
             g->set_ignoreParentGroups(true);
         },
         kCentre, "Child"},
        {"the lower canvas sorted on top", [](EventSystemTest& t) { t.back->set_sortingOrder(5); }, kCentre, "Back"},
        {"the front canvas disabled", [](EventSystemTest& t) { t.front->set_enabled(false); }, kCentre, "Back"},
        {"inside the mask", [](EventSystemTest&) {}, {360, 240}, "Item"},
        {"an item's part outside its mask takes no press", [](EventSystemTest&) {}, {360, 240 + 120}, "Back"},
        {"a sibling moved in front",
         [](EventSystemTest& t) {
             // Added last under the canvas, so it lies over Front and everything in Front.
             Box("Cover", t.front, {0, 0}, {300, 300});
         },
         kCentre, "Cover"},
        {"and moved behind again",
         [](EventSystemTest& t) {
             // As first sibling it lies behind Front, although it is larger and was made last.
             Box("Cover", t.front, {0, 0}, {300, 300})->transform()->SetAsFirstSibling();
         },
         kCentre, "Child"},
        {"a widget scaled to nothing covers no point, not even its centre",
         [](EventSystemTest& t) {
             // Last in the hierarchy, it would win like Cover if it still took points. A zero
             // scale has no inverse, so the point cannot be mapped into the widget's own space.
             Box("Hidden", t.front, {0, 0}, {300, 300})->transform()->set_localScale({0, 0, 0});
         },
         kCentre, "Child"},
        {"a rotated widget is hit in its own space",
         [](EventSystemTest& t) {
             // The point is 120 pixels from the centre, outside the unrotated half width of 100.
             // Turned by 45 degrees, it lies about 85 along each of the widget's own axes and so
             // is inside.
             t.frontImage->transform()->set_localEulerAngles({0, 0, 45});
         },
         {360 + 120, 640},
         "Front"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Changes such as disabled canvases and added groups must not carry over into the next
        // case.
        Engine::Instance().Reset();
        Build();
        c.change(*this);
        EXPECT_EQ(HitName(c.at), c.hit);
    }
}

// Puts a button on Front and one on the full-screen Back, each with its own counter. A press that
// falls through Front, or is credited to the wrong button, therefore shows up in `backClicks`.
class ClickTest : public EventSystemTest {
public:
    void SetUp() override {
        EventSystemTest::SetUp();
        // The buttons are added to images that Build creates, so it has to run first.
        Build();
        button = frontImage->gameObject()->AddComponent<Button>();
        // The first argument ties the callback to that object's lifetime. Here it is the button
        // itself.
        button->onClick.Connect(button, [this] { ++clicks; });
        backButton = backImage->gameObject()->AddComponent<Button>();
        backButton->onClick.Connect(backButton, [this] { ++backClicks; });
    }
    Button* button = nullptr;
    Button* backButton = nullptr;
    int clicks = 0, backClicks = 0;
};

// Covers a tap, a press dragged off Front and a press dragged onto it. Neither drag may count as a
// click, for the button where it began or for the one where it ended.
TEST_F(ClickTest, ClickIsPressAndReleaseOnTheSameButton) {
    InputInjector::Tap(kCentre);  // lands on Child: the button is its parent
    // A tap takes two frames: the first handles the press, the second the release.
    Frames(2);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(backClicks, 0) << "the press never reaches what lies below";

    InputInjector::PressPointer(kCentre);
    Frame();
    EXPECT_TRUE(button->isPressed());
    EXPECT_EQ(frontImage->tint(), button->pressedColor);
    // This point is outside Front, which covers x from 260 to 460, so Back is the widget below the
    // pointer.
    InputInjector::MovePointer({100, 100});  // released over the back button
    Frame();
    InputInjector::ReleasePointer();
    Frame();
    EXPECT_EQ(clicks, 1) << "released elsewhere: no click";
    EXPECT_EQ(backClicks, 0) << "nor a click on what it was released over";
    EXPECT_EQ(frontImage->tint(), button->normalColor);

    InputInjector::PressPointer({100, 100});
    Frame();
    InputInjector::MovePointer(kCentre);
    Frame();
    InputInjector::ReleasePointer();
    Frame();
    EXPECT_EQ(backClicks, 0) << "pressed on one, released on another";
}

// A button that cannot be used must still stop the press, or the tap would reach Back and count
// there.
TEST_F(ClickTest, NonInteractableButtonsAndGroupsBlockButDoNotClick) {
    struct Case {
        const char* what;
        std::function<void(ClickTest&)> change;
        Color tint;
    };
    const Case cases[] = {
        {"the button not interactable", [](ClickTest& t) { t.button->set_interactable(false); },
         Button().disabledColor},
        {"a group above not interactable",
         [](ClickTest& t) { t.front->gameObject()->AddComponent<CanvasGroup>()->set_interactable(false); },
         Button().disabledColor},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.change(*this);
        // Gives the button a frame to take on its disabled tint before that is compared.
        Frame();
        EXPECT_EQ(frontImage->tint(), c.tint);
        InputInjector::Tap(kCentre);
        Frames(2);
        EXPECT_EQ(clicks, 0);
        EXPECT_EQ(backClicks, 0);
        EXPECT_TRUE(EventSystem::RaycastTopmost(kCentre));
        // The scene is not rebuilt between cases, so both changes are undone here. In the first
        // case there is no group, and the null check skips the removal.
        button->set_interactable(true);
        if (auto* g = front->GetComponent<CanvasGroup>()) Object::Destroy(g);
    }
    Frame();
    InputInjector::Tap(kCentre);
    Frames(2);
    EXPECT_EQ(clicks, 1) << "interactable again";
}

TEST_F(ClickTest, IsPointerOverUiIsTrueInTheFrameOfAPressOnAWidget) {
    // Back covers the whole screen, so without removing it no point would be free of widgets.
    Object::Destroy(back->gameObject());
    InputInjector::Tap(kCentre);
    Frame();
    EXPECT_TRUE(EventSystem::IsPointerOverUI());
    Frame();
    EXPECT_FALSE(EventSystem::IsPointerOverUI()) << "the release frame is no press";
    // The point lies outside Front and List, the widgets that are left.
    InputInjector::Tap({50, 1200});
    Frame();
    EXPECT_FALSE(EventSystem::IsPointerOverUI()) << "a press on no widget";
}

// The toggle starts on. Two taps turn it off and on again, and each reports the new value.
TEST_F(ClickTest, TogglesFlipAndTellTheirValue) {
    auto* toggleBox = Box("Toggle", front, {200, 400}, {60, 60});
    auto* check = Box("Check", toggleBox, {0, 0}, {40, 40});
    auto* toggle = toggleBox->gameObject()->AddComponent<Toggle>();
    toggle->graphic = check;
    std::vector<bool> values;
    toggle->onValueChanged.Connect(toggle, [&](bool v) { values.push_back(v); });
    // Taken from the laid-out rectangle, so the tap still hits if the position given to Box
    // changes.
    Vector2 at = ScreenRect(front, toggleBox).center();
    EXPECT_FLOAT_EQ(check->tint().a, 1) << "on by default, the checkmark shows";
    InputInjector::Tap(at);
    Frames(2);
    EXPECT_FALSE(toggle->isOn());
    EXPECT_FLOAT_EQ(check->tint().a, 0);
    InputInjector::Tap(at);
    Frames(2);
    // Turns the toggle off without an entry in `values`, but the checkmark must still disappear.
    toggle->SetIsOnWithoutNotify(false);
    EXPECT_EQ(values, (std::vector<bool>{false, true}));
    EXPECT_FLOAT_EQ(check->tint().a, 0);
}

TEST_F(ClickTest, ADestroyedButtonsCallbackIsNeverCalled) {
    int other = 0;
    auto* go = GameObject::Create("Owner");
    // Stands in for any component that owns a callback on a button it is not part of.
    auto* owner = go->AddComponent<CanvasGroup>();
    button->onClick.Connect(owner, [&] { ++other; });
    Object::Destroy(go);
    InputInjector::Tap(kCentre);
    Frames(2);
    // The button and its own callback live on: just the connection of the destroyed owner is
    // dropped.
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(other, 0);
}

// One finger presses Front while a second presses Back. With multi-touch on both buttons click.
// With it off, the second finger is ignored because the first is still down.
TEST_F(ClickTest, WithMultiTouchOffOnlyTheFirstFingerPresses) {
    struct Case {
        bool multiTouch;
        int clicks, backClicks;
    };
    for (const Case& c : {Case{true, 1, 1}, Case{false, 1, 0}}) {
        SCOPED_TRACE(c.multiTouch);
        // The same scene serves both cases, so the counters start again from zero.
        clicks = backClicks = 0;
        EventSystem::set_multiTouchEnabled(c.multiTouch);
        InputInjector::BeginTouch(1, kCentre);
        Frame();
        InputInjector::BeginTouch(2, {100, 100});
        Frame();
        InputInjector::EndTouch(1);
        InputInjector::EndTouch(2);
        Frames(3);
        EXPECT_EQ(clicks, c.clicks);
        EXPECT_EQ(backClicks, c.backClicks);
    }
}

}  // namespace
}  // namespace ui_test
