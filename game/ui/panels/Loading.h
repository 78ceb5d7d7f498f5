#pragma once
// The start-up screen: covers the main scene while the version file is fetched (once per install),
// the saved settings reach the game and the audio managers, and a start-up advertisement gets a few
// seconds' chance; then it hands over to the main panel or the daily sign-in and switches itself
// off. A first-time player waits here until the terms notice is accepted. Also the short transition
// panel between the start button and the level.

#include <cstdint>
#include <vector>

#include "engine/core/MonoBehaviour.h"
#include "engine/core/Object.h"
#include "engine/core/Routine.h"
#include "engine/math/Color.h"
#include "game/ui/UIBase.h"

namespace engine {
class Image;
}

namespace game {

class Loading : public engine::MonoBehaviour {
public:
    /// Seconds between the once-a-second checks, and how many pass before the hand-over happens
    /// without waiting for an advertisement.
    static constexpr float CheckTime = 1.0f;
    static constexpr int32_t CheckTotalCount = 7;

    float checkAdTime = 0;
    bool isSceneLoaded = false;
    int32_t checkCount = 0;

    void Start() override;
    void Update() override;

    void SetStartGame() { isSceneLoaded = true; }
    void StartGame() { isSceneLoaded = true; }
    /// The hand-over: the main panel or the sign-in, and the loading screen goes.
    void LoadScene();

private:
    void CheckLoadInterstitial();
    bool handedOver_ = false;
};

class WaitPanel : public UIBase {
public:
    engine::Ref<engine::Image> bgImage;
    /// Editor data; no behaviour reads it.
    std::vector<engine::Color> Colors;

    void OnShow(bool animation) override;
    void Update() override;

private:
    engine::Routine Release();
};

}  // namespace game
