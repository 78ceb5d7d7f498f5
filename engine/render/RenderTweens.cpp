/*
 * Builds tweens over material, camera and light properties by giving Tweens::To a way to read the
 * current value and a way to write the next one. Where a property has a plain getter and setter,
 * the object and its member functions are passed directly. Where the access needs a name or
 * touches one channel, a pair of lambdas does it, and SetTarget then names the material, which
 * cannot be seen from inside the lambdas.
 */
#include "engine/render/RenderTweens.h"

#include <string>

#include "engine/tween/Tweens.h"

namespace engine {

TweenPtr DOColor(Material* material, Color endValue, float duration) {
    return Tweens::To(material, &Material::color, &Material::set_color, endValue, duration);
}

TweenPtr DOColor(Material* material, Color endValue, std::string_view property, float duration) {
    // The tween outlives this call, while `property` may view characters that do not, so each
    // lambda keeps its own string.
    std::string name(property);
    return Tweens::To([material, name] { return material->GetColor(name); },
                      [material, name](Color c) { material->SetColor(name, c); }, endValue, duration)
        ->SetTarget(material);
}

TweenPtr DOFade(Material* material, float endValue, float duration) {
    return Tweens::To([material] { return material->color().a; },
                      [material](float a) {
                          // Reads the colour afresh on each write, so red, green and blue set by
                          // other code during the fade are kept.
                          Color c = material->color();
                          c.a = a;
                          material->set_color(c);
                      },
                      endValue, duration)
        ->SetTarget(material);
}

TweenPtr DOColor(Camera* camera, Color endValue, float duration) {
    return Tweens::To(camera, &Camera::backgroundColor, &Camera::set_backgroundColor, endValue, duration);
}

TweenPtr DOFieldOfView(Camera* camera, float endValue, float duration) {
    return Tweens::To(camera, &Camera::fieldOfView, &Camera::set_fieldOfView, endValue, duration);
}

TweenPtr DOColor(Light* light, Color endValue, float duration) {
    return Tweens::To(light, &Light::color, &Light::set_color, endValue, duration);
}

TweenPtr DOIntensity(Light* light, float endValue, float duration) {
    return Tweens::To(light, &Light::intensity, &Light::set_intensity, endValue, duration);
}

}  // namespace engine
