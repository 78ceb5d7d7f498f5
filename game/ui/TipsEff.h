#pragma once
// The toast: a short message over all panels, grown in, kept about a second and shrunk away. One
// toast at a time; a message asked for while one is on screen (shrink included) is dropped. Survives
// scene loads; main thread only.

#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/MonoBehaviour.h"
#include "engine/core/Object.h"

namespace game {

class TipsEff : public engine::MonoBehaviour {
public:
    /// The toast's template in the resources folder.
    static constexpr const char* kTemplatePath = "UIPanel/TipsPanel";
    /// Grow and shrink time, seconds.
    static constexpr float kScaleSeconds = 0.3f;
    /// From the start of the grow to the start of the shrink, seconds.
    static constexpr float kHideDelay = 1.2f;

    /// The toast's object (under the panel manager's canvas), made on first use.
    engine::Ref<engine::GameObject> Tips;

    /// The component; made on first use on a new object "TipsEff" that survives scene loads.
    static TipsEff* Instance();

    void Awake() override;

    /// Shows `txt` on the toast unless one is on screen: drawn above all panels, grown from scale
    /// 0 to 1 over 0.3 s, shrunk away 1.2 s after it began. Nothing is shown (an error line) when
    /// the template is missing.
    void ShowTipsPanel(const std::string& txt);
    /// Shrinks the toast to nothing over 0.3 s and then deactivates it.
    void HideTips();
};

}  // namespace game
