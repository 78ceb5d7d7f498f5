/*
 * Connects the buttons and toggles below the component to one toast that is faded in, timed and
 * faded out. ShowToast and HideToast share the toast's alpha, active flag and pending timer, so
 * each new message first cancels what the previous one left running. The scene file supplies the
 * references through the registered fields, and missing ones are tolerated.
 */
#include "app/UiKitShowcase.h"

#include "engine/core/SceneManager.h"
#include "engine/core/Transform.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/Button.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/UiTweens.h"

namespace app {
namespace {

/// What a widget says it is: the first text below it, else its object's name.
std::string LabelOf(const engine::Component* widget) {
    if (const auto* t = widget->GetComponentInChildren<engine::Text>(true); t && !t->text().empty()) return t->text();
    return widget->gameObject()->name();
}

}  // namespace

void UiKitShowcase::Start() {
    // Hidden first, so the greeting finds an inactive toast and fades in from alpha 0.
    if (toast) toast->gameObject()->SetActive(false);
    // The text the scene gives the toast is its greeting.
    if (toastText && !toastText->text().empty()) ShowToast(toastText->text());
    for (engine::Button* b : GetComponentsInChildren<engine::Button>(true)) {
        // The handler keeps a Ref and tests it, rather than holding a raw pointer to a widget that
        // may be gone by the time of a click.
        engine::Ref<engine::Button> button(b);
        b->onClick.Connect(this, [this, button] {
            if (!button) return;
            const std::string& name = button->gameObject()->name();
            // Without a card, both names fall through to the plain "clicked" message.
            if (name == "CloseBtn" && card) {
                card->SetActive(false);
                ShowToast("Card closed: tap \"Card\" to bring it back");
            } else if (name == "CardBtn" && card) {
                card->SetActive(true);
                ShowToast("卡片已打开");
            } else {
                ShowToast(LabelOf(button.get()) + " clicked");
            }
        });
    }
    for (engine::Toggle* t : GetComponentsInChildren<engine::Toggle>(true)) {
        engine::Ref<engine::Toggle> toggle(t);
        t->onValueChanged.Connect(this, [this, toggle](bool on) {
            if (toggle) ShowToast(LabelOf(toggle.get()) + (on ? ": on" : ": off"));
        });
    }
}

void UiKitShowcase::ShowToast(const std::string& message) {
    if (!toast) return;
    if (toastText) toastText->set_text(message);
    engine::CanvasGroup* group = toast.get();
    // A fade-out still running would pull the alpha down again and switch the toast off when it
    // completes.
    engine::Tweens::Kill(group);
    // A toast already on screen keeps its current alpha, so replacing its message does not blink.
    if (!group->gameObject()->activeSelf()) {
        group->set_alpha(0.0f);
        group->gameObject()->SetActive(true);
    }
    engine::DOFade(group, 1.0f, 0.15f);
    // Without this the older timer would hide the new message early: with 1.5 s, messages at 0 s
    // and 1 s must hide at 2.5 s, not 1.5 s.
    CancelInvoke(&UiKitShowcase::HideToast);
    Invoke(&UiKitShowcase::HideToast, toastSeconds);
}

void UiKitShowcase::HideToast() {
    if (!toast) return;
    engine::CanvasGroup* group = toast.get();
    engine::Ref<engine::CanvasGroup> kept(group);
    engine::DOFade(group, 0.0f, 0.25f)->OnComplete([kept] {
        if (kept) kept->gameObject()->SetActive(false);
    });
}

CADENZO_COMPONENT(UiKitShowcase, "UiKitShowcase") {
    field("toast", &UiKitShowcase::toast);
    field("toastText", &UiKitShowcase::toastText);
    field("card", &UiKitShowcase::card);
    field("toastSeconds", &UiKitShowcase::toastSeconds);
}

void RegisterAppComponents(engine::ComponentRegistry& registry) { CADENZO_REGISTER_COMPONENT(registry, UiKitShowcase); }

// `error` must not be null: it is written on both failures and left alone on success.
bool LoadUiKitScene(std::string* error) {
    if (!engine::SceneManager::CanLoadScene(kUiKitScene)) {
        *error = std::string("the scene \"") + kUiKitScene + "\" is not among the built-in scenes";
        return false;
    }
    if (!engine::SceneManager::LoadScene(kUiKitScene)) {
        *error = std::string("the scene \"") + kUiKitScene + "\" does not load (see the log)";
        return false;
    }
    return true;
}

}  // namespace app
