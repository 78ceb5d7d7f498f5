/*
 * Enters the panels' component classes, and the smaller parts they use, into the component
 * registry it is given, then passes the same registry on to RegisterPromotionComponents. It keeps
 * no state of its own.
 */
#include "game/ui/panels/PanelComponents.h"

#include "game/toolkit/promotion/AppIcon.h"
#include "game/ui/panels/AchievePanel.h"
#include "game/ui/panels/CrownRow.h"
#include "game/ui/panels/CurrencyPanels.h"
#include "game/ui/panels/DialPanel.h"
#include "game/ui/panels/Dialogs.h"
#include "game/ui/panels/Loading.h"
#include "game/ui/panels/MainPanel.h"
#include "game/ui/panels/RevivePanel.h"
#include "game/ui/panels/SignPanel.h"
#include "game/ui/panels/SuccedPanel.h"
#include "game/ui/panels/UserDataPanel.h"
// The skins panel, its item previews and its running line.
#include "game/ui/panels/LineActing.h"
#include "game/ui/panels/SkinPanel.h"
#include "game/ui/panels/SkinPreview.h"

namespace game {

// The address of this function goes to AddRegistrations, so its signature has to stay one registry
// reference and no result. A new panel needs its header among the includes and its line in this
// list.
void RegisterPanelComponents(engine::ComponentRegistry& registry) {
    CADENZO_REGISTER_COMPONENT(registry, UserDataPanel);
    CADENZO_REGISTER_COMPONENT(registry, PowerPanel);
    CADENZO_REGISTER_COMPONENT(registry, DiamondPanel);
    CADENZO_REGISTER_COMPONENT(registry, RevivePanel);
    CADENZO_REGISTER_COMPONENT(registry, MainPanel);
    CADENZO_REGISTER_COMPONENT(registry, SetPanel);
    CADENZO_REGISTER_COMPONENT(registry, RatePanel);
    CADENZO_REGISTER_COMPONENT(registry, ExitPanel);
    CADENZO_REGISTER_COMPONENT(registry, GuidePanel);
    CADENZO_REGISTER_COMPONENT(registry, NoticePanel);
    CADENZO_REGISTER_COMPONENT(registry, CheckNetPanel);
    CADENZO_REGISTER_COMPONENT(registry, Loading);
    CADENZO_REGISTER_COMPONENT(registry, WaitPanel);
    CADENZO_REGISTER_COMPONENT(registry, SuccedPanel);
    CADENZO_REGISTER_COMPONENT(registry, CrownRow);
    CADENZO_REGISTER_COMPONENT(registry, AchievePanel);
    CADENZO_REGISTER_COMPONENT(registry, SignPanel);
    CADENZO_REGISTER_COMPONENT(registry, DialPanel);
    CADENZO_REGISTER_COMPONENT(registry, SkinPanel);
    CADENZO_REGISTER_COMPONENT(registry, SkinPreview);
    CADENZO_REGISTER_COMPONENT(registry, LineActing);
    // The include list has no header named after CameraFollow: its declaration comes in through
    // one of the others, so dropping an include that looks unused can break this line.
    CADENZO_REGISTER_COMPONENT(registry, CameraFollow);
    // The promotion slots of the settings and exit panels.
    RegisterPromotionComponents(registry);
}

}  // namespace game
