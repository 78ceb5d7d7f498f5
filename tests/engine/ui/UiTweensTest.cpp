// UI tween shortcuts: each reaches its end value through the eases, stops quietly when its widget is
// destroyed, and is found by Kill on the widget.

#include "engine/ui/UiTweens.h"

#include <gtest/gtest.h>

#include <functional>

#include "UiFixture.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Text.h"

namespace ui_test {
namespace {

using namespace engine;

// Runs the tween shortcuts on real widgets with fixed time steps and reads the values back from
// the widgets. SetUp builds one canvas holding an image, a label and a group, and the table test
// calls it again for each case so that every tween starts from the same state. The remaining tests
// cover the counter's text, Kill, and widgets destroyed while their tweens run.
class UiTweensTest : public UiTest {
public:
    // Public, like the widget pointers, because the table's lambdas reach them through a
    // UiTweensTest reference, which protected access from a derived test class would not allow.
    void SetUp() override {
        UiTest::SetUp();
        canvas = MakeCanvas();
        image = Box("Image", canvas, {0, 0}, {100, 100});
        text = Rect("Label", canvas, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 50})
                   ->gameObject()
                   ->AddComponent<Text>();
        group = canvas->gameObject()->AddComponent<CanvasGroup>();
    }
    Canvas* canvas = nullptr;
    Image* image = nullptr;
    Text* text = nullptr;
    CanvasGroup* group = nullptr;
};

TEST_F(UiTweensTest, ShortcutsReachTheirValuesHalfwayAndAtTheEnd) {
    struct Case {
        const char* what;
        // The functions take the fixture as a parameter instead of capturing widgets, since the
        // widgets are rebuilt before each case.
        std::function<TweenPtr(UiTweensTest&)> start;
        std::function<float(UiTweensTest&)> read;
        float half, end;
    };
    const Case cases[] = {
        {"image fade", [](UiTweensTest& t) { return DOFade(t.image, 0.0f, 1.0f); },
         [](UiTweensTest& t) { return t.image->color().a; }, 0.5f, 0.0f},
        {"text fade", [](UiTweensTest& t) { return DOFade(t.text, 0.0f, 1.0f); },
         [](UiTweensTest& t) { return t.text->color().a; }, 0.5f, 0.0f},
        {"group fade", [](UiTweensTest& t) { return DOFade(t.group, 0.0f, 1.0f); },
         [](UiTweensTest& t) { return t.group->alpha(); }, 0.5f, 0.0f},
        {"colour", [](UiTweensTest& t) { return DOColor(t.image, Color(0, 0, 1, 1), 1.0f); },
         [](UiTweensTest& t) { return t.image->color().r; }, 0.5f, 0.0f},
        {"fill amount", [](UiTweensTest& t) { return DOFillAmount(t.image, 0.0f, 1.0f); },
         [](UiTweensTest& t) { return t.image->fillAmount(); }, 0.5f, 0.0f},
        {"anchored position",
         [](UiTweensTest& t) {
             return DOAnchorPos(t.image->rectTransform(), {100, 0}, 1.0f);
         },
         [](UiTweensTest& t) { return t.image->rectTransform()->anchoredPosition().x; }, 50.0f, 100.0f},
        {"size",
         [](UiTweensTest& t) {
             return DOSizeDelta(t.image->rectTransform(), {300, 100}, 1.0f);
         },
         [](UiTweensTest& t) { return t.image->rectTransform()->sizeDelta().x; }, 200.0f, 300.0f},
        {"counter", [](UiTweensTest& t) { return DOCounter(t.text, 0, 250, 1.0f); },
         [](UiTweensTest& t) { return std::stof(t.text->text()); }, 125.0f, 250.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh engine leaves the old widget pointers stale, so SetUp must follow at once to
        // replace them.
        Engine::Instance().Reset();
        SetUp();
        // With a linear ease the value at half time is the plain midpoint: a width going from 100
        // to 300 reads 200.
        c.start(*this)->SetEase(Ease::Linear);
        // Four steps of 0.125 make exactly half a second, as 0.125 has no rounding error in
        // binary.
        Frames(4, 0.125f);
        EXPECT_NEAR(c.read(*this), c.half, 1.0f);
        // Nine steps in all reach 1.125 seconds, past the end, so this also checks that the end
        // value is held.
        Frames(5, 0.125f);
        EXPECT_FLOAT_EQ(c.read(*this), c.end);
    }
}

TEST_F(UiTweensTest, TheCounterShowsWholeNumbersReachingTheEndOnlyAtTheEnd) {
    DOCounter(text, 0, 3, 1.0f)->SetEase(Ease::Linear);
    std::vector<std::string> seen;
    for (int i = 0; i < 10; ++i) {
        Frame(0.125f);
        // Records a text only when it changes. The count rises by 3 * 0.125 = 0.375 a frame, less
        // than one, so no whole number is skipped.
        if (seen.empty() || seen.back() != text->text()) seen.push_back(text->text());
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"0", "1", "2", "3"}));
}

TEST_F(UiTweensTest, TweensOfADestroyedWidgetStopQuietlyAndKillFindsThem) {
    DOFade(image, 0.0f, 1.0f);
    DOFillAmount(image, 0.0f, 1.0f);
    EXPECT_EQ(Tweens::Kill(image), 2);
    // Kill leaves the value where it was instead of jumping to the end, and no frame has run yet.
    EXPECT_FLOAT_EQ(image->color().a, 1.0f);
    DOFade(image, 0.0f, 1.0f);
    DOCounter(text, 0, 100, 1.0f);
    // Lets both tweens run for a frame before their widgets are destroyed.
    Frame();
    Object::Destroy(image->gameObject());
    Object::Destroy(text->gameObject());
    Frames(80);  // nothing runs on the freed widgets (a sanitizer build would see it)
    // The tweens must be gone from the active count, not merely idle.
    EXPECT_EQ(Tweens::TotalActive(), 0);
}

}  // namespace
}  // namespace ui_test
