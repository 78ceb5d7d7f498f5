#pragma once
// The house ad on screen: a full-screen panel playing the promoted game's video, as an interstitial
// (closable after 5 seconds) or as a rewarded video (skippable after 5 seconds, with a give-up tip;
// rewarded only when watched to the end). It reports the result through its completion and counts
// the show with OurAdsManager.
//
// The engine's video player keeps a clip's time but draws no pictures: the video shows as AdFilm, a
// sequence of the panel's own pictures following the player's clock.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/MonoBehaviour.h"

namespace engine {
class Image;
class Sprite;
class Text;
class VideoPlayer;
}  // namespace engine

namespace game {

class AdsPanel : public engine::MonoBehaviour {
public:
    enum AdType : int32_t { INTER = 0, VIDEO = 1 };

    engine::Ref<engine::VideoPlayer> video;
    engine::Ref<engine::GameObject> closeBtn, skipBtn, banner, endPic;
    /// The give-up tip; its child "Image" pops in.
    engine::Ref<engine::GameObject> tip;
    engine::Ref<engine::Text> textTime;
    engine::Ref<engine::Image> imageTime;

    /// The completion of the show in progress.
    std::function<void(bool)> ShowVideoRewardFun;
    AdType adType = INTER;
    bool pause = false;
    /// The promoted game's package id.
    std::string pkgName = "com.brindle.pebblehop";

    /// Survives scene loads; starts inactive. Binds the buttons by their names.
    void Awake() override;
    void Update() override;

    /// Starts a house ad in `type`; `callback` hears the result.
    void RefreshPanel(AdType type, std::function<void(bool)> callback);

    void CloseBtn();
    void SkipBtn();
    void GiveUpBtn();
    void ContinueBtn();
    void LinkApp();

private:
    void slideBanner();
    bool finished() const;
};

/// The pictures of the house ad's video: shows frame floor(time x framesPerSecond) of `frames`, in a
/// loop, on the Image of its object, following `video`'s clock.
class AdFilm : public engine::MonoBehaviour {
public:
    engine::Ref<engine::VideoPlayer> video;
    std::vector<engine::Ref<engine::Sprite>> frames;
    float framesPerSecond = 4.0f;

    void LateUpdate() override;
};

}  // namespace game
