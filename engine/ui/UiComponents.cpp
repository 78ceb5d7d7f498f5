// The UI components' fields, as panel template files write them (docs/ui.md lists them).

#include "engine/reflect/ComponentRegistry.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/Mask.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"

namespace engine {
namespace {

// Each table of this kind pairs the text a template file holds with an enumerator. The strings are
// part of the file format: an enumerator can be renamed in C++ as long as its string stays, while
// a changed string no longer matches files already written. A new enumerator needs an entry before
// a template can name it.
const EnumNames<Image::Type> kImageTypes{
    {"Simple", Image::Type::Simple}, {"Sliced", Image::Type::Sliced}, {"Filled", Image::Type::Filled}};
const EnumNames<Image::FillMethod> kFillMethods{{"Horizontal", Image::FillMethod::Horizontal},
                                                {"Vertical", Image::FillMethod::Vertical},
                                                {"Radial360", Image::FillMethod::Radial360}};
// Three rows by three columns give the nine names, with the row first and the column second, as in
// LowerRight.
const EnumNames<TextAnchor> kAnchors{
    {"UpperLeft", TextAnchor::UpperLeft},       {"UpperCenter", TextAnchor::UpperCenter},
    {"UpperRight", TextAnchor::UpperRight},     {"MiddleLeft", TextAnchor::MiddleLeft},
    {"MiddleCenter", TextAnchor::MiddleCenter}, {"MiddleRight", TextAnchor::MiddleRight},
    {"LowerLeft", TextAnchor::LowerLeft},       {"LowerCenter", TextAnchor::LowerCenter},
    {"LowerRight", TextAnchor::LowerRight}};
const EnumNames<HorizontalWrapMode> kHorizontal{{"Wrap", HorizontalWrapMode::Wrap},
                                                {"Overflow", HorizontalWrapMode::Overflow}};
// Overflow appears in both wrap tables but stands for enumerators of two different types, so each
// direction keeps its own table: Wrap belongs to the horizontal one only and Truncate to the
// vertical one only.
const EnumNames<VerticalWrapMode> kVertical{{"Truncate", VerticalWrapMode::Truncate},
                                            {"Overflow", VerticalWrapMode::Overflow}};
const EnumNames<ScrollRect::MovementType> kMovement{{"Unrestricted", ScrollRect::MovementType::Unrestricted},
                                                    {"Elastic", ScrollRect::MovementType::Elastic},
                                                    {"Clamped", ScrollRect::MovementType::Clamped}};
const EnumNames<Selectable::Transition> kTransitions{{"None", Selectable::Transition::None},
                                                     {"ColorTint", Selectable::Transition::ColorTint}};

// Adds the fields that Button and Toggle share to whichever table is passed in. It is a template
// because FieldTable<Button> and FieldTable<Toggle> are separate types, while the Selectable
// member pointers serve both. A field added here therefore appears in both components.
template <class T> void selectableFields(FieldTable<T>& field) {
    field("interactable", &Selectable::interactable, &Selectable::set_interactable);
    field("transition", &Selectable::transition, &Selectable::set_transition, kTransitions);
    // From here on a bare member pointer takes the place of the getter and setter pair, so no
    // setter runs when one of these values is loaded.
    field("targetGraphic", &Selectable::targetGraphic);
    field("normalColor", &Selectable::normalColor);
    field("pressedColor", &Selectable::pressedColor);
    field("disabledColor", &Selectable::disabledColor);
}

}  // namespace

// The body fills `field`, the table of this component type. Each call ties a template key to a
// getter and a setter, so a loaded value passes through the same setter that code would call.
CADENZO_COMPONENT(RectTransform, "RectTransform") {
    field("anchorMin", &RectTransform::anchorMin, &RectTransform::set_anchorMin);
    field("anchorMax", &RectTransform::anchorMax, &RectTransform::set_anchorMax);
    field("pivot", &RectTransform::pivot, &RectTransform::set_pivot);
    field("sizeDelta", &RectTransform::sizeDelta, &RectTransform::set_sizeDelta);
    field("anchoredPosition", &RectTransform::anchoredPosition, &RectTransform::set_anchoredPosition);
}

CADENZO_COMPONENT(Canvas, "Canvas") {
    field("sortingOrder", &Canvas::sortingOrder, &Canvas::set_sortingOrder);
    field("referenceResolution", &Canvas::referenceResolution, &Canvas::set_referenceResolution);
}

CADENZO_COMPONENT(CanvasGroup, "CanvasGroup") {
    field("alpha", &CanvasGroup::alpha, &CanvasGroup::set_alpha);
    // Button and Toggle also have a key called interactable, but there it is bound to Selectable;
    // the tables are separate per component, so the two do not clash.
    field("interactable", &CanvasGroup::interactable, &CanvasGroup::set_interactable);
    field("blocksRaycasts", &CanvasGroup::blocksRaycasts, &CanvasGroup::set_blocksRaycasts);
    field("ignoreParentGroups", &CanvasGroup::ignoreParentGroups, &CanvasGroup::set_ignoreParentGroups);
}

CADENZO_COMPONENT(Mask, "Mask") { field("showMaskGraphic", &Mask::showMaskGraphic, &Mask::set_showMaskGraphic); }

CADENZO_COMPONENT(Image, "Image") {
    // color and raycastTarget come from Graphic and are listed again under Text, since there is no
    // shared helper like selectableFields for them. A further Graphic field has to be added in
    // both blocks.
    field("color", &Graphic::color, &Graphic::set_color);
    field("raycastTarget", &Graphic::raycastTarget, &Graphic::set_raycastTarget);
    // The key differs from the accessor names here, as it does for Text's font; templates depend
    // on the key, not on the C++ name.
    field("sprite", &Image::spriteAsset, &Image::set_spriteAsset);
    field("type", &Image::type, &Image::set_type, kImageTypes);
    field("fillMethod", &Image::fillMethod, &Image::set_fillMethod, kFillMethods);
    field("fillOrigin", &Image::fillOrigin, &Image::set_fillOrigin);
    field("fillClockwise", &Image::fillClockwise, &Image::set_fillClockwise);
    field("fillAmount", &Image::fillAmount, &Image::set_fillAmount);
    field("preserveAspect", &Image::preserveAspect, &Image::set_preserveAspect);
}

CADENZO_COMPONENT(Text, "Text") {
    field("color", &Graphic::color, &Graphic::set_color);
    field("raycastTarget", &Graphic::raycastTarget, &Graphic::set_raycastTarget);
    field("text", &Text::text, &Text::set_text);
    field("font", &Text::fontAsset, &Text::set_fontAsset);
    field("fontSize", &Text::fontSize, &Text::set_fontSize);
    field("alignment", &Text::alignment, &Text::set_alignment, kAnchors);
    field("horizontalOverflow", &Text::horizontalOverflow, &Text::set_horizontalOverflow, kHorizontal);
    field("verticalOverflow", &Text::verticalOverflow, &Text::set_verticalOverflow, kVertical);
    field("lineSpacing", &Text::lineSpacing, &Text::set_lineSpacing);
}

CADENZO_COMPONENT(Button, "Button") { selectableFields(field); }

CADENZO_COMPONENT(Toggle, "Toggle") {
    selectableFields(field);
    // A template's isOn goes in through SetIsOnWithoutNotify. Replacing it with a setter that
    // notifies would run listeners while the object is still being filled in.
    field("isOn", &Toggle::isOn, &Toggle::SetIsOnWithoutNotify);
    field("graphic", &Toggle::graphic);
}

CADENZO_COMPONENT(ScrollRect, "ScrollRect") {
    field("content", &ScrollRect::content);
    field("viewport", &ScrollRect::viewport);
    field("horizontal", &ScrollRect::horizontal);
    field("vertical", &ScrollRect::vertical);
    // Like its neighbours this is a bare member, but it still passes a name table, so a template
    // says Elastic or Clamped instead of a number.
    field("movementType", &ScrollRect::movementType, kMovement);
    field("elasticity", &ScrollRect::elasticity);
    field("inertia", &ScrollRect::inertia);
    field("decelerationRate", &ScrollRect::decelerationRate);
}

}  // namespace engine
