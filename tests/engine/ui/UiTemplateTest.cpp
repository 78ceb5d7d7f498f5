// A panel written as a template file: every UI component's fields arrive, sprites and fonts come
// from the resources folder, and the instantiated panel is driven and read by widget path.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include "UiFixture.h"
#include "engine/reflect/ComponentRegistry.h"
#include "engine/resources/Resources.h"
#include "engine/scene/SceneLoader.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Mask.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/UiAutomation.h"
#include "support/TempDir.h"

namespace ui_test {
namespace {

using namespace engine;

// Loads a whole UI panel from files and checks what arrives on the live widgets. SetUp fills a
// scratch resources folder with a generated image, the panel's JSON and a link to the default
// font; Panel then loads the template and instantiates it under a new canvas. After that, Part and
// UiAutomation reach widgets by paths that start at the panel's name, so Panel has to run before
// either is used.
std::string Png(int w, int h) {
    std::vector<uint8_t> pixels(static_cast<size_t>(w * h * 4), 200);
    std::string out;
    // The writer takes a C callback, so the lambda captures nothing and gets the output string
    // through the context pointer. Appending keeps the result right however many pieces the data
    // comes in.
    stbi_write_png_to_func(
        [](void* ctx, void* data, int size) {
            static_cast<std::string*>(ctx)->append(static_cast<const char*>(data), static_cast<size_t>(size));
        },
        &out, w, h, 4, pixels.data(), w * 4);
    return out;
}

// Asset names are relative to the resources folder and leave out the file extension. The
// references, such as "Auto/Check", are paths below the panel's root without its own name, and
// "component" picks which component of that object is meant. Components without fields keep their
// defaults.
const char* kPanel = R"({"objects": [{
  "name": "MainPanel",
  "components": [
    {"type": "RectTransform", "fields": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}},
    {"type": "CanvasGroup", "fields": {"alpha": 0.5, "interactable": true, "blocksRaycasts": true}}],
  "children": [
    {"name": "MainNode", "components": [
       {"type": "RectTransform", "fields": {"anchorMin": [0.5, 0], "anchorMax": [0.5, 0], "pivot": [0.5, 0],
                                            "anchoredPosition": [0, 100], "sizeDelta": [400, 300]}}],
     "children": [
       {"name": "StartBtn", "components": [
          {"type": "RectTransform", "fields": {"sizeDelta": [200, 80]}},
          {"type": "Image", "fields": {"sprite": {"asset": "UI/Button"}, "type": "Sliced", "color": "#FFB031"}},
          {"type": "Button", "fields": {"pressedColor": "#808080"}}]},
       {"name": "LockedBtn", "components": [
          {"type": "RectTransform", "fields": {"anchoredPosition": [0, 120], "sizeDelta": [200, 60]}},
          {"type": "Image", "fields": {"type": "Filled", "fillMethod": "Horizontal", "fillAmount": 0.5}},
          {"type": "Button", "fields": {"interactable": false}}]}]},
    {"name": "Title", "components": [
       {"type": "RectTransform", "fields": {"anchorMin": [0, 1], "anchorMax": [1, 1], "pivot": [0.5, 1],
                                            "sizeDelta": [-40, 120]}},
       {"type": "Text", "fields": {"text": "开启自动模式", "font": {"asset": "Fonts/Body"}, "fontSize": 48,
                                   "alignment": "MiddleCenter", "horizontalOverflow": "Overflow",
                                   "verticalOverflow": "Overflow", "lineSpacing": 1.2, "raycastTarget": false}}]},
    {"name": "Auto", "components": [
       {"type": "RectTransform", "fields": {"anchoredPosition": [0, 300], "sizeDelta": [60, 60]}},
       {"type": "Image"},
       {"type": "Toggle", "fields": {"isOn": false, "graphic": {"ref": "Auto/Check", "component": "Image"}}}],
     "children": [{"name": "Check", "components": [{"type": "RectTransform"}, {"type": "Image"}]}]},
    {"name": "List", "components": [
       {"type": "RectTransform", "fields": {"anchoredPosition": [0, 0], "sizeDelta": [300, 200]}},
       {"type": "Image"}, {"type": "Mask", "fields": {"showMaskGraphic": false}},
       {"type": "ScrollRect", "fields": {"content": {"ref": "List/Content", "component": "RectTransform"},
                                          "horizontal": false, "movementType": "Clamped", "elasticity": 0.2,
                                          "inertia": false, "decelerationRate": 0.5}}],
     "children": [{"name": "Content", "components": [{"type": "RectTransform", "fields": {"sizeDelta": [300, 600]}}]}]}
  ]}]})";

class UiTemplateTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        Resources::SetRoot(dir_.str());
        SceneLoader::Install();
        Write("UI/Button.png", Png(8, 8));
        Write("UIPanel/MainPanel/MainPanel.template.json", kPanel);
        // Creating a link does not create its folder, so this must come first. Write does the same
        // for its own files.
        std::filesystem::create_directories(dir_.path() / "Fonts");
        // The link's name without extension is what the template's "Fonts/Body" refers to.
        std::filesystem::create_symlink(Font::DefaultPath(), dir_.path() / "Fonts/Body.ttc");
    }
    void Write(const std::string& relative, const std::string& bytes) const {
        std::filesystem::path p = dir_.path() / relative;
        std::filesystem::create_directories(p.parent_path());
        // Binary mode keeps the image bytes unchanged. The temporary stream closes at the end of
        // the statement, so the file is complete before anything loads it.
        std::ofstream(p, std::ios::binary) << bytes;
    }
    // Returns null when the template cannot be loaded, and callers assert on that. The check
    // inside is a non-fatal one because fatal assertions only work in functions returning void.
    GameObject* Panel() {
        std::string error;
        GameObject* tpl = Resources::Load<GameObject>("UIPanel/MainPanel/MainPanel", &error);
        EXPECT_NE(tpl, nullptr) << error;
        canvas = MakeCanvas();
        return tpl ? Instantiate(tpl, canvas->transform()) : nullptr;
    }
    // Gives null both for an unknown path and for an object without that component.
    template <class T> T* Part(const char* path) {
        GameObject* go = UiAutomation::Find(path);
        return go ? go->GetComponent<T>() : nullptr;
    }
    testing_support::TempDir dir_;
    // Null until Panel has run.
    Canvas* canvas = nullptr;
};

TEST_F(UiTemplateTest, EveryUiComponentIsRegistered) {
    // These are the names a template file writes under "type".
    for (const char* name :
         {"RectTransform", "Canvas", "CanvasGroup", "Mask", "Image", "Text", "Button", "Toggle", "ScrollRect"})
        EXPECT_NE(ComponentRegistry::Instance().Find(name), nullptr) << name;
}

TEST_F(UiTemplateTest, FieldsArriveAndTheLayoutFollowsTheCanvas) {
    ASSERT_TRUE(Panel());
    auto* group = Part<CanvasGroup>("MainPanel");
    ASSERT_TRUE(group);
    EXPECT_FLOAT_EQ(group->alpha(), 0.5f);
    auto* start = Part<Image>("MainPanel/MainNode/StartBtn");
    // Both pointers are checked before the sprite's texture is read.
    ASSERT_TRUE(start && start->sprite());
    EXPECT_EQ(start->sprite()->texture()->width(), 8);
    EXPECT_EQ(start->type(), Image::Type::Sliced);
    // Each pair of hex digits is divided by 255, so B0 becomes 176 / 255. A colour written without
    // alpha is opaque.
    EXPECT_EQ(start->color(), Color(1, 0xB0 / 255.0f, 0x31 / 255.0f, 1));
    EXPECT_EQ(Part<Button>("MainPanel/MainNode/StartBtn")->pressedColor,
              Color(0x80 / 255.0f, 0x80 / 255.0f, 0x80 / 255.0f, 1));
    auto* locked = Part<Image>("MainPanel/MainNode/LockedBtn");
    EXPECT_EQ(locked->fillMethod(), Image::FillMethod::Horizontal);
    EXPECT_FLOAT_EQ(locked->fillAmount(), 0.5f);
    auto* title = Part<Text>("MainPanel/Title");
    ASSERT_TRUE(title && title->font());
    // Compares the objects, not their contents: the link leads to the default font's file, yet
    // loading it gives a separate font.
    EXPECT_NE(title->font(), Font::Default()) << "the font comes from the resources";
    EXPECT_EQ(title->alignment(), TextAnchor::MiddleCenter);
    EXPECT_EQ(title->horizontalOverflow(), HorizontalWrapMode::Overflow);
    EXPECT_FLOAT_EQ(title->lineSpacing(), 1.2f);
    EXPECT_EQ(title->layout().lines.size(), 1u);
    EXPECT_EQ(title->layout().glyphs.size(), 6u);
    auto* toggle = Part<Toggle>("MainPanel/Auto");
    ASSERT_TRUE(toggle);
    EXPECT_FALSE(toggle->isOn());
    // The reference must lead to the check mark of the live instance, which is the one a path
    // lookup finds.
    EXPECT_EQ(toggle->graphic.get(), Part<Image>("MainPanel/Auto/Check"));
    auto* scroll = Part<ScrollRect>("MainPanel/List");
    ASSERT_TRUE(scroll);
    EXPECT_EQ(scroll->content.get(), Part<RectTransform>("MainPanel/List/Content"));
    EXPECT_EQ(scroll->movementType, ScrollRect::MovementType::Clamped);
    EXPECT_FALSE(Part<Mask>("MainPanel/List")->showMaskGraphic());

    // The node sits 100 reference pixels above the bottom, centred, on either screen.
    auto* node = Part<RectTransform>("MainPanel/MainNode");
    // Centred across 720 pixels, the node starts at (720 - 400) / 2 = 160.
    EXPECT_TRUE(NearRect(ScreenRect(canvas, node), {160, 100, 400, 300}));
    Screen::SetResolution(360, 800);
    // The canvas now scales by 360 / 720 = 0.5, so the node is 200 by 150, 50 above the bottom and
    // (360 - 200) / 2 = 80 from the left.
    EXPECT_TRUE(NearRect(ScreenRect(canvas, node), {80, 50, 200, 150}));
    // The title spans the width less 40, so 680 * 0.5 = 340 with 10 on each side. It is 60 high
    // and hangs from the top: 800 - 60 = 740.
    EXPECT_TRUE(NearRect(ScreenRect(canvas, title), {10, 740, 340, 60}));
}

TEST_F(UiTemplateTest, WidgetsAreDrivenAndReadByPath) {
    ASSERT_TRUE(Panel());
    int clicks = 0;
    auto* start = Part<Button>("MainPanel/MainNode/StartBtn");
    start->onClick.Connect(start, [&] { ++clicks; });
    Frame();
    std::string error;
    ASSERT_TRUE(UiAutomation::Click("MainPanel/MainNode/StartBtn", &error)) << error;
    // The result of Click says whether the click was accepted; its effect on the button is read
    // only after further frames.
    Frames(2);
    EXPECT_EQ(clicks, 1);

    std::string text;
    ASSERT_TRUE(UiAutomation::ReadText("MainPanel/Title", &text));
    EXPECT_EQ(text, "开启自动模式");
    // The node exists but carries no Text of its own, so there is nothing to read.
    EXPECT_FALSE(UiAutomation::ReadText("MainPanel/MainNode", &text, &error));
    EXPECT_TRUE(UiAutomation::IsActive("MainPanel/MainNode/StartBtn"));
    EXPECT_TRUE(UiAutomation::IsInteractable("MainPanel/MainNode/StartBtn"));
    EXPECT_FALSE(UiAutomation::IsInteractable("MainPanel/MainNode/LockedBtn"));
    EXPECT_FALSE(UiAutomation::IsActive("MainPanel/Nowhere"));

    ASSERT_TRUE(UiAutomation::Click("MainPanel/Auto", &error)) << error;
    Frames(2);
    EXPECT_TRUE(Part<Toggle>("MainPanel/Auto")->isOn());

    // Switching off the parent is enough to make the button count as inactive, though the button
    // itself is untouched.
    Part<RectTransform>("MainPanel/MainNode")->gameObject()->SetActive(false);
    EXPECT_FALSE(UiAutomation::IsActive("MainPanel/MainNode/StartBtn"));
    EXPECT_FALSE(UiAutomation::Click("MainPanel/MainNode/StartBtn", &error));
    // An inactive widget and a missing one give different messages.
    EXPECT_NE(error.find("not active"), std::string::npos) << error;
    EXPECT_FALSE(UiAutomation::Click("MainPanel/Missing", &error));
    EXPECT_NE(error.find("no widget"), std::string::npos) << error;

    // A widget covered by another is not clicked through it.
    Part<RectTransform>("MainPanel/MainNode")->gameObject()->SetActive(true);
    // The cover's centre is at height 640 - 440 = 200, so it spans 0 to 400 over the full width
    // and hides the whole node, which lies between 100 and 400. It is added to the canvas after
    // the panel. The node had to be active again, or the error would be the earlier one.
    Box("Cover", canvas, {0, -440}, {720, 400});
    EXPECT_FALSE(UiAutomation::Click("MainPanel/MainNode/StartBtn", &error));
    EXPECT_NE(error.find("covered by Cover"), std::string::npos) << error;
}

}  // namespace
}  // namespace ui_test
