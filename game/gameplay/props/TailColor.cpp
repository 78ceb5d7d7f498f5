/*
 * Fades the line's material and that of its trail template to a new colour while skin 0 is in use,
 * and records the colour with the line's main objects.
 */
#include "game/gameplay/props/TailColor.h"

#include "engine/reflect/ComponentRegistry.h"
#include "engine/render/MeshRenderer.h"
#include "engine/tween/Tweens.h"
#include "game/data/PlayerLocalData.h"
#include "game/gameplay/GameManager.h"
#include "game/gameplay/LineController.h"

namespace game {

namespace {

constexpr float kFadeSeconds = 0.5f;

/// Fades the shared material of `renderer` (every object drawn with it changes along).
void fadeShared(engine::MeshRenderer* renderer, engine::Color to) {
    if (!renderer) return;
    std::shared_ptr<engine::Material> mat = renderer->sharedMaterial();
    if (!mat) return;
    // Both lambdas hold the shared_ptr, so the material lives as long as the tween does, even if
    // the renderer lets go of it.
    engine::Tweens::To([mat] { return mat->color(); }, [mat](engine::Color c) { mat->set_color(c); }, to, kFadeSeconds)
        ->SetTarget(renderer);
}

}  // namespace

void TailColor::OnTriggerEnter(engine::Collider*) {
    // Other skins bring their own colours.
    if (PlayerLocalData::ModifUseSkin(-1) != 0) return;
    LineController* line = GameManager::Instance()->lineController.get();
    if (!line) return;
    fadeShared(line->GetComponent<engine::MeshRenderer>(), color);
    // Takes the new value at once, while the materials need kFadeSeconds to reach it.
    line->mainObjects.TailColor = color;
    // No existing segment is visited; those drawn with the template's shared material change with
    // it.
    if (engine::GameObject* tail = line->mainObjects.Tail.get())
        fadeShared(tail->GetComponent<engine::MeshRenderer>(), color);
}

CADENZO_COMPONENT(TailColor, "TailColor") { field("color", &TailColor::color); }

}  // namespace game
