/*
 * Keeps one process-wide record of fog and ambient light behind static accessors. Getters and
 * setters all go through state(), and values are stored exactly as given. The member initialisers
 * of State are the defaults, both at first use and after a reset.
 */
#include "engine/render/RenderSettings.h"

namespace engine {

namespace {
struct State {
    bool fog = false;
    FogMode fogMode = FogMode::ExponentialSquared;
    Color fogColor{0.5f, 0.5f, 0.5f, 1.0f};
    float fogStart = 0.0f;
    float fogEnd = 300.0f;
    float fogDensity = 0.01f;
    Color ambient{0.212f, 0.227f, 0.259f, 1.0f};
};
// A function-local static is built on the first call, so static initialisers elsewhere can use the
// settings whatever order they run in.
State& state() {
    static State s;
    return s;
}
}  // namespace

bool RenderSettings::fog() { return state().fog; }
void RenderSettings::set_fog(bool on) { state().fog = on; }
FogMode RenderSettings::fogMode() { return state().fogMode; }
void RenderSettings::set_fogMode(FogMode mode) { state().fogMode = mode; }
Color RenderSettings::fogColor() { return state().fogColor; }
void RenderSettings::set_fogColor(Color color) { state().fogColor = color; }
float RenderSettings::fogStartDistance() { return state().fogStart; }
void RenderSettings::set_fogStartDistance(float distance) { state().fogStart = distance; }
float RenderSettings::fogEndDistance() { return state().fogEnd; }
void RenderSettings::set_fogEndDistance(float distance) { state().fogEnd = distance; }
float RenderSettings::fogDensity() { return state().fogDensity; }
void RenderSettings::set_fogDensity(float density) { state().fogDensity = density; }
Color RenderSettings::ambientLight() { return state().ambient; }
void RenderSettings::set_ambientLight(Color color) { state().ambient = color; }
// Assigning a fresh State covers every field, so a new setting needs only an initialiser to be
// reset too.
void RenderSettings::ResetToDefaults() { state() = State{}; }

}  // namespace engine
