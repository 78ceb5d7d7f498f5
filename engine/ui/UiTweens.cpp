/*
 * Builds tweens that animate one property of a UI widget by handing a getter, a setter, an end
 * value and a duration to Tweens::To. Where the property has its own accessor pair, the widget and
 * the two member pointers are passed directly. Alpha inside a colour and the number counter have
 * no such pair, so they use lambdas and name their target with SetTarget.
 */
#include "engine/ui/UiTweens.h"

#include <cmath>
#include <string>

#include "engine/tween/Tweens.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace engine {

TweenPtr DOFade(Graphic* graphic, float endValue, float duration) {
    return Tweens::To([graphic] { return graphic->color().a; },
                      [graphic](float a) {
                          // The colour is read afresh at each step and only its alpha replaced, so
                          // red, green and blue changed by other code during the fade are kept.
                          Color c = graphic->color();
                          c.a = a;
                          graphic->set_color(c);
                      },
                      endValue, duration)
        ->SetTarget(graphic);
}

TweenPtr DOFade(CanvasGroup* group, float endValue, float duration) {
    return Tweens::To(group, &CanvasGroup::alpha, &CanvasGroup::set_alpha, endValue, duration);
}

TweenPtr DOColor(Graphic* graphic, Color endValue, float duration) {
    return Tweens::To(graphic, &Graphic::color, &Graphic::set_color, endValue, duration);
}

TweenPtr DOFillAmount(Image* image, float endValue, float duration) {
    return Tweens::To(image, &Image::fillAmount, &Image::set_fillAmount, endValue, duration);
}

TweenPtr DOAnchorPos(RectTransform* rect, Vector2 endValue, float duration) {
    return Tweens::To(rect, &RectTransform::anchoredPosition, &RectTransform::set_anchoredPosition, endValue, duration);
}

TweenPtr DOSizeDelta(RectTransform* rect, Vector2 endValue, float duration) {
    return Tweens::To(rect, &RectTransform::sizeDelta, &RectTransform::set_sizeDelta, endValue, duration);
}

TweenPtr DOCounter(Text* text, int from, int to, float duration) {
    // The shown number is the tweened value rounded toward the start, so that it reaches `to` only
    // at the end.
    return Tweens::To([from] { return static_cast<float>(from); },
                      [text, from, to](float v) {
                          // Counting 0 to 250, a value of 249.7 shows 249; counting 10 to 0, a
                          // value of 0.3 shows 1. The 1e-4 margin keeps a float that lands just
                          // short of a whole number from showing the previous one.
                          long long n = to >= from ? static_cast<long long>(std::floor(v + 1e-4f))
                                                   : static_cast<long long>(std::ceil(v - 1e-4f));
                          text->set_text(std::to_string(n));
                      },
                      static_cast<float>(to), duration)
        ->SetTarget(text);
}

}  // namespace engine
