#pragma once
// Tween shortcuts for rendering: material colours, camera colour and field of view, light colour
// and intensity. Each makes the material, camera or light the tween's target, so the tween stops
// quietly when it goes away (a material when its last holder lets it go) and Tweens::Kill finds it.

#include <string_view>

#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/tween/Tween.h"

namespace engine {

/// The main colour (`_Color`) to `endValue`.
TweenPtr DOColor(Material* material, Color endValue, float duration);
/// A named colour property to `endValue`.
TweenPtr DOColor(Material* material, Color endValue, std::string_view property, float duration);
/// The main colour's alpha to `endValue`.
TweenPtr DOFade(Material* material, float endValue, float duration);
/// The background colour to `endValue`.
TweenPtr DOColor(Camera* camera, Color endValue, float duration);
TweenPtr DOFieldOfView(Camera* camera, float endValue, float duration);
TweenPtr DOColor(Light* light, Color endValue, float duration);
TweenPtr DOIntensity(Light* light, float endValue, float duration);

}  // namespace engine
