/*
 * Gives the panels small helpers for their layouts, counters, sounds, current record row and
 * rewarded videos. A panel looks up a part by name and passes the result straight to the next
 * helper, which does nothing when the part is null, so callers can chain them without checks.
 */
#include "game/ui/panels/PanelParts.h"

#include <cstdio>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/data/PlayerLocalData.h"
#include "game/gameplay/AudioManager.h"
#include "game/gameplay/GameManager.h"
#include "game/toolkit/sdk/AdController.h"
#include "game/toolkit/tools/Loom.h"
#include "game/ui/TipsEff.h"
#include "game/ui/panels/CollectCoinsEff.h"

namespace game::panel_parts {

// Two passes, so a direct child wins over a deeper one of the same name even when that one sits
// under an earlier sibling. The parent itself is not tested.
engine::Transform* FindChild(engine::Transform* parent, const std::string& name) {
    if (!parent) return nullptr;
    for (int i = 0; i < parent->childCount(); ++i)
        if (parent->GetChild(i)->name() == name) return parent->GetChild(i);
    for (int i = 0; i < parent->childCount(); ++i)
        if (engine::Transform* found = FindChild(parent->GetChild(i), name)) return found;
    return nullptr;
}

void WriteCount(engine::Transform* counter, int32_t value) {
    if (!counter || counter->childCount() < 2) return;
    if (auto* text = counter->GetChild(1)->GetComponent<engine::Text>()) text->set_text(std::to_string(value));
}

void SetActive(engine::Component* part, bool active) {
    if (part) part->gameObject()->SetActive(active);
}

void SetActive(engine::GameObject* part, bool active) {
    if (part) part->SetActive(active);
}

void SetText(engine::Component* carrier, const std::string& text) {
    if (!carrier) return;
    if (auto* label = carrier->GetComponent<engine::Text>()) label->set_text(text);
}

void OnClick(engine::Button* button, const engine::Object* owner, std::function<void()> action) {
    if (button) button->onClick.Connect(owner, std::move(action));
}

void OnClickChild(engine::Transform* parent, const std::string& name, const engine::Object* owner,
                  std::function<void()> action) {
    if (engine::Transform* part = FindChild(parent, name))
        OnClick(part->GetComponent<engine::Button>(), owner, std::move(action));
}

void PlaySound(const char* name) { AudioManager::Instance()->PlaySound(name, true, false); }

void FlyIcons(engine::Transform* panel, engine::Transform* counter) {
    engine::Transform* icon = FindChild(counter, "icon");
    if (!panel || !icon) return;
    // The flight is laid out in the panel's local space, starting at its origin, so the icon's
    // world position has to be converted to match.
    CollectCoinsEff::CollectCoin(panel, engine::Vector3::zero(), panel->InverseTransformPoint(icon->position()),
                                 icon->gameObject(), icon, nullptr);
}

void Toast(const std::string& text) { TipsEff::Instance()->ShowTipsPanel(text); }

SongData* CurrentRow() {
    const int32_t id = GameManager::Instance()->curLevelID;
    // Checked before the cast below, which would turn a negative id into a huge index.
    if (id < 0 || id >= static_cast<int32_t>(PlayerLocalData::songDatas.size())) return nullptr;
    return &PlayerLocalData::songDatas[static_cast<size_t>(id)];
}

std::string LevelLabel(int32_t position) {
    char label[24];
    std::snprintf(label, sizeof label, "Level%02d", position);
    return label;
}

void RequestVideo(engine::Component* owner, const std::string& label, std::function<void()> granted,
                  std::function<void()> refused) {
    const engine::Ref<engine::Component> alive(owner);
    AdController::RequestRewardAd(
        [alive, granted = std::move(granted), refused = std::move(refused)](bool success, AdType) {
            const std::function<void()>& answer = success ? granted : refused;
            if (!answer) return;
            // The answer is copied into the queued call, as the ad callback may be gone when it
            // runs. The owner is tested there because it can be destroyed while the video plays; a
            // panel that is merely hidden still gets its answer and has to check for that itself.
            Loom::QueueOnMainThread([alive, answer] {
                if (alive.get()) answer();
            });
        },
        label);
}

}  // namespace game::panel_parts
