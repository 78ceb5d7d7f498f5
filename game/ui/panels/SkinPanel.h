#pragma once
// The skins panel: the line's thirteen skins in a vertical scroll list, each item with a running
// preview of the skin and either its unlock offer (a diamond price, the crown count of the crown
// skin, a video) or its use button. Unlocking puts the skin on at once; the line wears it from then.

#include <cstdint>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Transform.h"
#include "game/ui/UIBase.h"

namespace engine {
class GameObject;
class ScrollRect;
class Sprite;
}  // namespace engine

namespace game {

class SkinPanel : public UIBase {
public:
    /// The skin unlocked by collected crowns, and how many it needs (none are spent).
    static constexpr int kCrownSkin = 4, kCrownsNeeded = 9;

    engine::Ref<engine::ScrollRect> scrollRect;
    /// The list: child i is the item of skin i. An item's child 0 carries the preview's skeletal
    /// animation ("animation"), child 3 is the use button (its child 0 the label), child 4 the
    /// locked face (its child 0 the offer's text). The locked face's name says how it unlocks:
    /// "BuyBtn" (diamonds), "CrownBtn" (crowns), "WatchBtn" (a video); any other name is shown only.
    engine::Ref<engine::GameObject> Content;
    /// The use button's faces: "Use" and "Using".
    engine::Ref<engine::Sprite> OrangeBtn, BlueBtn;
    /// The children "power" and "diamond", found at creation; child 1 of each carries the count.
    engine::Ref<engine::Transform> power;
    engine::Ref<engine::Transform> diamond;
    /// Diamonds per skin number; 0 where the skin has no price.
    std::vector<int32_t> PriceList{0, 0, 250, 150, 9, 250, 200, 200, 0, 150, 250, 0, 150};
    /// The item whose preview plays next.
    int32_t spineCount = 0;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    void onUseBtnClick(int skinNum);
    void onBuyBtnClick(int skinNum);
    void onCrownBtnClick(int skinNum);
    void onWatchBtnClick(int skinNum);
    void onPowerBtnCiick();
    void onDiamondBtnCiick();
    /// The close button and the back key.
    void HidePanel();

    /// Shows every item's face from the owned skins and the skin in use.
    void RefreshItem();
    /// Plays the next item's preview once and calls itself again when it has played.
    void playSpine();

    /// Crown slots of the record that hold a collected crown.
    static int CollectedCrowns();

private:
    engine::Transform* Item(int skinNum) const;
    /// Gives item `skinNum`'s use button the face of the skin in use or of one that can be put on.
    void ShowUseButton(int skinNum, bool inUse);
    /// The last step of every unlock (and of the use button): the old item offers "Use", the new
    /// one shows "Using"; an unlocked skin joins the owned ones; the skin is put on.
    void PutOn(int skinNum, bool unlocked);
    void WriteCounts();
};

}  // namespace game
