/*
 * Opens a simulated full-screen ad in one of two ways and reports its end through the simulation
 * clock. When drawing is on, it builds a canvas whose view component counts down every frame, and
 * either the countdown or the close button ends the ad through the same method. When drawing is
 * off, nothing is created and the end is simply an action scheduled some seconds ahead. Both ways
 * call the end handler from a scheduled action, so it runs on the clock's callback thread and not
 * inside the caller.
 */
#include "services/ads/sim/SimulatedAdScreen.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/MonoBehaviour.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace services {
namespace {

// Over every canvas of the game.
constexpr int kSortingOrder = 30000;

/// The drawn ad: counts down in real time and closes itself at zero (watched to the end), or when
/// the player taps its close button first.
class SimulatedAdScreenView : public engine::MonoBehaviour {
public:
    float remaining = 0;
    // Weak, so an open ad does not keep the clock alive; if the clock has gone, the ad still
    // closes but onEnd is not called.
    std::weak_ptr<AdSimulationClock> clock;
    std::function<void(bool)> onEnd;
    engine::Ref<engine::Text> countdown;

    void Update() override {
        remaining -= engine::Time::unscaledDeltaTime();
        if (remaining <= 0) {
            finish(true);
            return;
        }
        // Rounded up, so 4.2 seconds left reads 5 and the last number shown is 1; zero has already
        // ended the ad above.
        if (countdown) countdown->set_text(std::to_string(static_cast<int>(std::ceil(remaining))));
    }

    // Both ends of the ad come through here. ended_ lets the first one win, so onEnd, which is
    // moved into the scheduled action, is handed over at most once.
    void finish(bool watchedToEnd) {
        if (ended_) return;
        ended_ = true;
        if (auto c = clock.lock())
            c->Schedule(0, [end = std::move(onEnd), watchedToEnd] {
                if (end) end(watchedToEnd);
            });
        engine::Object::Destroy(gameObject());
    }

private:
    bool ended_ = false;
};

// Creates a child object with its rectangle placed by anchors. Equal anchors pin it to a point of
// the parent with `size` as its size, while the backdrop's anchors of 0 and 1 with a zero size
// stretch it over the whole parent.
engine::RectTransform* part(const std::string& name, engine::Transform* parent, engine::Vector2 anchorMin,
                            engine::Vector2 anchorMax, engine::Vector2 position, engine::Vector2 size) {
    auto* go = engine::GameObject::Create(name, parent);
    auto* rect = go->AddComponent<engine::RectTransform>();
    rect->set_anchorMin(anchorMin);
    rect->set_anchorMax(anchorMax);
    rect->set_anchoredPosition(position);
    rect->set_sizeDelta(size);
    return rect;
}

engine::Text* label(const std::string& name, engine::Transform* parent, engine::Vector2 position, engine::Vector2 size,
                    const std::string& text, int fontSize) {
    auto* rect = part(name, parent, {0.5f, 0.5f}, {0.5f, 0.5f}, position, size);
    auto* t = rect->gameObject()->AddComponent<engine::Text>();
    t->set_text(text);
    t->set_fontSize(fontSize);
    t->set_alignment(engine::TextAnchor::MiddleCenter);
    t->set_color(engine::Color::white());
    // Labels take no taps, so a tap on the X reaches the close button's image beneath it.
    t->set_raycastTarget(false);
    return t;
}

void drawAd(const std::shared_ptr<AdSimulationClock>& clock, const SimulatedAdSettings& settings,
            const std::string& title, std::function<void(bool)> onEnd) {
    auto* root = engine::GameObject::Create("SimulatedAd");
    engine::Object::DontDestroyOnLoad(root);
    root->AddComponent<engine::RectTransform>();
    auto* canvas = root->AddComponent<engine::Canvas>();
    canvas->set_sortingOrder(kSortingOrder);

    // The backdrop takes every tap: nothing of the game below can be pressed while the ad is open.
    auto* backdrop = part("Backdrop", root->transform(), {0, 0}, {1, 1}, {0, 0}, {0, 0});
    backdrop->gameObject()->AddComponent<engine::Image>()->set_color(engine::Color(0.08f, 0.09f, 0.16f, 1.0f));
    auto* poster = part("Poster", root->transform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 40}, {560, 560});
    poster->gameObject()->AddComponent<engine::Image>()->set_color(engine::Color(0.93f, 0.55f, 0.18f, 1.0f));
    label("Title", root->transform(), {0, 420}, {640, 80}, title, 40);
    label("Notice", root->transform(), {0, 40}, {520, 200}, "Advertisement", 56);
    auto* view = root->AddComponent<SimulatedAdScreenView>();
    // A zero or negative setting becomes a very short countdown: the label starts at 1 and the ad
    // ends as soon as a millisecond of frame time has passed.
    view->remaining = settings.drawnSeconds > 0 ? settings.drawnSeconds : 0.001f;
    view->clock = clock;
    view->onEnd = std::move(onEnd);
    view->countdown = label("Countdown", root->transform(), {0, -330}, {200, 90},
                            std::to_string(static_cast<int>(std::ceil(view->remaining))), 64);

    auto* close = part("CloseBtn", root->transform(), {1, 1}, {1, 1}, {-70, -70}, {96, 96});
    close->gameObject()->AddComponent<engine::Image>()->set_color(engine::Color(1, 1, 1, 0.25f));
    auto* button = close->gameObject()->AddComponent<engine::Button>();
    label("X", close->transform(), {0, 0}, {96, 96}, "X", 48);
    // The handler holds a Ref and tests it, so a click that comes after the view has gone does
    // nothing.
    engine::Ref<SimulatedAdScreenView> viewRef(view);
    button->onClick.Connect(view, [viewRef] {
        if (SimulatedAdScreenView* v = viewRef.get()) v->finish(false);
    });
}

}  // namespace

void PresentSimulatedAd(const std::shared_ptr<AdSimulationClock>& clock, const SimulatedAdSettings& settings,
                        const std::string& title, std::function<void(bool watchedToEnd)> onEnd) {
    if (settings.draw) {
        drawAd(clock, settings, title, std::move(onEnd));
        return;
    }
    // Copied now, so a change of the settings while the ad is open does not alter how this one
    // ends.
    const bool watched = settings.watchToEnd;
    clock->Schedule(settings.showSeconds, [onEnd = std::move(onEnd), watched] {
        if (onEnd) onEnd(watched);
    });
}

}  // namespace services
