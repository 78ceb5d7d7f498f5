/*
 * Start records the material and its colour, a trigger lists the piece with the game manager and
 * starts the delayed fade, and reset puts the recorded colour back.
 */
#include "game/gameplay/props/ChangColor.h"

#include "engine/reflect/ComponentRegistry.h"
#include "engine/render/MeshRenderer.h"
#include "engine/tween/Tweens.h"
#include "game/gameplay/GameManager.h"

namespace game {

void ChangColor::Start() {
    auto* renderer = GetComponent<engine::MeshRenderer>();
    material = renderer ? renderer->material() : nullptr;
    if (material) oldColor = material->color();
}

void ChangColor::OnTriggerEnter(engine::Collider*) {
    IsConver = true;
    // Listed at the trigger, before Delay has passed, so a piece still waiting to fade is in the
    // list too.
    GameManager::Instance()->ChangColorList.push_back(engine::Ref<LevelPiece>(this));
    StartCoroutine(fade());
}

engine::Routine ChangColor::fade() {
    co_await engine::WaitForSeconds(Delay);
    // The tween's functions hold this shared pointer, so the material outlives the piece if the
    // fade does.
    std::shared_ptr<engine::Material> mat = material;
    if (!mat) co_return;
    engine::Tweens::To([mat] { return mat->color(); }, [mat](engine::Color c) { mat->set_color(c); }, newColor,
                       Duration)
        ->SetTarget(this);
}

void ChangColor::reset() {
    if (!NoReset) return;
    IsConver = false;
    if (material) material->set_color(oldColor);
}

CADENZO_COMPONENT(ChangColor, "ChangColor") {
    field("newColor", &ChangColor::newColor);
    field("Duration", &ChangColor::Duration);
    field("Delay", &ChangColor::Delay);
    field("NoReset", &ChangColor::NoReset);
}

}  // namespace game
