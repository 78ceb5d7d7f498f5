#pragma once
// Scene-wide drawing settings: fog and ambient light. One set for the process; a scene loader sets
// them from the scene's data, lenses change them while a level runs.

#include "engine/math/Color.h"

namespace engine {

enum class FogMode { Linear = 1, Exponential = 2, ExponentialSquared = 3 };

class RenderSettings {
public:
    static bool fog();
    static void set_fog(bool on);
    static FogMode fogMode();
    static void set_fogMode(FogMode mode);
    static Color fogColor();
    static void set_fogColor(Color color);
    /// Linear fog: world distance from the camera where fog starts (default 0) and where it is
    /// complete (default 300).
    static float fogStartDistance();
    static void set_fogStartDistance(float distance);
    static float fogEndDistance();
    static void set_fogEndDistance(float distance);
    /// Exponential fog density (default 0.01).
    static float fogDensity();
    static void set_fogDensity(float density);
    /// Light added to every lit surface.
    static Color ambientLight();
    static void set_ambientLight(Color color);

    /// The platform's defaults: fog off, ExponentialSquared, grey, 0 to 300, density 0.01, ambient
    /// (0.212, 0.227, 0.259). The engine applies them on Reset.
    static void ResetToDefaults();
};

}  // namespace engine
