/*
 * Fades through the source's volume getter and setter, so written values get clamped.
 */
#include "engine/audio/AudioTweens.h"

#include "engine/tween/Tweens.h"

namespace engine {

TweenPtr DOFade(AudioSource* source, float endValue, float duration) {
    return Tweens::To(source, &AudioSource::volume, &AudioSource::set_volume, endValue, duration);
}

}  // namespace engine
