/*
 * Finds widgets by path and either reads their state or feeds pointer input at their centre.
 * Click, Press and Drag first check that the widget is active and that the topmost graphic at its
 * centre belongs to it, and inject nothing if that fails. Click and Press return without running a
 * frame, so their effect comes when the caller steps the engine, whereas Drag steps it itself.
 */
#include "engine/ui/UiAutomation.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/input/InputInjector.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"

namespace engine {
namespace {

bool fail(std::string* error, std::string text) {
    if (error) *error = std::move(text);
    return false;
}

/// The widget's centre, checked to be where a press would reach it.
bool reachableCenter(std::string_view path, Vector2* out, std::string* error) {
    if (!UiAutomation::ScreenCenter(path, out, error)) return false;
    // Not null here, as ScreenCenter has just found the same path.
    GameObject* go = UiAutomation::Find(path);
    if (!go->activeInHierarchy()) return fail(error, "the widget is not active: " + std::string(path));
    Graphic* hit = EventSystem::RaycastTopmost(*out);
    if (!hit) return fail(error, "nothing takes a press at the centre of " + std::string(path));
    // A hit on a descendant counts, so a label lying over its button does not block the press.
    if (!hit->transform()->IsChildOf(go->transform()))
        return fail(error, std::string(path) + " is covered by " + hit->gameObject()->name());
    return true;
}

}  // namespace

GameObject* UiAutomation::Find(std::string_view path) {
    std::vector<Canvas*> canvases = Canvas::RootCanvases();
    // Goes from the back because the topmost canvas is expected last; the first match wins when
    // several canvases hold the same path.
    for (auto it = canvases.rbegin(); it != canvases.rend(); ++it)
        if (Transform* t = (*it)->transform()->Find(path)) return t->gameObject();
    return nullptr;
}

bool UiAutomation::ScreenCenter(std::string_view path, Vector2* out, std::string* error) {
    GameObject* go = Find(path);
    if (!go) return fail(error, "no widget at " + std::string(path));
    auto* rt = go->GetComponent<RectTransform>();
    Graphic* g = go->GetComponent<Graphic>();
    Canvas* canvas = g ? g->canvas() : nullptr;
    // Used when the object has no graphic, or one without a canvas: climbs to the nearest root
    // canvas, passing over nested ones.
    for (Transform* t = go->transform(); !canvas && t; t = t->parent())
        if (auto* c = t->gameObject()->GetComponent<Canvas>(); c && c->isRootCanvas()) canvas = c;
    if (!rt || !canvas) return fail(error, std::string(path) + " has no rect on a canvas");
    rt->Sync();
    *out = canvas->ScreenRectOf(go->transform(), rt->rect()).center();
    return true;
}

bool UiAutomation::Click(std::string_view path, std::string* error) {
    Vector2 at;
    if (!reachableCenter(path, &at, error)) return false;
    InputInjector::Tap(at);
    return true;
}

bool UiAutomation::Press(std::string_view path, std::string* error) {
    Vector2 at;
    if (!reachableCenter(path, &at, error)) return false;
    InputInjector::PressPointer(at);
    return true;
}

void UiAutomation::Release() { InputInjector::ReleasePointer(); }

bool UiAutomation::Drag(std::string_view path, Vector2 delta, int frames, std::string* error) {
    Vector2 at;
    if (!reachableCenter(path, &at, error)) return false;
    // Checked before the press, so a refused drag leaves no pointer held down.
    if (Engine::Instance().inFrame()) return fail(error, "a drag runs frames: call it between frames");
    frames = std::max(1, frames);
    InputInjector::PressPointer(at);
    // Gives the press a frame of its own before the pointer moves.
    Engine::Instance().Step(1.0f / 60.0f);
    for (int i = 1; i <= frames; ++i) {
        // Each position is computed from the start, not added to the last one, so rounding does
        // not build up. A delta of 100 in 10 frames goes 10, 20 and so on to 100; with the press
        // and release frames that makes 12 steps.
        InputInjector::MovePointer(at + delta * (static_cast<float>(i) / static_cast<float>(frames)));
        Engine::Instance().Step(1.0f / 60.0f);
    }
    InputInjector::ReleasePointer();
    Engine::Instance().Step(1.0f / 60.0f);
    return true;
}

bool UiAutomation::ReadText(std::string_view path, std::string* out, std::string* error) {
    GameObject* go = Find(path);
    if (!go) return fail(error, "no widget at " + std::string(path));
    Text* text = go->GetComponent<Text>();
    if (!text) return fail(error, std::string(path) + " has no text");
    *out = text->text();
    return true;
}

bool UiAutomation::IsActive(std::string_view path) {
    GameObject* go = Find(path);
    return go && go->activeInHierarchy();
}

bool UiAutomation::IsInteractable(std::string_view path) {
    GameObject* go = Find(path);
    auto* s = go ? go->GetComponent<Selectable>() : nullptr;
    return s && s->isActiveAndEnabled() && s->IsInteractable();
}

}  // namespace engine
