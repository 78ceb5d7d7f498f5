/*
 * Poses the object from the line's run clock: Update passes the time to Apply, which takes the
 * swelling and brightening from PulseAt and the turn from BeatAt. Nothing is accumulated between
 * frames, so a clock that jumps back gives the right pose at once. Apply works from the rest pose
 * that Start records, so Start has to come first.
 */
#include "game/gameplay/props/BeatPulse.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Transform.h"
#include "engine/reflect/ComponentRegistry.h"
#include "engine/render/MeshRenderer.h"
#include "game/gameplay/GameManager.h"
#include "game/gameplay/LineController.h"

namespace game {

void BeatPulse::Start() {
    engine::Transform* t = transform();
    restScale = t->localScale();
    restRotation = t->localRotation();
    if (auto* renderer = GetComponent<engine::MeshRenderer>()) {
        // A copy of its own, so that brightening one piece leaves the others of its colour alone.
        material = renderer->material();
        if (material) restColor = material->color();
    }
    started_ = true;
}

void BeatPulse::Update() {
    if (!started_) return;
    const LineController* line = GameManager::Instance()->lineController.get();
    if (!line) return;
    Apply(line->timeCount);
}

// Sums the beats of each tempo section up to t. With TempoTimes 0 and 10 and TempoBpm 120 and 60,
// t = 12 gives 10 * 120 / 60 + 2 * 60 / 60 = 22 beats.
double BeatPulse::BeatAt(double t) const {
    if (TempoTimes.empty() || TempoBpm.empty() || t <= TempoTimes.front()) return 0.0;
    double beats = 0.0;
    for (size_t i = 0; i < TempoTimes.size(); ++i) {
        const double from = TempoTimes[i];
        if (t <= from) break;
        const double to = i + 1 < TempoTimes.size() ? std::min<double>(TempoTimes[i + 1], t) : t;
        const double bpm = TempoBpm[std::min(i, TempoBpm.size() - 1)];
        if (bpm > 0.0 && to > from) beats += (to - from) * bpm / 60.0;
    }
    return beats;
}

float BeatPulse::PulseAt(double t) const {
    if (TempoTimes.empty() || TempoBpm.empty() || t < TempoTimes.front() || Decay <= 0.0f) return 0.0f;
    // At least 1, since the beat count is divided by it below.
    const double every = std::max(1, EveryBeats);
    // The beats since the last pulse, turned back into seconds with the tempo that holds now (a
    // pulse never straddles a tempo change by more than its short decay).
    const double beats = BeatAt(t);
    // The small term catches rounding: with a pulse every 3 beats, a sum of 2.9999999999 counts as
    // beat 3, where the pulse starts, and not as the end of the previous gap.
    const double since = beats - std::floor(beats / every + 1e-9) * every;
    size_t k = 0;
    while (k + 1 < TempoTimes.size() && t >= TempoTimes[k + 1]) ++k;
    const double bpm = TempoBpm[std::min(k, TempoBpm.size() - 1)];
    if (bpm <= 0.0) return 0.0f;
    const double seconds = since * 60.0 / bpm;
    if (seconds >= Decay) return 0.0f;
    // At 120 bpm, 0.1 beats after a pulse is 0.05 s; with Decay 0.25 that makes x 0.8 and the
    // pulse 0.64, so an Amount of 0.2 scales the object by 1.128.
    const double x = 1.0 - seconds / Decay;
    return static_cast<float>(x * x);  // a sharp attack, an ease-out release
}

void BeatPulse::Apply(double t) {
    const float p = PulseAt(t);
    engine::Transform* self = transform();
    self->set_localScale(restScale * (1.0f + Amount * p));
    if (SpinPerBeat != 0.0f) {
        // Wrapped to one turn while still a double, so the angle keeps its precision as a float
        // late in a long song.
        const double turn = std::fmod(BeatAt(t) * SpinPerBeat, 360.0);
        self->set_localRotation(engine::Quaternion::Euler(0.0f, static_cast<float>(turn), 0.0f) * restRotation);
    }
    if (material) {
        // White takes the resting alpha, so a pulse changes the brightness but not the
        // transparency.
        const engine::Color white(1, 1, 1, restColor.a);
        material->set_color(engine::Color::Lerp(restColor, white, std::clamp(Brighten, 0.0f, 1.0f) * p));
    }
}

CADENZO_COMPONENT(BeatPulse, "BeatPulse") {
    field("TempoTimes", &BeatPulse::TempoTimes);
    field("TempoBpm", &BeatPulse::TempoBpm);
    field("EveryBeats", &BeatPulse::EveryBeats);
    field("Amount", &BeatPulse::Amount);
    field("Decay", &BeatPulse::Decay);
    field("Brighten", &BeatPulse::Brighten);
    field("SpinPerBeat", &BeatPulse::SpinPerBeat);
}

}  // namespace game
