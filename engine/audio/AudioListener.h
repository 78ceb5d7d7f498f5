#pragma once
// The ears of the scene. The component marks where sound is heard (one per scene); the static
// volume and pause apply to every source at once.

#include "engine/core/Behaviour.h"

namespace engine {

class AudioListener final : public Behaviour {
public:
    /// Master volume in [0, 1] (default 1).
    static float volume();
    static void set_volume(float volume);
    /// While set, every source holds where it is (isPlaying stays as it was).
    static bool pause();
    static void set_pause(bool paused);
};

}  // namespace engine
