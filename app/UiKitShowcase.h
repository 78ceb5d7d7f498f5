#pragma once
// The UI kit's showcase (the scene "UiKit", `cadenzo --scene UiKit`): every kit widget on one
// canvas, outside the game's flow. This component wires the scene's widgets to a toast: a click on
// any button or toggle below it shows what was pressed for 1.5 seconds (the toast's own text in the
// scene greets at the start), the card's close button hides the card and the "Card" button brings
// it back.

#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/MonoBehaviour.h"
#include "engine/reflect/ComponentRegistry.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Text.h"

namespace app {

/// The showcase scene's name.
constexpr const char* kUiKitScene = "UiKit";

class UiKitShowcase final : public engine::MonoBehaviour {
public:
    /// The toast: shown (faded in) on a click, hidden again after `toastSeconds`.
    engine::Ref<engine::CanvasGroup> toast;
    engine::Ref<engine::Text> toastText;
    /// The sample card, which its close button hides.
    engine::Ref<engine::GameObject> card;
    float toastSeconds = 1.5f;

    /// Shows `message` in the toast (replacing one on screen) and restarts its time.
    void ShowToast(const std::string& message);

protected:
    void Start() override;

private:
    void HideToast();
};

/// Registers the app's components (the showcase's) for scene files.
void RegisterAppComponents(engine::ComponentRegistry& registry);

/// Loads the showcase scene in place of every other; false with the reason when it cannot (the
/// scene file's own error is in the log).
bool LoadUiKitScene(std::string* error);

}  // namespace app
