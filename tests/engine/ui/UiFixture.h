/*
 * Gives UI tests a 720 by 1280 screen and short ways to build and measure live widgets. A test
 * makes a canvas, hangs rects and boxes under it, then turns a widget's rect into screen pixels
 * and compares it with NearRect. The helpers return plain pointers that tests use without
 * deleting.
 */
#pragma once
// A fresh engine with a portrait screen and helpers to build small UI trees in code.

#include <gtest/gtest.h>

#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/render/Screen.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "support/EngineTest.h"

namespace ui_test {

class UiTest : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // Set after the base set-up, so this size has the last word.
        engine::Screen::SetResolution(720, 1280);
    }
    void TearDown() override {
        EngineTest::TearDown();
        // Tests may change the resolution themselves, so it is put back for whatever runs next in
        // the process.
        engine::Screen::ResetResolution();
    }

    static engine::Canvas* MakeCanvas(const std::string& name = "Canvas", int order = 0) {
        auto* go = engine::GameObject::Create(name);
        go->AddComponent<engine::RectTransform>();
        auto* canvas = go->AddComponent<engine::Canvas>();
        canvas->set_sortingOrder(order);
        return canvas;
    }

    /// A rect under `parent` with anchors, pivot, anchored position and size.
    static engine::RectTransform* Rect(const std::string& name, engine::Component* parent, engine::Vector2 anchorMin,
                                       engine::Vector2 anchorMax, engine::Vector2 pivot, engine::Vector2 position,
                                       engine::Vector2 size) {
        // Only the parent's transform is used, so any component can serve as parent, but it must
        // not be null.
        auto* go = engine::GameObject::Create(name, parent->transform());
        auto* rt = go->AddComponent<engine::RectTransform>();
        rt->set_anchorMin(anchorMin);
        rt->set_anchorMax(anchorMax);
        rt->set_pivot(pivot);
        // The size is added to the span between the anchors. With equal anchors it is the size
        // itself; with anchors across the full width, a width of -40 on a 720 wide parent gives
        // 680.
        rt->set_sizeDelta(size);
        rt->set_anchoredPosition(position);
        return rt;
    }

    /// A centred rect with an image.
    static engine::Image* Box(const std::string& name, engine::Component* parent, engine::Vector2 position,
                              engine::Vector2 size) {
        auto* rt = Rect(name, parent, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, position, size);
        return rt->gameObject()->AddComponent<engine::Image>();
    }

    /// The rect of `c`'s object on the screen, in pixels.
    static engine::UiRect ScreenRect(const engine::Canvas* canvas, const engine::Component* c) {
        // The object must have a RectTransform, as the result is used unchecked.
        auto* rt = c->GetComponent<engine::RectTransform>();
        // Brings the rect up to date first, so a test can change the resolution and measure
        // without running a frame.
        rt->Sync();
        return canvas->ScreenRectOf(c->transform(), rt->rect());
    }
};

// Compares each component separately, with the tolerance included. A NaN fails every comparison
// and so counts as different.
inline testing::AssertionResult NearRect(const engine::UiRect& a, const engine::UiRect& b, float tol = 0.01f) {
    if (std::abs(a.x - b.x) <= tol && std::abs(a.y - b.y) <= tol && std::abs(a.width - b.width) <= tol &&
        std::abs(a.height - b.height) <= tol)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.width << " x " << a.height
                                       << ") is not (" << b.x << ", " << b.y << ", " << b.width << " x " << b.height
                                       << ")";
}

}  // namespace ui_test
