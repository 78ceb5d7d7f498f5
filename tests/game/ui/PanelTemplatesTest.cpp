// The game's panel templates from the built resources: each one made through the panel manager
// without an error, its panel component wired to the parts the code reads, the parts named and
// ordered as the code finds them, and a few key buttons clicked through the real input path.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "PanelFixture.h"
#include "engine/anim/Animator.h"
#include "engine/anim/SkeletonAnimation.h"
#include "engine/core/Application.h"
#include "engine/core/Debug.h"
#include "engine/core/GameObject.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Transform.h"
#include "engine/input/Input.h"
#include "engine/render/Sprite.h"
#include "engine/resources/Resources.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiAutomation.h"
#include "game/data/PlayerLocalData.h"
#include "game/gameplay/GameManager.h"
#include "game/toolkit/sdk/AdController.h"
#include "game/toolkit/tools/Loom.h"
#include "game/toolkit/tools/TimeUtil.h"
#include "game/ui/TipsEff.h"
#include "game/ui/panels/AchievePanel.h"
#include "game/ui/panels/CrownRow.h"
#include "game/ui/panels/CurrencyPanels.h"
#include "game/ui/panels/DialPanel.h"
#include "game/ui/panels/Dialogs.h"
#include "game/ui/panels/MainPanel.h"
#include "game/ui/panels/PanelComponents.h"
#include "game/ui/panels/RevivePanel.h"
#include "game/ui/panels/SignPanel.h"
#include "game/ui/panels/SkinPanel.h"
#include "game/ui/panels/SuccedPanel.h"
#include "game/ui/panels/UserDataPanel.h"

namespace ui_panel_test {
namespace {

using game::PlayerLocalData;
using game::UIManager;

/// The first levels as built-in scenes: each builds one empty object.
class BuiltInLevels : public engine::SceneSource {
public:
    // Just these two names can be loaded, so a test that starts any other level through this
    // source gets no scene from it.
    bool CanLoad(const std::string& name) const override { return name == "Minuet" || name == "Spring"; }
    // Building cannot fail here, so the error string is left untouched. Loading "Minuet" leaves an
    // object named "Level Minuet" to stand for the whole level.
    bool Build(const std::string& name, engine::Scene*, std::string*) override {
        engine::GameObject::Create("Level " + name);
        return true;
    }
};

/// The object at `path` ("MainNode/root/StartBtn") below `from`, by the first child of each name.
engine::Transform* At(engine::Transform* from, const std::string& path) {
    // The path is cut at each slash and followed one level at a time. A missing part turns `from`
    // null, which ends the loop and gives null, and an empty path gives back `from` itself. There
    // is no backtracking: with two siblings of one name, a part that exists just below the second
    // is not found.
    std::stringstream parts(path);
    std::string name;
    while (from && std::getline(parts, name, '/')) {
        engine::Transform* next = nullptr;
        for (int i = 0; i < from->childCount() && !next; ++i)
            if (from->GetChild(i)->name() == name) next = from->GetChild(i);
        from = next;
    }
    return from;
}

/// One rule a part of a layout must keep; Check returns what is wrong, or "".
struct Contract {
    // The kind decides what `index` means: a child's position for Child and ChildButton, an exact
    // number of children for Children and SkinItems, and nothing for the others. The enumerators
    // Button and Text hide no engine class as long as those are written with their engine::
    // prefix, as they are below.
    enum Kind {
        Button,        // the part has a Button
        Text,          // the part has a Text
        Counter,       // child 0 "icon" (an Image), child 1 the count Text
        ClickCounter,  // a Counter with a Button
        Child,         // child `index` is named `name` (any index when -1)
        ChildButton,   // child `index` has a Button
        Children,      // exactly `index` children, each with a Button and a child 0
        RadialFill,    // a radially filled Image
        CrownStates,   // an Animator with the states "crown0" to "crown3"
        StarRow,       // a CanvasGroup over five star Images with Buttons
        SignDays,      // seven days (child 0 a face with a child 0, child 4 a mark), child 7 a Text as child 0
        SkinItems,     // `index` items: child 0 plays "animation", child 3 a Button over a Text, child 4 over a Text
    };
    // The defaults let a table row give just what its kind uses. {"root/CloseBtn", C::Button}
    // leaves the index at -1 and the name empty, while a Child rule with -1 and a name asks for
    // that child at any position.
    Contract(std::string p, Kind k, int i = -1, std::string n = {})
        : path(std::move(p)), kind(k), index(i), name(std::move(n)) {}

    std::string path;
    Kind kind;
    int index;
    std::string name;

    // Stops at the first fault and returns it as text that starts with or holds the part's path,
    // so comparing the result with "" prints the reason in the test output. A part that does not
    // exist is reported before any rule is tried, so the cases below can use `t` freely.
    std::string Check(engine::Transform* panel) const {
        engine::Transform* t = At(panel, path);
        if (!t) return "no part " + path;
        // The second argument is a typed null pointer that is never followed; it just carries the
        // component type into the lambda, where decltype and remove_pointer_t recover it. A null
        // part counts as not having the component.
        auto has = [](engine::Transform* part, auto* type) {
            return part && part->GetComponent<std::remove_pointer_t<decltype(type)>>() != nullptr;
        };
        switch (kind) {
        case Button: return has(t, (engine::Button*)nullptr) ? "" : path + " has no Button";
        case Text: return has(t, (engine::Text*)nullptr) ? "" : path + " has no Text";
        case ClickCounter:
            // A ClickCounter is a Counter with one more demand, so after the Button is found the
            // case runs on into the Counter checks instead of repeating them.
            if (!has(t, (engine::Button*)nullptr)) return path + " has no Button";
            [[fallthrough]];
        case Counter:
            // The count is tested before GetChild(0) and GetChild(1) are asked for. Further
            // children are allowed, since the rule fixes just the first two.
            if (t->childCount() < 2) return path + " has fewer than two children";
            if (t->GetChild(0)->name() != "icon" || !has(t->GetChild(0), (engine::Image*)nullptr))
                return path + ": child 0 is not the Image \"icon\"";
            return has(t->GetChild(1), (engine::Text*)nullptr) ? "" : path + ": child 1 has no Text";
        case Child:
            // With a negative index the position is free and the name is looked up through At, so
            // a name with slashes would work as a path too. With an index, both the position and
            // the name must match, because the code may reach the child either way.
            if (index < 0) return At(t, name) ? "" : path + " has no child " + name;
            if (index >= t->childCount()) return path + " has no child " + std::to_string(index);
            return t->GetChild(index)->name() == name ? ""
                                                      : path + ": child " + std::to_string(index) + " is " +
                                                            t->GetChild(index)->name() + ", not " + name;
        case ChildButton:
            // The bound is tested before the child is fetched. A rule of this kind has to give an
            // index, as the default of -1 would pass this test.
            return index < t->childCount() && has(t->GetChild(index), (engine::Button*)nullptr)
                       ? ""
                       : path + ": child " + std::to_string(index) + " has no Button";
        case Children:
            // The number must match exactly: for the home screen's level dots, 9 or 11 children
            // fail just as a missing Button does. Each child also needs something below it, since
            // the code reads its child 0.
            if (t->childCount() != index) return path + " has " + std::to_string(t->childCount()) + " children";
            for (int i = 0; i < t->childCount(); ++i)
                if (!has(t->GetChild(i), (engine::Button*)nullptr) || t->GetChild(i)->childCount() < 1)
                    return path + ": child " + std::to_string(i) + " lacks a Button or a child 0";
            return "";
        // Both settings matter: an Image of another type, or one filled along a line, would not
        // draw the ring that a countdown empties.
        case RadialFill: {
            auto* image = t->GetComponent<engine::Image>();
            return image && image->type() == engine::Image::Type::Filled &&
                           image->fillMethod() == engine::Image::FillMethod::Radial360
                       ? ""
                       : path + " is not a radially filled Image";
        }
        // One state stands for each crown count from zero to three, and the first missing one is
        // named in the message. The same names appear in the CrownsOf test at the end, where
        // "crown3" has to give 3.
        case CrownStates: {
            auto* animator = t->GetComponent<engine::Animator>();
            if (!animator) return path + " has no Animator";
            for (const char* state : {"crown0", "crown1", "crown2", "crown3"})
                if (!animator->HasState(0, state)) return path + " has no state " + state;
            return "";
        }
        // Five is exact, so the loop below can use fixed indices. Each star needs an Image, whose
        // sprite can be swapped between empty and full, and a Button to take the click.
        case StarRow:
            if (!has(t, (engine::CanvasGroup*)nullptr)) return path + " has no CanvasGroup";
            if (t->childCount() != 5) return path + " has " + std::to_string(t->childCount()) + " stars";
            for (int i = 0; i < 5; ++i)
                if (!has(t->GetChild(i), (engine::Image*)nullptr) || !has(t->GetChild(i), (engine::Button*)nullptr))
                    return path + ": star " + std::to_string(i) + " lacks an Image or a Button";
            return "";
        case SignDays:
            // Eight is a minimum, so decoration may follow: children 0 to 6 are the days and child
            // 7 carries the progress text. A day needs at least five children for its child 4, the
            // mark, to exist, and its child 0 needs a child of its own for the highlight.
            if (t->childCount() < 8) return path + " has " + std::to_string(t->childCount()) + " children";
            for (int i = 0; i < 7; ++i)
                if (t->GetChild(i)->childCount() < 5 || t->GetChild(i)->GetChild(0)->childCount() < 1)
                    return path + ": day " + std::to_string(i) + " lacks a face with a highlight or a mark";
            return t->GetChild(7)->childCount() > 0 && has(t->GetChild(7)->GetChild(0), (engine::Text*)nullptr)
                       ? ""
                       : path + ": child 7 has no Text as child 0";
        case SkinItems:
            // The item count is exact, because an item's position stands for the skin's number.
            // The click test below buys through "item2" and then expects skin 2 to be in use.
            if (t->childCount() != index) return path + " has " + std::to_string(t->childCount()) + " items";
            for (int i = 0; i < index; ++i) {
                engine::Transform* item = t->GetChild(i);
                const std::string at = path + ": item " + std::to_string(i);
                // Five children are needed before children 3 and 4 may be fetched. Each check that
                // follows relies on this one, so it has to stay first.
                if (item->childCount() < 5) return at + " has fewer than five children";
                auto* skeleton = item->GetChild(0)->GetComponent<engine::SkeletonAnimation>();
                // The skeleton is tested for null before it is asked for the animation, and either
                // fault gives the same message, since the preview cannot play in both cases.
                if (!skeleton || !skeleton->FindAnimation("animation")) return at + " has no \"animation\" on child 0";
                if (!has(item->GetChild(3), (engine::Button*)nullptr) || item->GetChild(3)->childCount() < 1 ||
                    !has(item->GetChild(3)->GetChild(0), (engine::Text*)nullptr))
                    return at + ": child 3 is not a Button over a Text";
                // Child 4 is held to its Text but not to a Button here. Which kind of button it is
                // differs from skin to skin, so its name is checked by separate Child rules in the
                // skin panel's case.
                if (item->GetChild(4)->childCount() < 1 || !has(item->GetChild(4)->GetChild(0), (engine::Text*)nullptr))
                    return at + ": child 4 has no Text as child 0";
            }
            return "";
        }
        // Each kind above returns from inside the switch or falls into a case that does, so this
        // is reached just for a value outside the enum. A new kind without a case of its own would
        // end here and fail its rules instead of passing unseen.
        return "unknown rule";
    }
};

/// A panel's fields the code reads, by name, and whether each resolved.
using Fields = std::vector<std::pair<const char*, bool>>;

// One row of the table: the type is what the manager is asked for, and the name must match both
// the template and the made object. The fields are tested on the component and the contracts on
// the object tree, so a part that is present but not wired, or wired but out of place, is caught
// by one or the other.
struct PanelCase {
    UIManager::UIType type;
    std::string name;
    std::function<Fields(game::UIBase*)> fields;
    std::vector<Contract> contracts;
};

// Wraps a reader for one panel class so that readers for different classes fit in one table. P has
// to be written out by the caller, because it cannot be deduced from a lambda. The lambdas in turn
// spell out "-> Fields", because a braced list alone gives no return type.
template <class P> std::function<Fields(game::UIBase*)> FieldsOf(std::function<Fields(P*)> read) {
    return [read](game::UIBase* panel) -> Fields {
        auto* p = dynamic_cast<P*>(panel);
        // A template that carries another component gives one failed entry, and the reader is not
        // run, so it never sees a null panel.
        if (!p) return {{"the panel's own component", false}};
        Fields f = read(p);
        // The root reference is checked here once for all the panel classes, which is why none of
        // the readers below lists it.
        f.insert(f.begin(), {"root", static_cast<bool>(p->root)});
        return f;
    };
}
// FIELD(power) becomes {"power", static_cast<bool>(p->power)}, so the name printed on failure
// cannot drift from the member tested. It needs a panel pointer called p in scope, and the cast is
// there because a reference may convert to bool just explicitly.
#define FIELD(name) \
    { #name, static_cast < bool>(p->name) }

using C = Contract;

// The order of the rows is the order in which the first test shows the panels, one after another
// in the same engine.
std::vector<PanelCase> Cases() {
    std::vector<PanelCase> cases;
    // The power part is listed twice because a rule has one kind, and this object has to be both
    // the Text that shows the energy and the Button that opens the shop.
    cases.push_back({UIManager::USERDATAPANEL,
                     "UserDataPanel",
                     FieldsOf<game::UserDataPanel>([](game::UserDataPanel* p) -> Fields {
                         return {FIELD(power), FIELD(timeText), FIELD(infinite), FIELD(removeAd)};
                     }),
                     {{"root/PowerBox/power", C::Text},
                      {"root/PowerBox/power", C::Button},
                      {"root/TimeBox", C::Child, 0, "timeText"}}});
    // The start button's "play" and "lock" are tied to positions 0 and 1, while the red marks and
    // the parts of the load button may stand anywhere among their siblings. GuideBtn itself needs
    // no Button: the one that takes the click is on its child 1.
    cases.push_back({UIManager::MAINPANEL,
                     "MainPanel",
                     FieldsOf<game::MainPanel>([](game::MainPanel* p) -> Fields {
                         return {FIELD(LevelName),  FIELD(autoText), FIELD(MainNode),   FIELD(HandNode),
                                 FIELD(UnlockNode), FIELD(StartBtn), FIELD(DialBtn),    FIELD(AchieveBtn),
                                 FIELD(BtnGroup),   FIELD(GuideBtn), FIELD(LvProgress), FIELD(SceneBg),
                                 FIELD(loadBtn),    FIELD(loadIcon), FIELD(loadText),   FIELD(power),
                                 FIELD(diamond)};
                     }),
                     {{"MainNode/root/power", C::ClickCounter},
                      {"MainNode/root/diamond", C::ClickCounter},
                      {"MainNode/root/StartBtn", C::Button},
                      {"MainNode/root/StartBtn", C::Child, 0, "play"},
                      {"MainNode/root/StartBtn", C::Child, 1, "lock"},
                      {"MainNode/root/BtnGroup", C::Children, 10},
                      {"MainNode/root/GuideBtn", C::ChildButton, 1},
                      {"UnlockNode/title", C::Text},
                      {"UnlockNode/CloseBtn", C::Button},
                      {"UnlockNode/GemBtn", C::Button},
                      {"UnlockNode/WatchBtn", C::Button},
                      {"MainNode/root/LastBtn", C::Button},
                      {"MainNode/root/NextBtn", C::Button},
                      {"MainNode/root/AutoBtn", C::Button},
                      {"MainNode/root/SkinBtn", C::Button},
                      {"MainNode/root/SetBtn", C::Button},
                      {"MainNode/root/DialBtn", C::Child, -1, "red"},
                      {"MainNode/root/AchieveBtn", C::Child, -1, "red"},
                      {"HandNode", C::Button},
                      {"MainNode/root/loadBtn", C::Button},
                      {"MainNode/root/loadBtn", C::Child, -1, "loadIcon"},
                      {"MainNode/root/loadBtn", C::Child, -1, "loadText"}}});
    cases.push_back({UIManager::POWERPANEL,
                     "PowerPanel",
                     FieldsOf<game::PowerPanel>([](game::PowerPanel* p) -> Fields {
                         return {FIELD(power), FIELD(diamond)};
                     }),
                     {{"power", C::Counter},
                      {"diamond", C::ClickCounter},
                      {"root/SmallOffer/SmallBtn", C::Button},
                      {"root/BigOffer/BigBtn", C::Button},
                      {"root/CloseBtn", C::Button}}});
    // This mirrors the energy shop: there the diamond counter must be clickable and the energy
    // counter need not be, and here it is the other way round. A counter leads to the other shop,
    // so the one for the currency on sale has nowhere to go.
    cases.push_back({UIManager::DIAMONDPANEL,
                     "DiamondPanel",
                     FieldsOf<game::DiamondPanel>([](game::DiamondPanel* p) -> Fields {
                         return {FIELD(WatchCount), FIELD(WatchBtn), FIELD(power), FIELD(diamond)};
                     }),
                     {{"root/power", C::ClickCounter}, {"diamond", C::Counter}, {"root/CloseBtn", C::Button}}});
    // The price is checked in two steps: first that it is child 0 of the button, then that it
    // holds a Text. Either could be true without the other.
    cases.push_back({UIManager::REVIVEPANEL,
                     "RevivePanel",
                     FieldsOf<game::RevivePanel>([](game::RevivePanel* p) -> Fields {
                         return {FIELD(TimeLab),  FIELD(CirMask), FIELD(RestartBtn), FIELD(CloseBtn), FIELD(HeartBtn),
                                 FIELD(WatchBtn), FIELD(power),   FIELD(diamond),    FIELD(heart)};
                     }),
                     {{"root/Timer/CirMask", C::RadialFill},
                      {"root/RestartBtn", C::Child, 0, "price"},
                      {"root/RestartBtn/price", C::Text},
                      {"power", C::Counter},
                      {"heart", C::Counter},
                      {"diamond", C::ClickCounter}}});
    cases.push_back({UIManager::SUCCEDPANEL,
                     "SuccedPanel",
                     FieldsOf<game::SuccedPanel>([](game::SuccedPanel* p) -> Fields {
                         return {FIELD(LevelName),   FIELD(percent),        FIELD(tips),         FIELD(scrollbar),
                                 FIELD(crowns),      FIELD(CrownCount),     FIELD(DiamondCount), FIELD(CrownDraw),
                                 FIELD(DiamondDraw), FIELD(DiamondPercent), FIELD(Draw1),        FIELD(Draw2),
                                 FIELD(HomeBtn),     FIELD(NextBtn),        FIELD(ClaimBtn),     FIELD(RetryBtn),
                                 FIELD(CloseBtn),    FIELD(power),          FIELD(diamond)};
                     }),
                     {{"root/crowns", C::CrownStates},
                      {"root/HomeBtn", C::Button},
                      {"root/NextBtn", C::Button},
                      {"root/ClaimBtn", C::Button},
                      {"root/RetryBtn", C::Button},
                      {"root/CloseBtn", C::Button},
                      {"power", C::Counter},
                      {"diamond", C::Counter}}});
    // Both rows of days follow the same rule, so each needs its own seven days and its own
    // progress text. The power counter sits below root while heart and diamond sit beside it, and
    // the paths have to follow that.
    cases.push_back({UIManager::SIGNPANEL,
                     "SignPanel",
                     FieldsOf<game::SignPanel>([](game::SignPanel* p) -> Fields {
                         return {FIELD(Items1),    FIELD(Items2), FIELD(DoubleBtn), FIELD(ClaimBtn),
                                 FIELD(ExtraDraw), FIELD(power),  FIELD(diamond),   FIELD(heart)};
                     }),
                     {{"root/Items1", C::SignDays},
                      {"root/Items2", C::SignDays},
                      {"root/ClaimBtn", C::Button},
                      {"root/DoubleBtn", C::Button},
                      {"root/CloseBtn", C::Button},
                      {"root/power", C::ClickCounter},
                      {"heart", C::Counter},
                      {"diamond", C::ClickCounter},
                      {"ExtraDraw/card/UseBtn", C::Button},
                      {"ExtraDraw/card/CloseBtn", C::Button}}});
    // The icon below SoundBtn is called BgmIcon in the template, and the rules keep that name. The
    // states are positional: "off" is child 0 of the music status but child 1 of this icon, where
    // "on" comes first. moreNode stands beside root, not in it, so that one can be hidden while
    // the other shows.
    cases.push_back({UIManager::SETPANEL,
                     "SetPanel",
                     FieldsOf<game::SetPanel>([](game::SetPanel* p) -> Fields {
                         return {FIELD(BgmStatus), FIELD(SoundStatus), FIELD(BgmIcon),
                                 FIELD(moreNode),  FIELD(versionsTxt), FIELD(appItem)};
                     }),
                     {{"root/SoundBtn", C::Button},
                      {"root/BgmBtn", C::Button},
                      {"root/MoreBtn", C::Button},
                      {"root/CloseBtn", C::Button},
                      {"root/BgmBtn/BgmStatus", C::Child, 0, "off"},
                      {"root/SoundBtn/BgmIcon", C::Child, 0, "on"},
                      {"root/SoundBtn/BgmIcon", C::Child, 1, "off"},
                      {"moreNode", C::Child, 1, "slots"},
                      {"moreNode/BackBtn", C::Button}}});
    cases.push_back({UIManager::RATEPANEL,
                     "RatePanel",
                     FieldsOf<game::RatePanel>([](game::RatePanel* p) -> Fields {
                         return {FIELD(Stars), FIELD(star_null), FIELD(star_full), FIELD(CloseBtn)};
                     }),
                     {{"root/Stars", C::StarRow}, {"root/CloseBtn", C::Button}}});
    cases.push_back({UIManager::EXITPANEL,
                     "ExitPanel",
                     FieldsOf<game::ExitPanel>([](game::ExitPanel* p) -> Fields {
                         // The size is tested as well as the entries, since an empty list has no
                         // unset entry and would pass the loop alone.
                         bool banners = p->banners.size() == 3;
                         for (const auto& b : p->banners) banners = banners && b;
                         return {FIELD(Stars), FIELD(star_null), FIELD(star_full), {"banners", banners}};
                     }),
                     {{"root/RateRow/Stars", C::StarRow}, {"root/CloseBtn", C::Button}, {"root/ExitBtn", C::Button}}});
    cases.push_back({UIManager::GUIDEPANEL,
                     "GuidePanel",
                     FieldsOf<game::GuidePanel>([](game::GuidePanel* p) -> Fields {
                         bool markers = p->btns.size() == 3;
                         for (const auto& b : p->btns) markers = markers && b;
                         // Pages are 720 wide with their centres half a page in, so the expected x
                         // values are 360, 1080 and 1800. These are whole numbers a float holds
                         // exactly, so == is sound here. The flag also guards the loop: with no
                         // content, or with a page too few, GetChild is not reached.
                         bool pages = p->content && p->content->childCount() == 3;
                         for (int i = 0; pages && i < 3; ++i)
                             pages = p->content->GetChild(i)->localPosition().x == 360.0f + 720.0f * i;
                         return {FIELD(okBtn), FIELD(content), {"btns", markers}, {"content's pages 720 apart", pages}};
                     }),
                     {}});
    // The enumerator is spelled NORICEPANEL while the template and class say NoticePanel. The
    // reader lists no fields, so on the component side this case checks just the class and its
    // root; the rest is left to the contracts.
    cases.push_back({UIManager::NORICEPANEL,
                     "NoticePanel",
                     FieldsOf<game::NoticePanel>([](game::NoticePanel*) -> Fields { return {}; }),
                     {{"root/TermsBtn", C::Button},
                      {"root/PrivacyBtn", C::Button},
                      {"root/AcceptBtn", C::Button},
                      {"root/CloseBtn", C::Button},
                      {"root/text", C::Text}}});
    cases.push_back({UIManager::CHECKNETPANEL,
                     "CheckNetPanel",
                     FieldsOf<game::CheckNetPanel>([](game::CheckNetPanel* p) -> Fields {
                         return {FIELD(loadingIcon), FIELD(btnOk)};
                     }),
                     {{"root/btnOk", C::Button}}});
    {
        // Built as a local first because its rules are partly generated. The three fixed ones are
        // joined by two for each of five rows, which makes 13.
        PanelCase achievements{
            UIManager::ACHIECEPANEL,
            "AchievePanel",
            FieldsOf<game::AchievePanel>([](game::AchievePanel* p) -> Fields {
                return {FIELD(closeBtn), FIELD(Content), FIELD(power), FIELD(diamond)};
            }),
            {{"power", C::ClickCounter}, {"diamond", C::ClickCounter}, {"root/CloseBtn", C::Button}}};
        // Rows are numbered from 1, so the paths run from "root/Content/achieve1" to
        // "root/Content/achieve5".
        for (int type = 1; type <= 5; ++type) {
            const std::string row = "root/Content/achieve" + std::to_string(type);
            achievements.contracts.push_back({row + "/termText", C::Text});
            achievements.contracts.push_back({row + "/getBtn", C::Button});
        }
        cases.push_back(achievements);
    }
    cases.push_back({UIManager::DIALPANEL,
                     "DialPanel",
                     FieldsOf<game::DialPanel>([](game::DialPanel* p) -> Fields {
                         // The lights are found by index when the wheel runs, so being set is not
                         // enough: entry 0 must be the object "light0", entry 5 "light5". A wrong
                         // size makes the flag false at once and keeps the loop from reading past
                         // the end.
                         bool lights = p->sequins.size() == 6;
                         for (size_t i = 0; lights && i < 6; ++i)
                             lights = p->sequins[i] && p->sequins[i]->name() == "light" + std::to_string(i);
                         // The null test comes first, so a missing skeleton gives a failed entry,
                         // not a crash. Both animations are needed, one for the wheel at rest and
                         // one for the spin.
                         const bool animations = p->skeletonSpine && p->skeletonSpine->FindAnimation("animation1") &&
                                                 p->skeletonSpine->FindAnimation("animation2");
                         return {FIELD(skeletonSpine),
                                 FIELD(tipsTxt),
                                 FIELD(_mapDraw),
                                 FIELD(spinBtn),
                                 FIELD(closeBtn),
                                 FIELD(power),
                                 FIELD(diamond),
                                 FIELD(heart),
                                 {"six lights in slot order", lights},
                                 {"the idle and spin animations", animations}};
                     }),
                     {{"root/spinBtn", C::Child, 0, "free"},
                      {"root/spinBtn", C::Child, 2, "video"},
                      {"root/spinBtn/video", C::Child, 1, "count"},
                      {"root/spinBtn/video/count", C::Text},
                      {"root/closeBtn", C::Button},
                      {"root/power", C::ClickCounter},
                      {"heart", C::Counter},
                      {"diamond", C::ClickCounter},
                      {"MapDraw/card/PlayBtn", C::Button},
                      {"MapDraw/card/BackBtn", C::Button}}});
    // Child 4 carries the way a skin is obtained, and its name tells which: BuyBtn for diamonds,
    // CrownBtn for crowns, WatchBtn for a video. A few items are sampled for this, while the
    // SkinItems rule covers the shape of all 13.
    cases.push_back({UIManager::SKINPANEL,
                     "SkinPanel",
                     FieldsOf<game::SkinPanel>([](game::SkinPanel* p) -> Fields {
                         return {FIELD(scrollRect), FIELD(Content), FIELD(OrangeBtn),
                                 FIELD(BlueBtn),    FIELD(power),   FIELD(diamond)};
                     }),
                     {{"root/list/Content", C::SkinItems, 13},
                      {"root/list/Content/item2", C::Child, 4, "BuyBtn"},
                      {"root/list/Content/item4", C::Child, 4, "CrownBtn"},
                      {"root/list/Content/item1", C::Child, 4, "WatchBtn"},
                      {"root/list/Content/item11", C::Child, 4, "WatchBtn"},
                      {"root/CloseBtn", C::Button},
                      {"power", C::ClickCounter},
                      {"diamond", C::ClickCounter}}});
    // FIELD is removed right after this function, since it makes sense just where a panel pointer
    // p is in scope.
    return cases;
}
#undef FIELD

class PanelTemplatesTest : public PanelTest {
protected:
    // Runs the base setup first, because that one creates the fresh engine and player record the
    // later lines write to, and then swaps in the game's own templates and panel classes. The
    // click test calls this again for each of its rows, so it must be repeatable after a TearDown.
    void SetUp() override {
        PanelTest::SetUp();
        // Replaces the folder the base fixture has just set. The base saved the earlier root
        // before that, so its TearDown still restores the right one.
        engine::Resources::SetRoot(CADENZO_BUILD_DIR "/resources");
        engine::ComponentRegistry::AddRegistrations(&game::RegisterPanelComponents);
        engine::Application::SetPlaying(true);
        // The flag is static and outlives a test's engine, so it is cleared here and once more
        // after teardown. Left set, it would claim that something is ready in an engine that no
        // longer exists.
        game::Loom::initialized = false;
        PlayerLocalData::ModifIsProtocol(true);                            // not a first install: no automatic start
        PlayerLocalData::ModifSignRate(game::TimeUtil::GetCurrentTime());  // signed in today: no sign-in offered
        // The start button loads a level, and this source answers with an empty one, so the clicks
        // need no scene files.
        engine::SceneManager::SetSceneSource(std::make_shared<BuiltInLevels>());
        engine::GameObject::Create("Root")->AddComponent<game::AdController>()->Init();
        // Just error lines are kept. The lambda holds `this`, so the listener has to be removed
        // before the fixture goes away.
        logId_ = engine::Debug::AddListener([this](bool isError, std::string_view line) {
            if (isError) errors.emplace_back(line);
        });
    }
    void TearDown() override {
        // Removed first: the listener writes to this fixture, and what is logged while the engine
        // shuts down is no concern of the test.
        engine::Debug::RemoveListener(logId_);
        // The video source and the scene source are static settings, so a source set by one click
        // row would otherwise answer in the next.
        game::AdController::SetRewardedVideoSource(nullptr);
        engine::SceneManager::SetSceneSource(nullptr);
        PanelTest::TearDown();
        game::Loom::initialized = false;
        // The game manager is a singleton and keeps its values between tests. Cleared here, the
        // unlocked levels and the chosen level of one test cannot change what the home screen
        // shows in the next.
        game::GameManager::Instance()->UnlockLevels.clear();
        game::GameManager::Instance()->curLevelID = 0;
    }

    /// The text on screen in the toast, or "" when none shows.
    static std::string Toast() {
        // The toast object stays after its message ends and is merely switched off, so its active
        // flag is asked before its text; otherwise an old message could pass for a new one.
        engine::GameObject* tips = game::TipsEff::Instance()->Tips.get();
        if (!tips || !tips->activeSelf() || tips->transform()->childCount() == 0) return {};
        auto* text = tips->transform()->GetChild(0)->GetComponent<engine::Text>();
        return text ? text->text() : std::string();
    }
    static std::string Read(const std::string& path) {
        std::string text;
        // A failed read gives a text that names the path, so the EXPECT_EQ that compares it fails
        // with the missing part in its output, and callers need no check of their own.
        return engine::UiAutomation::ReadText(path, &text) ? text : "<no text at " + path + ">";
    }

    std::vector<std::string> errors;

private:
    int logId_ = 0;
};

// Shows each panel of the table in turn and compares three things: what was logged, which fields
// resolved, and whether the layout keeps its rules. The EXPECT checks let one run report the
// faults of several panels, while a panel that was not made ends the test.
TEST_F(PanelTemplatesTest, EveryPanelIsMadeFromItsTemplateWithThePartsItsCodeReads) {
    for (const PanelCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        // Emptied for each panel, so a line logged while the one before ran its frames or was
        // hidden is not charged to this one.
        errors.clear();
        game::UIBase* panel = ui()->ShowPanel(c.type, false);
        ASSERT_NE(panel, nullptr) << "made from UIPanel/" << c.name << "/" << c.name;
        EXPECT_EQ(panel->gameObject()->name(), c.name);
        // Two known messages are dropped before the comparison. This cannot hide a missing sign-in
        // panel, since that panel is a row of the table itself and a null result fails at the
        // ASSERT_NE above.
        std::erase_if(errors, [](const std::string& line) {  // panels another layout provides
            return line.find("no panel template UIPanel/SignPanel/") != std::string::npos ||
                   line.find("no panel template UIPanel/WaitPanel/") != std::string::npos;
        });
        EXPECT_EQ(errors, std::vector<std::string>{}) << "nothing logged as an error while it was made and shown";
        for (const auto& [field, resolved] : c.fields(panel)) EXPECT_TRUE(resolved) << "field " << field;
        for (const Contract& rule : c.contracts) EXPECT_EQ(rule.Check(panel->transform()), "");
        // Two frames run with the panel open, so its first updates happen on the finished template
        // before it is hidden for the next row.
        Frames(2);
        ui()->HidePanel(c.type, false);
    }
}

TEST_F(PanelTemplatesTest, KeyButtonsReachTheirHandlersThroughTheInputPath) {
    // One row of the click table. `before` prepares the player record or the video source, `path`
    // names the button from the panel's object downwards, and `expect` looks at the outcome. The
    // `what` text is the trace printed with a failure.
    struct Click {
        const char* what;
        UIManager::UIType panel;
        std::function<void()> before;
        std::string path;
        std::function<void()> expect;
    };
    // The lambdas capture nothing and run later from the loop, so they reach the toast and the
    // screen texts through the static helpers and the game through its singletons. Each row starts
    // from a fresh engine, so the rows do not depend on their order.
    const std::vector<Click> clicks{
        {"the next level", UIManager::MAINPANEL, [] {}, "MainPanel/MainNode/root/NextBtn",
         [] { EXPECT_EQ(Read("MainPanel/MainNode/root/LevelCard/plate/LevelName"), "2.Spring"); }},
        {"a level dot", UIManager::MAINPANEL, [] {}, "MainPanel/MainNode/root/BtnGroup/dot0",
         [] {
             EXPECT_EQ(Read("MainPanel/MainNode/root/LevelCard/plate/LevelName"), "1.Minuet");
             // Both dots are checked, because choosing a level has to light its own dot and leave
             // the others dark.
             EXPECT_TRUE(engine::UiAutomation::IsActive("MainPanel/MainNode/root/BtnGroup/dot0/on"));
             EXPECT_FALSE(engine::UiAutomation::IsActive("MainPanel/MainNode/root/BtnGroup/dot1/on"));
         }},
        {"the start button", UIManager::MAINPANEL, [] {}, "MainPanel/MainNode/root/StartBtn",
         [] {
             EXPECT_TRUE(engine::UiAutomation::IsActive("MainPanel/HandNode"));
             // Adding 0 returns the balance unchanged, which is how these tests read the counters.
             // In the same way, adding the negative of the balance empties it, as the rows about
             // missing diamonds do.
             EXPECT_EQ(PlayerLocalData::ModifPower(0), 9);
         }},
        {"the energy bar", UIManager::MAINPANEL, [] {}, "UserDataPanel/root/PowerBox/power",
         [] { EXPECT_TRUE(UIManager::Instance()->IsActive(UIManager::POWERPANEL)); }},
        {"an exchange without diamonds", UIManager::POWERPANEL,
         [] { PlayerLocalData::ModifDiamond(-PlayerLocalData::ModifDiamond(0)); },
         "PowerPanel/root/SmallOffer/SmallBtn", [] { EXPECT_EQ(Toast(), "Lack of gem"); }},
        {"the energy shop's close button", UIManager::POWERPANEL, [] {}, "PowerPanel/root/CloseBtn",
         [] { EXPECT_FALSE(UIManager::Instance()->IsActive(UIManager::POWERPANEL)); }},
        {"the diamond shop's energy counter", UIManager::DIAMONDPANEL, [] {}, "DiamondPanel/root/power",
         [] {
             EXPECT_TRUE(UIManager::Instance()->IsActive(UIManager::POWERPANEL));
             // The counter swaps the shops; it does not stack them, so both halves are checked.
             EXPECT_FALSE(UIManager::Instance()->IsActive(UIManager::DIAMONDPANEL));
         }},
        {"the sound switch", UIManager::SETPANEL, [] { PlayerLocalData::ModifOpenSound(true); },
         "SetPanel/root/SoundBtn",
         [] {
             // The switch is a toggle, so the row turns the sound on beforehand; without that the
             // expected "OFF" would depend on the record's default.
             EXPECT_EQ(Read("SetPanel/root/SoundBtn/SoundStatus"), "OFF");
             EXPECT_TRUE(engine::UiAutomation::IsActive("SetPanel/root/SoundBtn/BgmIcon/off"));
         }},
        {"the more-games page", UIManager::SETPANEL, [] {}, "SetPanel/root/MoreBtn",
         [] {
             EXPECT_TRUE(engine::UiAutomation::IsActive("SetPanel/moreNode"));
             // The page takes the place of the main part, so root has to be hidden and not just
             // covered.
             EXPECT_FALSE(engine::UiAutomation::IsActive("SetPanel/root"));
         }},
        {"the fourth star", UIManager::RATEPANEL, [] {}, "RatePanel/root/Stars/star4",
         [] {
             // Passing false is used here to read the flag: the rating must have been stored by
             // the click, and the panel must have closed itself.
             EXPECT_TRUE(PlayerLocalData::ModifIsRate(false));
             EXPECT_FALSE(UIManager::Instance()->IsActive(UIManager::RATEPANEL));
         }},
        {"the revive by diamonds without diamonds", UIManager::REVIVEPANEL,
         [] { PlayerLocalData::ModifDiamond(-PlayerLocalData::ModifDiamond(0)); }, "RevivePanel/root/RestartBtn",
         [] { EXPECT_EQ(Toast(), "Lack of gem"); }},
        {"the tutorial's next button", UIManager::GUIDEPANEL, [] {}, "GuidePanel/root/okBtn",
         [] {
             EXPECT_FALSE(engine::UiAutomation::IsInteractable("GuidePanel/root/markers/m1"));
             EXPECT_TRUE(engine::UiAutomation::IsInteractable("GuidePanel/root/markers/m2"));
         }},
        {"the sign-in's claim button", UIManager::SIGNPANEL, [] { PlayerLocalData::ResetSignRate(); },
         "SignPanel/root/ClaimBtn",
         [] {
             // SetUp marks today as signed in, so the row resets that first. The first claim then
             // ticks day1, locks the button for the rest of the day and moves the count to "1/7".
             EXPECT_TRUE(engine::UiAutomation::IsActive("SignPanel/root/Items1/day1/done"));
             EXPECT_FALSE(engine::UiAutomation::IsInteractable("SignPanel/root/ClaimBtn"));
             EXPECT_EQ(Read("SignPanel/root/Items1/progress/text"), "1/7");
         }},
        {"the sign-in's close button, nothing claimed", UIManager::SIGNPANEL, [] { PlayerLocalData::ResetSignRate(); },
         "SignPanel/root/CloseBtn",
         [] {
             EXPECT_FALSE(UIManager::Instance()->IsActive(UIManager::SIGNPANEL)) << "closed, not offered again at once";
             // The day is still unclaimed after the close, so the home screen could offer the
             // sign-in again as it appears. Together the two checks say that the home screen came
             // up and stayed in front.
             EXPECT_TRUE(UIManager::Instance()->IsActive(UIManager::MAINPANEL));
         }},
        {"the sign-in's energy counter", UIManager::SIGNPANEL, [] {}, "SignPanel/root/power",
         [] { EXPECT_TRUE(UIManager::Instance()->IsActive(UIManager::POWERPANEL)); }},
        {"the sign-in's diamond counter", UIManager::SIGNPANEL, [] {}, "SignPanel/diamond",
         [] { EXPECT_TRUE(UIManager::Instance()->IsActive(UIManager::DIAMONDPANEL)); }},
        {"the wheel's free spin", UIManager::DIALPANEL, [] {}, "DialPanel/root/spinBtn",
         [] {
             EXPECT_TRUE(game::GameManager::Instance()->IsDialing);
             // The close button is locked during the spin, so the panel cannot go away before the
             // wheel has stopped.
             EXPECT_FALSE(engine::UiAutomation::IsInteractable("DialPanel/root/closeBtn"));
             // Three frames after the click the wheel is still turning, and teardown does not
             // reset this flag of the singleton. Cleared by hand, it cannot make the following
             // rows believe a spin is under way.
             game::GameManager::Instance()->IsDialing = false;
         }},
        {"the wheel's energy counter", UIManager::DIALPANEL, [] {}, "DialPanel/root/power",
         [] { EXPECT_TRUE(UIManager::Instance()->IsActive(UIManager::POWERPANEL)); }},
        {"the connection notice's button", UIManager::CHECKNETPANEL, [] {}, "CheckNetPanel/root/btnOk",
         [] { EXPECT_TRUE(engine::UiAutomation::IsActive("CheckNetPanel/root/loadingIcon")); }},
        {"a claim of ten crowns", UIManager::ACHIECEPANEL,
         [] { PlayerLocalData::ModifCollectCrown(10 - PlayerLocalData::ModifCollectCrown(0)); },
         "AchievePanel/root/Content/achieve1/getBtn",
         [] {
             // A claim spends what it counted: ten crowns against a target of ten leave 0, and the
             // text starts again at "0/10".
             EXPECT_EQ(PlayerLocalData::ModifCollectCrown(0), 0);
             EXPECT_EQ(Read("AchievePanel/root/Content/achieve1/termText"), "0/10");
             // The button is locked while the reward is on its way. The achievement mark test
             // below waits for the landing before it clicks the same button.
             EXPECT_FALSE(engine::UiAutomation::IsInteractable("AchievePanel/root/CloseBtn"));
         }},
        {"a claim below its target", UIManager::ACHIECEPANEL,
         [] { PlayerLocalData::ModifCollectCrown(9 - PlayerLocalData::ModifCollectCrown(0)); },
         "AchievePanel/root/Content/achieve1/getBtn",
         [] {
             // Nine is one short of the target, the nearest value that must be refused. Nothing is
             // spent, and since no reward is on its way the close button stays usable.
             EXPECT_EQ(PlayerLocalData::ModifCollectCrown(0), 9);
             EXPECT_TRUE(engine::UiAutomation::IsInteractable("AchievePanel/root/CloseBtn"));
         }},
        {"the achievements' diamond counter", UIManager::ACHIECEPANEL, [] {}, "AchievePanel/diamond",
         [] { EXPECT_TRUE(UIManager::Instance()->IsActive(UIManager::DIAMONDPANEL)); }},
        {"a skin for diamonds", UIManager::SKINPANEL, [] { PlayerLocalData::ModifDiamond(300); },
         "SkinPanel/root/list/Content/item2/BuyBtn",
         [] {
             // Asking with -1, which is no skin's number, reads the skin in use. Buying puts the
             // skin on at once, so item2 must read "Using" and the earlier one, item0, must fall
             // back to "Use".
             EXPECT_EQ(PlayerLocalData::ModifUseSkin(-1), 2);
             // The row adds 300 diamonds to a fresh record, and 50 must be left, so a changed
             // price or starting balance shows up here.
             EXPECT_EQ(PlayerLocalData::ModifDiamond(0), 50);
             EXPECT_EQ(Read("SkinPanel/root/list/Content/item2/UseBtn/label"), "Using");
             EXPECT_EQ(Read("SkinPanel/root/list/Content/item0/UseBtn/label"), "Use");
         }},
        {"a skin for a video", UIManager::SKINPANEL,
         [] { game::AdController::SetRewardedVideoSource([](std::function<void(bool)> done) { done(true); }); },
         "SkinPanel/root/list/Content/item1/WatchBtn",
         [] {
             EXPECT_EQ(PlayerLocalData::ModifUseSkin(-1), 1);
             // The row's video source reports success at once, inside the click, so the skin is
             // owned a few frames later and its watch button has to be gone.
             EXPECT_FALSE(engine::UiAutomation::IsActive("SkinPanel/root/list/Content/item1/WatchBtn"));
         }},
        {"the skins panel's close button", UIManager::SKINPANEL, [] {}, "SkinPanel/root/CloseBtn",
         [] {
             EXPECT_FALSE(UIManager::Instance()->IsActive(UIManager::SKINPANEL));
             // Multi-touch is a setting of the input system and not of the panel, so it must be on
             // again once the panel has closed, whatever the panel did with it while open.
             EXPECT_TRUE(engine::Input::multiTouchEnabled());
         }},
    };
    for (const Click& click : clicks) {
        SCOPED_TRACE(click.what);
        // The whole fixture is rebuilt for each row. The first TearDown here closes the SetUp that
        // the test framework ran, and the last SetUp is closed by the framework's own TearDown, so
        // the calls stay paired.
        TearDown();
        SetUp();
        // This has to come after SetUp, which resets the player record, and before the panel is
        // shown, so that the panel is drawn from the prepared values.
        click.before();
        ASSERT_NE(ui()->ShowPanel(click.panel, false), nullptr);
        Frames(40);  // the show animations end
        std::string error;
        // The click fails with a reason when the button cannot be reached, and this ends the test,
        // because the row's expectations would say nothing about a click that never happened.
        ASSERT_TRUE(engine::UiAutomation::Click(click.path, &error)) << error;
        // A few frames let the handler's effects appear, yet are short enough to catch states that
        // pass, such as the locked close button during a claim or a spin.
        Frames(3);
        click.expect();
    }
}

// Follows the red mark through a full round: dark with nothing to claim, lit once ten crowns are
// collected, dark again after the claim. It uses one engine throughout, since each step builds on
// the record left by the one before.
TEST_F(PanelTemplatesTest, TheHomeScreensAchievementMarkFollowsWhatCanBeClaimed) {
    const std::string red = "MainPanel/MainNode/root/AchieveBtn/red";
    ASSERT_NE(ui()->ShowPanel(UIManager::MAINPANEL, false), nullptr);
    Frames(40);
    EXPECT_FALSE(engine::UiAutomation::IsActive(red));
    PlayerLocalData::ModifCollectCrown(10);
    // Changing the record does not by itself count on a redraw, so the panel is shown again to
    // have the mark worked out from the new crowns.
    ui()->ShowPanel(UIManager::MAINPANEL, false);
    Frames(40);
    EXPECT_TRUE(engine::UiAutomation::IsActive(red));

    std::string error;
    ASSERT_TRUE(engine::UiAutomation::Click("MainPanel/MainNode/root/AchieveBtn", &error)) << error;
    Frames(40);
    ASSERT_TRUE(ui()->IsActive(UIManager::ACHIECEPANEL));
    ASSERT_TRUE(engine::UiAutomation::Click("AchievePanel/root/Content/achieve1/getBtn", &error)) << error;
    // The close button stays locked while the reward flies and the diamonds count when it arrives,
    // so fewer frames would fail both the balance below and the next click.
    Frames(80);  // the reward has landed
    EXPECT_EQ(PlayerLocalData::ModifDiamond(0), 20);
    ASSERT_TRUE(engine::UiAutomation::Click("AchievePanel/root/CloseBtn", &error)) << error;
    Frames(3);
    EXPECT_FALSE(ui()->IsActive(UIManager::ACHIECEPANEL));
    // The test does not show the home screen again here, so closing the achievements must be what
    // brings the mark up to date.
    EXPECT_FALSE(engine::UiAutomation::IsActive(red)) << "nothing left to claim";
}

// Checks first how a state name turns into a number of crowns, then what the panel draws for three
// runs. The drawn crowns are counted by their sprite, so the test sees what the player sees and
// not just the animator's state.
TEST_F(PanelTemplatesTest, TheCrownsOfAWonRunFillOnTheLevelCompletePanel) {
    EXPECT_EQ(game::CrownRow::CrownsOf("crown3"), 3);
    EXPECT_EQ(game::CrownRow::CrownsOf("crown0"), 0);
    // "crowns" has the right beginning but no digit after it, so it must give 0 like any other
    // name.
    EXPECT_EQ(game::CrownRow::CrownsOf("crowns"), 0);
    EXPECT_EQ(game::CrownRow::CrownsOf("idle"), 0);
    // Loaded once as the measure for a filled crown: each Image is compared with this sprite, so a
    // template that used another picture for a filled crown would count as empty.
    const auto filled = engine::Resources::Load<engine::Sprite>("UI/Kit/icon_crown");
    ASSERT_TRUE(filled);
    struct Case {
        float percent;
        int crowns;
        int filledShown;
    };
    // Crowns count just for a finished run: at 0.4 the three collected ones show as 0. That row
    // stands between two filled ones, so it also proves that crowns filled by the run before are
    // emptied again.
    for (const Case& c : {Case{1.0f, 2, 2}, Case{0.4f, 3, 0}, Case{1.0f, 3, 3}}) {
        SCOPED_TRACE(std::to_string(c.crowns) + " crowns at " + std::to_string(c.percent));
        game::GameManager* gm = game::GameManager::Instance();
        // The panel takes its numbers from the game manager, so they have to be set before it is
        // shown.
        gm->gamePercent = c.percent;
        gm->crownCount = c.crowns;
        gm->diaCount = 0;
        ASSERT_NE(UIManager::Instance()->ShowPanel(UIManager::SUCCEDPANEL, true), nullptr);
        Frames(2);
        int shown = 0;
        // The crown objects are numbered from 1, unlike the level dots and the skins, which start
        // at 0.
        for (int i = 1; i <= 3; ++i) {
            engine::GameObject* crown = engine::UiAutomation::Find("SuccedPanel/root/crowns/crown" + std::to_string(i));
            ASSERT_NE(crown, nullptr);
            if (crown->GetComponent<engine::Image>()->sprite() == filled) ++shown;
        }
        EXPECT_EQ(shown, c.filledShown);
        // Hidden before the next run, so that each row goes through a new show and does not find
        // the panel already open.
        UIManager::Instance()->HidePanel(UIManager::SUCCEDPANEL, false);
    }
}

}  // namespace
}  // namespace ui_panel_test
