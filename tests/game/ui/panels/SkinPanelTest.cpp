// The skins panel: buying with diamonds, the crown skin, the video unlock, putting a skin on, the
// items' faces, the preview cycle; the items' running lines; the preview line and its camera.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "PanelsTest.h"
#include "engine/anim/SkeletonAnimation.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/input/Input.h"
#include "engine/input/InputInjector.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture2D.h"
#include "engine/resources/Resources.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Text.h"
#include "game/data/PlayerLocalData.h"
#include "game/events/EventManager.h"
#include "game/events/GameEvents.h"
#include "game/ui/UIManager.h"
#include "game/ui/panels/LineActing.h"
#include "game/ui/panels/SkinPanel.h"
#include "game/ui/panels/SkinPreview.h"

namespace {

using engine::GameObject;
using engine::Vector3;
using game::PlayerLocalData;
using game::SkinPanel;
using game::UIManager;

// Length of one preview animation. The cycle test gives each frame a sixtieth of it, so 60 frames
// are one preview whatever the value.
constexpr float kPreviewSeconds = 2.0f;

/// How item i's locked face unlocks, as the panel's layout names it.
std::string FaceName(int i) {
    // Item 0 falls through to BuyBtn as well; it is the skin in use on a first start, so its face
    // stays hidden in these tests.
    if (i == 4) return "CrownBtn";
    if (i == 1 || i == 11) return "WatchBtn";
    if (i == 8) return "GiftFace";
    return "BuyBtn";
}

// Each test prepares PlayerLocalData, builds the panel with Make, presses buttons through Click
// and then reads the items' children back. The helpers find those children by index, so the order
// in which Make adds them is part of the fixture's contract.
class SkinPanelTest : public panels_test::PanelsTest {
protected:
    void SetUp() override {
        PanelsTest::SetUp();
        auto white = engine::Texture2D::FromPixels(1, 1, {255, 255, 255, 255}, "white");
        orange = engine::Sprite::Create(white);
        blue = engine::Sprite::Create(white);
        // Counts the skin-change events the panel raises. Registered before any panel exists, so
        // events raised while one opens are counted too; tests that care set the counter back to
        // zero after Make.
        game::EventManager<game::DataEvent>::AddListener(game::DataEvent::RefreshSkin, listener(),
                                                         [this](engine::Component*) { ++skinChanges; });
    }
    void TearDown() override {
        // An open panel turns multi-touch off, and the setting is global to the input system. A
        // test that ends with its panel still open would otherwise pass that on to the next test.
        engine::Input::set_multiTouchEnabled(true);
        PanelsTest::TearDown();
    }
    // Creates the owning component on the first call and returns the same one afterwards, so the
    // listener is registered under a real component of the scene.
    engine::Component* listener() {
        if (!owner) owner = GameObject::Create("listener")->AddComponent<engine::RectTransform>();
        return owner;
    }

    /// The panel as its layout puts it together: thirteen items of five children each (preview,
    /// name, divider, use button, locked face), made hidden and then shown by the manager.
    SkinPanel* Make() {
        auto* go = GameObject::Create("SkinPanel", UIManager::Instance()->transform());
        // Inactive until ShowPanel at the end, so the sprites, the list and all thirteen items are
        // in place before the panel first becomes active.
        go->SetActive(false);
        auto* p = go->AddComponent<SkinPanel>();
        // Registers this panel under the key that ShowPanel and HidePanel are called with. A test
        // that builds several panels replaces the entry each time.
        UIManager::Instance()->panelDict[UIManager::SKINPANEL] = p;
        // The panel gets plain pointers; the fixture's shared pointers own the two sprites.
        p->OrangeBtn = orange.get();
        p->BlueBtn = blue.get();
        // The icon must be added before the count: the purchase test reads the diamond count as
        // child 1 of its counter.
        for (const char* counter : {"power", "diamond"}) Part("icon", ButtonAt(counter, go->transform())->transform());
        for (const char* counter : {"power", "diamond"}) Label("count", p->transform()->Find(counter));
        ButtonAt("CloseBtn", go->transform());
        GameObject* list = Part("list", go->transform());
        p->scrollRect = list->AddComponent<engine::ScrollRect>();
        p->Content = Part("Content", list->transform());
        list->GetComponent<engine::RectTransform>()->set_sizeDelta({600, 800});
        auto* content = p->Content->GetComponent<engine::RectTransform>();
        // Content 3000 high in a list 800 high leaves 2200 to scroll, so the top and the bottom
        // are different positions and a return to the top can be seen.
        content->set_sizeDelta({600, 3000});
        p->scrollRect->content = content;
        for (int i = 0; i < 13; ++i) {
            engine::Transform* item = Part("item" + std::to_string(i), p->Content->transform())->transform();
            Part("preview", item)
                ->AddComponent<engine::SkeletonAnimation>()
                ->set_animationList({"animation:" + std::to_string(kPreviewSeconds)});
            Label("name", item);
            Part("line", item);
            engine::Button* use = ButtonAt("UseBtn", item);
            // Carries the orange or blue sprite by which ExpectUsable and ExpectInUse tell the two
            // states apart.
            use->gameObject()->AddComponent<engine::Image>();
            Label("label", use->transform());
            GameObject* face = Part(FaceName(i), item);
            // The gift face of item 8 has no button, so Click must not be aimed at it.
            if (i != 8) face->AddComponent<engine::Button>();
            // A different text for each item shows which labels the panel writes itself: a price
            // replaces "editor 3", while "editor 11" is left standing.
            Label("text", face->transform())->set_text("editor " + std::to_string(i));
        }
        UIManager::Instance()->ShowPanel(UIManager::SKINPANEL, false);
        return p;
    }

    static engine::Transform* Item(SkinPanel* p, int i) { return p->Content->transform()->GetChild(i); }
    static engine::Button* UseButton(SkinPanel* p, int i) {
        return Item(p, i)->GetChild(3)->GetComponent<engine::Button>();
    }
    static std::string UseLabel(SkinPanel* p, int i) {
        return Item(p, i)->GetChild(3)->GetChild(0)->GetComponent<engine::Text>()->text();
    }
    static bool UseShown(SkinPanel* p, int i) { return Item(p, i)->GetChild(3)->gameObject()->activeSelf(); }
    static bool FaceShown(SkinPanel* p, int i) { return Item(p, i)->GetChild(4)->gameObject()->activeSelf(); }
    static std::string FaceText(SkinPanel* p, int i) {
        return Item(p, i)->GetChild(4)->GetChild(0)->GetComponent<engine::Text>()->text();
    }
    // Child 3 is the use button and child 4 the locked face. The signal is emitted directly,
    // without a pointer event, so this does not test whether the button is visible or
    // interactable.
    static void Click(SkinPanel* p, int i, int child) {
        Item(p, i)->GetChild(child)->GetComponent<engine::Button>()->onClick.Emit();
    }
    /// The face of the skin in use: "Using" on the blue sprite, not usable.
    void ExpectInUse(SkinPanel* p, int i) {
        SCOPED_TRACE("item " + std::to_string(i) + " in use");
        EXPECT_TRUE(UseShown(p, i));
        EXPECT_FALSE(FaceShown(p, i));
        EXPECT_EQ(UseLabel(p, i), "Using");
        EXPECT_FALSE(UseButton(p, i)->interactable());
        EXPECT_EQ(UseButton(p, i)->GetComponent<engine::Image>()->sprite(), blue);
    }
    /// The face of an owned skin that can be put on.
    void ExpectUsable(SkinPanel* p, int i) {
        SCOPED_TRACE("item " + std::to_string(i) + " usable");
        EXPECT_TRUE(UseShown(p, i));
        EXPECT_FALSE(FaceShown(p, i));
        EXPECT_EQ(UseLabel(p, i), "Use");
        EXPECT_TRUE(UseButton(p, i)->interactable());
        EXPECT_EQ(UseButton(p, i)->GetComponent<engine::Image>()->sprite(), orange);
    }
    // Passing -1 reads the list of owned skins; the tests pass a skin's number to add it.
    static bool Owns(int skin) {
        const auto& owned = PlayerLocalData::ModifOwnSkins(-1);
        return std::find(owned.begin(), owned.end(), skin) != owned.end();
    }
    // ModifDiamond takes a change, not a total, and a change of 0 reads the balance. Going from 0
    // to 149 therefore adds 149.
    static void SetDiamonds(int32_t n) { PlayerLocalData::ModifDiamond(n - PlayerLocalData::ModifDiamond(0)); }
    // Fills the even slots 0, 2, 4 and so on: eight crowns end at slot 14. Slot 29 is odd, so it
    // stays free for the ninth.
    static void CollectCrowns(int n) {
        for (int i = 0; i < n; ++i) PlayerLocalData::ModifCloudSkinCollectCrown(i * 2, 1);  // spread over levels
    }

    std::shared_ptr<engine::Sprite> orange, blue;
    engine::Component* owner = nullptr;
    // Number of RefreshSkin events since the last reset.
    int skinChanges = 0;
};

// Skin 3 costs 150 and skin 10 costs 250. The cases cover the exact price, one diamond short,
// change left over (1000 - 250 = 750) and an empty purse.
TEST_F(SkinPanelTest, DiamondsBuyASkinAndPutItOnOrTheToastSaysTheyAreShort) {
    struct Case {
        int32_t diamonds;
        int skin;
        bool bought;
        int32_t left;
    } cases[] = {{150, 3, true, 0}, {149, 3, false, 149}, {1000, 10, true, 750}, {0, 2, false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE("skin " + std::to_string(c.skin) + " with " + std::to_string(c.diamonds));
        engine::PlayerPrefs::DeleteAll();  // a first start each time
        // The store is emptied first, then the values in memory, and PullData then reads the empty
        // store. Otherwise the second case would find skin 3 already owned from the first.
        PlayerLocalData::ResetForTests();
        PlayerLocalData::PullData();
        // Set before Make, so the panel opens with the case's balance.
        SetDiamonds(c.diamonds);
        SkinPanel* p = Make();
        skinChanges = 0;
        Click(p, c.skin, 4);
        EXPECT_EQ(PlayerLocalData::ModifDiamond(0), c.left);
        EXPECT_EQ(Owns(c.skin), c.bought);
        // Passing -1 reads the skin in use; after a failed purchase it is still the default skin
        // 0.
        EXPECT_EQ(PlayerLocalData::ModifUseSkin(-1), c.bought ? c.skin : 0);
        EXPECT_EQ(Toast(), c.bought ? "" : "Lack of gem");
        EXPECT_EQ(skinChanges, c.bought ? 1 : 0);
        if (c.bought) {
            ExpectInUse(p, c.skin);
            ExpectUsable(p, 0);
        } else {
            EXPECT_TRUE(FaceShown(p, c.skin));
            EXPECT_FALSE(UseShown(p, c.skin));
            ExpectInUse(p, 0);
        }
        EXPECT_EQ(p->diamond->GetChild(1)->GetComponent<engine::Text>()->text(), std::to_string(c.left));
        // The shortage toast of the second case must be gone before the third, which expects an
        // empty one.
        engine::Object::Destroy(p->gameObject());
        Frames(150);  // the toast has gone
    }
}

TEST_F(SkinPanelTest, TheCrownSkinShowsTheCrownsCollectedAndOpensAtNineWithoutSpendingThem) {
    CollectCrowns(8);
    SkinPanel* p = Make();
    EXPECT_EQ(FaceText(p, SkinPanel::kCrownSkin), "8/9");
    Click(p, SkinPanel::kCrownSkin, 4);
    EXPECT_EQ(Toast(), "Lack of crowns");
    EXPECT_FALSE(Owns(SkinPanel::kCrownSkin));
    EXPECT_TRUE(FaceShown(p, SkinPanel::kCrownSkin));

    // The ninth crown is collected while the panel is hidden, so showing it again has to bring the
    // face from 8/9 to 9/9.
    UIManager::Instance()->HidePanel(UIManager::SKINPANEL, false);
    PlayerLocalData::ModifCloudSkinCollectCrown(29, 1);  // the ninth, in the last level's last slot
    UIManager::Instance()->ShowPanel(UIManager::SKINPANEL, false);
    EXPECT_EQ(FaceText(p, SkinPanel::kCrownSkin), "9/9");
    Click(p, SkinPanel::kCrownSkin, 4);
    EXPECT_TRUE(Owns(SkinPanel::kCrownSkin));
    ExpectInUse(p, SkinPanel::kCrownSkin);
    EXPECT_EQ(SkinPanel::CollectedCrowns(), 9) << "no crowns are spent";
}

TEST_F(SkinPanelTest, AWatchedVideoUnlocksOnTheMainThreadAndARefusedOneLeavesTheSkinLocked) {
    WatchVideos();
    // The video is started but reported as not watched.
    watched = false;
    SkinPanel* p = Make();
    Click(p, 11, 4);
    // A grant arrives within one frame, so two frames show that a refusal grants nothing later
    // either.
    Frames(2);
    EXPECT_EQ(videos, 1);
    EXPECT_FALSE(Owns(11));
    EXPECT_TRUE(FaceShown(p, 11));
    EXPECT_EQ(PlayerLocalData::ModifWatchVideoCount(0), 0);

    watched = true;
    Click(p, 11, 4);
    EXPECT_FALSE(Owns(11)) << "the grant waits for the main thread's queue";
    Frames(1);
    EXPECT_EQ(videos, 2);
    EXPECT_TRUE(Owns(11));
    ExpectInUse(p, 11);
    ExpectUsable(p, 0);
    EXPECT_EQ(PlayerLocalData::ModifWatchVideoCount(0), 1);
    EXPECT_EQ(PlayerLocalData::ModifDiamond(0), 0) << "a video costs nothing";
}

TEST_F(SkinPanelTest, PuttingAnOwnedSkinOnIsStoredAndTellsTheLine) {
    PlayerLocalData::ModifOwnSkins(3);
    PlayerLocalData::ModifOwnSkins(9);
    PlayerLocalData::ModifUseSkin(3);
    SkinPanel* p = Make();
    ExpectInUse(p, 3);
    ExpectUsable(p, 9);
    skinChanges = 0;
    // Presses the use button, not the locked face, so nothing is bought here.
    Click(p, 9, 3);
    ExpectInUse(p, 9);
    ExpectUsable(p, 3);
    ExpectUsable(p, 0);
    EXPECT_EQ(skinChanges, 1) << "the line reloads its look on this event";

    // What a later start reads back from the store.
    PlayerLocalData::ResetForTests();
    PlayerLocalData::PullData();
    EXPECT_EQ(PlayerLocalData::ModifUseSkin(-1), 9);
    EXPECT_TRUE(Owns(3) && Owns(9));
}

TEST_F(SkinPanelTest, EachItemShowsItsOfferOrItsUseButtonByWhatIsOwned) {
    CollectCrowns(2);
    PlayerLocalData::ModifOwnSkins(6);
    SkinPanel* p = Make();
    ExpectInUse(p, 0);
    ExpectUsable(p, 6);
    // Indexed by item. Entries 0 and 6 are empty because those skins are owned and not checked; 1,
    // 8 and 11 keep the layout's own text, and 4 shows the two crowns collected.
    const std::vector<std::string> offers{"",    "editor 1", "250", "150", "2/9",       "250", "",
                                          "200", "editor 8", "150", "250", "editor 11", "150"};
    for (int i = 1; i < 13; ++i) {
        if (i == 6) continue;
        SCOPED_TRACE("item " + std::to_string(i));
        EXPECT_TRUE(FaceShown(p, i));
        EXPECT_FALSE(UseShown(p, i));
        EXPECT_EQ(FaceText(p, i), offers[static_cast<size_t>(i)]);
    }
}

TEST_F(SkinPanelTest, OpeningScrollsToTheTopAndPlaysOnePreviewAtATimeFromTheFirst) {
    SkinPanel* p = Make();
    // Lists the items whose preview is under way on track 0. A finished entry can still be
    // current, so completed ones are left out; returning a list reveals two previews running at
    // once.
    auto playing = [&] {
        std::vector<int> items;
        for (int i = 0; i < 13; ++i) {
            auto entry =
                Item(p, i)->GetChild(0)->GetComponent<engine::SkeletonAnimation>()->animationState().GetCurrent(0);
            if (entry && entry->animationName() == "animation" && !entry->IsComplete()) items.push_back(i);
        }
        return items;
    };
    EXPECT_FALSE(engine::Input::multiTouchEnabled());
    EXPECT_EQ(playing(), std::vector<int>{0});
    // 90 frames of 1/30 s make 3 s: item 0 ends at 2 s and item 1 is halfway through.
    Frames(90, kPreviewSeconds / 60);  // one preview's time and a half
    EXPECT_EQ(playing(), std::vector<int>{1});

    // Closed by the back key mid-cycle, scrolled away and opened again: one cycle, from the top.
    engine::InputInjector::TapKey(engine::KeyCode::Escape);
    Frames(2);
    EXPECT_FALSE(p->gameObject()->activeSelf());
    EXPECT_TRUE(engine::Input::multiTouchEnabled()) << "every finger counts again outside the panel";
    // Leaves the list at the bottom, so that position 1 after reopening can only come from the
    // panel's own scroll to the top.
    p->scrollRect->set_normalizedPosition({0, 0});
    // One second passes while closed. A cycle left running from the first opening would show up
    // below as a second preview or a wrong item.
    Frames(30, kPreviewSeconds / 60);
    UIManager::Instance()->ShowPanel(UIManager::SKINPANEL, false);
    EXPECT_FLOAT_EQ(p->scrollRect->verticalNormalizedPosition(), 1.0f);
    EXPECT_EQ(playing(), std::vector<int>{0});
    // Each step lasts one preview. Step 12 reaches the last item, 13 wraps to item 0 and 14 plays
    // item 1, so the wrap itself is covered.
    for (int step = 1; step <= 14; ++step) {
        Frames(60, kPreviewSeconds / 60);
        EXPECT_EQ(playing(), std::vector<int>{step % 13}) << "after " << step << " previews";
    }
}

}  // namespace
