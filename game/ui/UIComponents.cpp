/*
 * Hands the manager, the panel base and the toast to the component registry in one call.
 */
#include "game/ui/UIComponents.h"

#include "game/ui/TipsEff.h"
#include "game/ui/UIBase.h"
#include "game/ui/UIManager.h"

namespace game {

void RegisterUIComponents(engine::ComponentRegistry& registry) {
    CADENZO_REGISTER_COMPONENT(registry, UIManager);
    CADENZO_REGISTER_COMPONENT(registry, UIBase);
    CADENZO_REGISTER_COMPONENT(registry, TipsEff);
}

}  // namespace game
