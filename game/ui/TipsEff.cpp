/*
 * Shows one short message at a time on a single reused toast object. Showing makes the object if
 * needed, writes the text, grows it and schedules the hide; hiding shrinks it and deactivates it
 * when the tween ends. The object's active flag is the busy mark that both steps rely on.
 */
#include "game/ui/TipsEff.h"

#include "engine/core/Debug.h"
#include "engine/core/Transform.h"
#include "engine/reflect/ComponentRegistry.h"
#include "engine/resources/Resources.h"
#include "engine/tween/TransformTweens.h"
#include "engine/ui/Text.h"
#include "game/ui/UIManager.h"

namespace game {
namespace {
engine::Ref<TipsEff> s_instance;
}

TipsEff* TipsEff::Instance() {
    if (TipsEff* existing = s_instance.get()) return existing;
    engine::GameObject* go = engine::GameObject::Create("TipsEff");
    TipsEff* tips = go->AddComponent<TipsEff>();
    s_instance = tips;
    engine::Object::DontDestroyOnLoad(go);
    return tips;
}

void TipsEff::Awake() {
    s_instance = this;
    engine::Object::DontDestroyOnLoad(gameObject());
}

void TipsEff::ShowTipsPanel(const std::string& txt) {
    engine::GameObject* tips = Tips.get();
    if (!tips) {
        std::string error;
        engine::GameObject* tmpl = engine::Resources::Load<engine::GameObject>(kTemplatePath, &error);
        if (!tmpl) {
            engine::Debug::LogError(std::string("TipsEff: no toast template ") + kTemplatePath +
                                    (error.empty() ? "" : " (" + error + ")"));
            return;
        }
        tips = engine::Instantiate(tmpl, UIManager::Instance()->transform());
        if (!tips) return;
        tips->transform()->set_localPosition(engine::Vector3::zero());
        Tips = tips;
    } else if (tips->activeSelf()) {
        return;  // a toast on screen is never replaced or queued
    }
    engine::Transform* t = tips->transform();
    // Children made under the manager since the last toast would otherwise be drawn over it.
    t->SetAsLastSibling();
    tips->SetActive(true);
    if (t->childCount() > 0)
        if (auto* text = t->GetChild(0)->GetComponent<engine::Text>()) text->set_text(txt);
    t->set_localScale(engine::Vector3::zero());
    engine::DOScale(t, engine::Vector3::one(), kScaleSeconds);
    // The grow takes 0.3 s and the shrink starts at 1.2 s, so the toast stands at full size for
    // 0.9 s and is gone at 1.5 s.
    Invoke(&TipsEff::HideTips, kHideDelay);
}

void TipsEff::HideTips() {
    engine::GameObject* tips = Tips.get();
    if (!tips) return;
    // The callback tests a Ref again, because the object may be destroyed before the shrink ends.
    engine::Ref<engine::GameObject> toast(tips);
    engine::DOScale(tips->transform(), engine::Vector3::zero(), kScaleSeconds)->OnComplete([toast] {
        if (engine::GameObject* go = toast.get()) go->SetActive(false);
    });
}

CADENZO_COMPONENT(TipsEff, "TipsEff") {}

}  // namespace game
