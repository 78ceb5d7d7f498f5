#pragma once
// Tween shortcuts for the UI: fades, colours, fill amounts, anchored positions, sizes and a number
// counter. Each makes the widget its tween's target, so the tween stops quietly when the widget goes
// and Tweens::Kill(widget) finds it; eases, loops, delays and sequences work as for any tween.

#include "engine/math/Color.h"
#include "engine/math/Vector.h"
#include "engine/tween/Tween.h"

namespace engine {

class CanvasGroup;
class Graphic;
class Image;
class RectTransform;
class Text;

/// The graphic's colour alpha to `endValue` (images and texts alike).
TweenPtr DOFade(Graphic* graphic, float endValue, float duration);
TweenPtr DOFade(CanvasGroup* group, float endValue, float duration);
TweenPtr DOColor(Graphic* graphic, Color endValue, float duration);
TweenPtr DOFillAmount(Image* image, float endValue, float duration);
TweenPtr DOAnchorPos(RectTransform* rect, Vector2 endValue, float duration);
TweenPtr DOSizeDelta(RectTransform* rect, Vector2 endValue, float duration);
/// Counts the text from `from` to `to` in whole numbers ("0" ... "250").
TweenPtr DOCounter(Text* text, int from, int to, float duration);

}  // namespace engine
