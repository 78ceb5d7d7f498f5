// The UI kit's showcase scene (content/scenes/UiKit.scene.json, built into the resources folder)
// drawn at 405 x 720: every widget shows where its rect is, the whole canvas takes a few draw
// calls, and buttons, the switch, the close button and the list answer the pointer through the
// real input path, with the toast on the screen and gone again.
// Runs under an X server or on SDL's offscreen driver; skips without a GL context unless
// CADENZO_EXPECT_VIDEO_DRIVER is set (then it fails), and when the resources are not built.

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/UiKitShowcase.h"
#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/reflect/ComponentRegistry.h"
#include "engine/render/Screen.h"
#include "engine/resources/Resources.h"
#include "engine/scene/SceneLoader.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/UiAutomation.h"
#include "platform/sdl/SdlApp.h"
#include "support/EngineTest.h"
#include "support/TempDir.h"

using namespace engine;

namespace {

float Distance(Color a, Color b) { return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)}); }

class SdlUiKitSceneTest : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        const std::string resources = std::string(CADENZO_BUILD_DIR) + "/resources";
        if (!std::filesystem::exists(resources + "/scenes/UiKit.scene.json") ||
            !std::filesystem::exists(resources + "/UI/Kit.png"))
            GTEST_SKIP() << "the UI kit scene has not been built (target cadenzo_resources)";
        Application::ClearQuitRequest();
        Application::SetPersistentDataPath(data_.str());
        Resources::SetRoot(resources);
        platform::SdlAppOptions options;
        options.offscreen = !platform::DisplayAvailable();
        options.audio = false;
        platform::SdlResult r = app_.Init(options);
        const char* expected = std::getenv("CADENZO_EXPECT_VIDEO_DRIVER");
        if (!r.success && expected) FAIL() << "no OpenGL 3.3 context on " << expected << ": " << r.error;
        if (!r.success) GTEST_SKIP() << "no OpenGL 3.3 context: " << r.error;
        // The pointer is the automation's alone: the display's own pointer, which other tests' windows
        // mapping over this one report as motion, must not move it between a press and its release.
        for (Uint32 type : {SDL_MOUSEMOTION, SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP, SDL_MOUSEWHEEL})
            SDL_EventState(type, SDL_IGNORE);
        SceneLoader::Install();
        ComponentRegistry::AddRegistrations(&app::RegisterAppComponents);
        std::string error;
        ASSERT_TRUE(app::LoadUiKitScene(&error)) << error;
        Frames(3);
    }
    void TearDown() override {
        for (Uint32 type : {SDL_MOUSEMOTION, SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP, SDL_MOUSEWHEEL})
            SDL_EventState(type, SDL_ENABLE);
        app_.Shutdown();
        Application::ClearQuitRequest();
        EngineTest::TearDown();
    }

    void Frames(int n) {
        for (int i = 0; i < n; ++i) app_.Frame(1.0f / 60);
    }
    /// Clicks through the input path and lets the click's frames run.
    void Click(const char* path) {
        std::string error;
        ASSERT_TRUE(UiAutomation::Click(path, &error)) << error;
        Frames(3);
    }
    std::string ToastText() const {
        std::string text;
        UiAutomation::ReadText("Toast/Text", &text);
        return text;
    }
    /// The drawn colour at a widget's centre.
    Color At(const char* path) {
        Vector2 c;
        EXPECT_TRUE(UiAutomation::ScreenCenter(path, &c)) << path;
        std::shared_ptr<Texture2D> frame = app_.CaptureFrame();
        return frame ? frame->GetPixel(static_cast<int>(c.x), static_cast<int>(c.y)) : Color{};
    }

    testing_support::TempDir data_;
    platform::SdlApp app_;
};

TEST_F(SdlUiKitSceneTest, EveryWidgetShowsOverTheSkyAndTheCanvasTakesAFewDrawCalls) {
    ASSERT_EQ(Screen::width(), 405);
    std::shared_ptr<Texture2D> frame = app_.CaptureFrame();
    ASSERT_TRUE(frame);
    const char* widgets[] = {"Title",
                             "Buttons/PlayBtn",
                             "Buttons/CardBtn",
                             "Buttons/LockedBtn",
                             "Switches/AutoToggle",
                             "Switches/Progress/Fill",
                             "Icons/Energy",
                             "Icons/Diamond",
                             "Icons/Heart",
                             "Icons/Crown",
                             "RoundButtons/Play",
                             "RoundButtons/Download",
                             "RoundButtons/Settings",
                             "RoundButtons/Sound",
                             "RoundButtons/Music",
                             "Card/Header",
                             "Card/CloseBtn",
                             "Card/List/Content/Row1"};
    Canvas* canvas = Canvas::RootCanvases().at(0);
    for (const char* path : widgets) {
        GameObject* go = UiAutomation::Find(path);
        ASSERT_TRUE(go) << path;
        auto* rt = go->GetComponent<RectTransform>();
        const UiRect r = canvas->ScreenRectOf(go->transform(), rt->rect());
        // The sky is a vertical gradient: the left edge of each row shows it.
        int pixels = 0, shown = 0;
        for (int y = static_cast<int>(r.yMin()) + 1; y < static_cast<int>(r.yMax()); ++y)
            for (int x = static_cast<int>(r.xMin()) + 1; x < static_cast<int>(r.xMax()); ++x, ++pixels)
                if (Distance(frame->GetPixel(x, y), frame->GetPixel(1, y)) > 0.1f) ++shown;
        EXPECT_GT(shown, pixels / 20) << path << " does not show: " << shown << " of " << pixels << " pixels";
    }
    EXPECT_GT(Distance(frame->GetPixel(1, 700), frame->GetPixel(1, 20)), 0.05f) << "the sky's gradient";
    const platform::UiRenderer::Stats& stats = app_.uiRenderer().stats();
    EXPECT_GT(stats.quads, 200);
    EXPECT_LE(stats.drawCalls, 3) << "the list's clip starts one run and ends it";
}

TEST_F(SdlUiKitSceneTest, ButtonsTheSwitchTheCardAndTheListAnswerThePointerWithAToast) {
    EXPECT_EQ(ToastText(), "点击任意按钮 · Tap any button") << "the greeting";
    Frames(150);  // the greeting's 1.5 s and its fade
    EXPECT_FALSE(UiAutomation::IsActive("Toast"));
    const Color noToast = At("Toast");

    struct Step {
        const char* click;
        const char* toast;
    };
    const Step steps[] = {{"Buttons/PlayBtn", "Play clicked"},
                          {"RoundButtons/Sound", "Sound clicked"},
                          {"Icons/Heart", "Heart clicked"},
                          {"Switches/AutoToggle", "自动模式: off"},
                          {"Buttons/LockedBtn", "自动模式: off"},  // disabled: no click, the toast stays
                          {"Card/List/Content/Row2", "2   Spring clicked"},
                          {"Card/CloseBtn", "Card closed: tap \"Card\" to bring it back"},
                          {"Buttons/CardBtn", "卡片已打开"}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.click);
        Click(s.click);
        EXPECT_EQ(ToastText(), s.toast);
        EXPECT_TRUE(UiAutomation::IsActive("Toast"));
    }
    EXPECT_FALSE(UiAutomation::Find("Switches/AutoToggle")->GetComponent<Toggle>()->isOn());
    EXPECT_TRUE(UiAutomation::IsActive("Card"));
    Frames(12);  // the fade-in
    EXPECT_GT(Distance(At("Toast"), noToast), 0.2f) << "the toast shows";

    // A drag on the list scrolls it and clicks no row.
    Frames(150);
    EXPECT_FALSE(UiAutomation::IsActive("Toast"));
    auto* content = UiAutomation::Find("Card/List/Content")->GetComponent<RectTransform>();
    const float before = content->anchoredPosition().y;
    std::string error;
    ASSERT_TRUE(UiAutomation::Drag("Card/List/Content/Row2", {0, 120}, 10, &error)) << error;
    Frames(2);
    EXPECT_GT(content->anchoredPosition().y, before + 100);
    EXPECT_FALSE(UiAutomation::IsActive("Toast")) << "a drag is not a click";

    // Closing the card hides it on the screen too.
    const Color card = At("Card/Header");
    Click("Card/CloseBtn");
    EXPECT_FALSE(UiAutomation::IsActive("Card"));
    EXPECT_GT(Distance(At("Card/Header"), card), 0.2f);
}

}  // namespace
