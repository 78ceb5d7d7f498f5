#pragma once
// The panel base's fields, for the field tables of panels: a panel template sets them on the
// panel's own component.

#include "engine/reflect/ComponentRegistry.h"
#include "game/ui/UIBase.h"

namespace game {

template <class T> void DescribePanelBase(engine::FieldTable<T>& field) {
    field("root", &UIBase::root);
    field("bgform", &UIBase::bgform);
    field("objs3D", &UIBase::objs3D);
    field("ResetGame", &UIBase::ResetGame);
    field("LastPanelType", &UIBase::LastPanelType);
}

}  // namespace game
