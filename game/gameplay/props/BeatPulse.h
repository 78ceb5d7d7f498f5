#pragma once
// Decoration that breathes with the music: on every beat it swells by `Amount` and brightens by
// `Brighten`, falling back to rest over `Decay` seconds, and it may turn about its parent's vertical
// by `SpinPerBeat` degrees a beat. The beats come from the level's tempo map (the tempo that holds
// from each of `TempoTimes`) and the run clock of the level's line, so the pulse stays on the music
// whatever the frame rate, and a revive or restart puts it back where the music is.

#include <memory>
#include <vector>

#include "engine/core/MonoBehaviour.h"
#include "engine/math/Color.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector.h"
#include "engine/render/Material.h"

namespace game {

class BeatPulse : public engine::MonoBehaviour {
public:
    /// Run-clock seconds at which each tempo of the map starts, increasing; the first is where the
    /// beats are counted from (usually 0).
    std::vector<float> TempoTimes{0.0f};
    /// Beats per minute from each of TempoTimes on (the same count; missing entries take the last).
    std::vector<float> TempoBpm{120.0f};
    /// Beats between two pulses (3: once a bar in 3/4).
    int EveryBeats = 1;
    /// How much larger the object is at a pulse (0.2: a fifth larger).
    float Amount = 0.2f;
    /// Seconds the pulse takes to die away.
    float Decay = 0.25f;
    /// How far the colour goes towards white at a pulse, 0 to 1.
    float Brighten = 0.3f;
    /// Degrees turned about the local Y axis per beat (0: no turn).
    float SpinPerBeat = 0.0f;

    void Start() override;
    void Update() override;

    /// Beats counted from TempoTimes[0] at run-clock time `t` (fractional; 0 before the map).
    double BeatAt(double t) const;
    /// The pulse at `t`: 1 on a pulse beat, falling to 0 after Decay seconds and until the next.
    float PulseAt(double t) const;
    /// Poses the object for run-clock time `t` (scale, colour, turn), from its pose at start.
    void Apply(double t);

    /// The scale, rotation and colour the pulse starts from (taken at start).
    engine::Vector3 restScale{1, 1, 1};
    engine::Quaternion restRotation{};
    engine::Color restColor{1, 1, 1, 1};
    /// The object's own copy of its renderer's material, or null when it has none.
    std::shared_ptr<engine::Material> material;

private:
    bool started_ = false;
};

}  // namespace game
