/*
 * Gives the engine's component registry the registration function of each of the game's component
 * groups, from gameplay and UI to lenses and house ads.
 */
#include "game/GameComponents.h"

#include "engine/reflect/ComponentRegistry.h"
#include "game/gameplay/GameplayComponents.h"
#include "game/gameplay/lens/LensComponents.h"
#include "game/gameplay/props/PropComponents.h"
#include "game/gameplay/triggers/TriggerScript.h"
#include "game/toolkit/ourads/OurAdsManager.h"
#include "game/toolkit/platform/ShowFPS.h"
#include "game/ui/UIComponents.h"
#include "game/ui/panels/PanelComponents.h"

namespace game {

// Only function addresses are passed, so no component is named or created in this body. A new
// group needs its header included above and its own line here; a new member of an existing group
// belongs in that group's function.
void RegisterGameComponents() {
    // Each list keeps its components linked in; a component missing from them fails to load by name.
    engine::ComponentRegistry::AddRegistrations(&RegisterGameplayComponents);
    engine::ComponentRegistry::AddRegistrations(&RegisterUIComponents);
    engine::ComponentRegistry::AddRegistrations(&RegisterTriggerComponents);
    engine::ComponentRegistry::AddRegistrations(&RegisterPropComponents);
    engine::ComponentRegistry::AddRegistrations(&RegisterLensComponents);
    engine::ComponentRegistry::AddRegistrations(&RegisterPlatformComponents);
    engine::ComponentRegistry::AddRegistrations(&RegisterPanelComponents);
    engine::ComponentRegistry::AddRegistrations(&RegisterHouseAdComponents);
}

}  // namespace game
