#pragma once
// Tween shortcuts for audio: fading a source's volume. The source is the tween's target.

#include "engine/audio/AudioSource.h"
#include "engine/tween/Tween.h"

namespace engine {

/// The source's volume to `endValue` (within [0, 1]).
TweenPtr DOFade(AudioSource* source, float endValue, float duration);

}  // namespace engine
