/*
 * Counts frames and sums their game time, then turns the two into a rate once the span is over.
 * The first OnEnable sets the target rate and builds the label. After that each Update feeds the
 * counters and rewrites the label's text from the last finished measurement.
 */
#include "game/toolkit/platform/ShowFPS.h"

#include <cstdio>

#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace game {

void ShowFPS::OnEnable() {
    // The first activation starts the measurement and sets the frame rate; later ones only show again.
    if (started_) return;
    started_ = true;
    timePassed = 0;
    engine::Application::SetTargetFrameRate(TargetFrame);
    MakeLabel();
}

void ShowFPS::Update() {
    ++m_FrameCount;
    timePassed += engine::Time::deltaTime();
    // The frame that crosses the limit belongs to the span it ends: 61 frames that add up to 2.03
    // s give 61 / 2.03, about 30.05. Both counters then restart together, so the next rate covers
    // new frames only.
    if (timePassed > fpsMeasuringDelta) {
        m_FPS = static_cast<float>(m_FrameCount) / timePassed;
        timePassed = 0;
        m_FrameCount = 0;
    }
    if (engine::Text* text = label_.get()) text->set_text(Label());
}

std::string ShowFPS::Label() const {
    char number[32];
    std::snprintf(number, sizeof number, "%.7g", static_cast<double>(m_FPS));
    return std::string("FPS: ") + number;
}

void ShowFPS::MakeLabel() {
    engine::GameObject* canvasObject = engine::GameObject::Create("FPS", transform());
    canvasObject->AddComponent<engine::RectTransform>();
    auto* canvas = canvasObject->AddComponent<engine::Canvas>();
    canvas->set_sortingOrder(32767);
    engine::GameObject* labelObject = engine::GameObject::Create("Label", canvasObject->transform());
    auto* rect = labelObject->AddComponent<engine::RectTransform>();
    // Anchors and pivot all sit at the top left corner, so the offset below reads as 50 to the
    // right and 20 down from it.
    rect->set_anchorMin({0, 1});
    rect->set_anchorMax({0, 1});
    rect->set_pivot({0, 1});
    rect->set_anchoredPosition({50, -20});
    rect->set_sizeDelta({300, 300});
    auto* text = labelObject->AddComponent<engine::Text>();
    text->set_fontSize(40);
    text->set_color(engine::Color(1.0f, 0.5f, 0.0f, 1.0f));
    text->set_alignment(engine::TextAnchor::UpperLeft);
    text->set_raycastTarget(false);
    // Shows "FPS: 0" until the first span ends.
    text->set_text(Label());
    label_ = text;
}

CADENZO_COMPONENT(ShowFPS, "ShowFPS") {
    field("fpsMeasuringDelta", &ShowFPS::fpsMeasuringDelta);
    field("TargetFrame", &ShowFPS::TargetFrame);
}

void RegisterPlatformComponents(engine::ComponentRegistry& registry) { CADENZO_REGISTER_COMPONENT(registry, ShowFPS); }

}  // namespace game
