/*
 * Simulates playback by keeping a map of voices and moving their positions forward in Advance.
 * Play and PlayOneShot create a voice's entry on first use, while the setters, Seek and Stop
 * ignore an id without one. The clip's position and the one-shots' remaining seconds are counted
 * separately, so one-shots run out even on a voice whose clip has stopped, but a single paused
 * flag holds both.
 */
#include "engine/audio/HeadlessAudioBackend.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioClip.h"

namespace engine {

namespace {
double ClampToClip(const std::shared_ptr<AudioClip>& clip, double t) {
    const double len = clip ? clip->lengthAsDouble() : 0.0;
    // The inner max keeps the upper bound from dropping below the lower one, which std::clamp
    // requires.
    return std::clamp(t, 0.0, std::max(0.0, len));
}
}  // namespace

void HeadlessAudioBackend::Play(VoiceId id, const std::shared_ptr<AudioClip>& clip, double fromSeconds, bool loop,
                                float volume) {
    // One-shots already sounding on this voice are left to run on. Loop and volume come in as
    // arguments because SetLoop and SetVolume had no effect before the entry existed.
    Voice& v = voices_[id];
    v.clip = clip;
    v.time = ClampToClip(clip, fromSeconds);
    v.active = clip != nullptr;
    v.paused = false;
    v.loop = loop;
    v.volume = volume;
}

// The entry keeps its clip, loop flag and volume; only Release removes it from the map.
void HeadlessAudioBackend::Stop(VoiceId id) {
    auto it = voices_.find(id);
    if (it == voices_.end()) return;
    Voice& v = it->second;
    v.active = false;
    v.paused = false;
    v.time = 0.0;
    v.oneShotsLeft.clear();
}

void HeadlessAudioBackend::SetPaused(VoiceId id, bool paused) {
    auto it = voices_.find(id);
    if (it != voices_.end()) it->second.paused = paused;
}

void HeadlessAudioBackend::Seek(VoiceId id, double seconds) {
    auto it = voices_.find(id);
    if (it == voices_.end() || !it->second.active) return;
    it->second.time = ClampToClip(it->second.clip, seconds);
}

void HeadlessAudioBackend::SetLoop(VoiceId id, bool loop) {
    auto it = voices_.find(id);
    if (it != voices_.end()) it->second.loop = loop;
}

void HeadlessAudioBackend::SetVolume(VoiceId id, float volume) {
    auto it = voices_.find(id);
    if (it != voices_.end()) it->second.volume = volume;
}

void HeadlessAudioBackend::PlayOneShot(VoiceId id, const std::shared_ptr<AudioClip>& clip, float volume) {
    if (!clip || clip->lengthAsDouble() <= 0.0) return;
    Voice& v = voices_[id];
    v.oneShotsLeft.push_back(clip->lengthAsDouble());
}

void HeadlessAudioBackend::Release(VoiceId id) { voices_.erase(id); }

AudioVoiceState HeadlessAudioBackend::GetState(VoiceId id) const {
    AudioVoiceState s;
    auto it = voices_.find(id);
    if (it == voices_.end()) return s;
    const Voice& v = it->second;
    s.active = v.active;
    s.paused = v.active && v.paused;
    s.time = v.active ? v.time : 0.0;
    s.oneShotPlaying = !v.oneShotsLeft.empty();
    return s;
}

void HeadlessAudioBackend::Advance(double dt) {
    if (listenerPaused_ || dt <= 0.0) return;
    for (auto& [id, v] : voices_) {
        if (v.paused) continue;
        // Counted down before the active check below, since one-shots don't need a running clip.
        for (double& left : v.oneShotsLeft) left -= dt;
        v.oneShotsLeft.erase(
            std::remove_if(v.oneShotsLeft.begin(), v.oneShotsLeft.end(), [](double l) { return l <= 0.0; }),
            v.oneShotsLeft.end());
        if (!v.active) continue;
        const double len = v.clip ? v.clip->lengthAsDouble() : 0.0;
        v.time += dt;
        // Handled before the loop case, because fmod by a zero length would give NaN.
        if (len <= 0.0) {
            v.active = false;
            v.time = 0.0;
        } else if (v.time >= len) {
            if (v.loop) {
                // Keeps the overshoot, so loops don't drift: in a 10 s clip, 9.9 plus a step of
                // 0.3 gives 10.2 and wraps to 0.2. A step longer than the clip works too, as 25
                // wraps to 5.
                v.time = std::fmod(v.time, len);
            } else {
                // Played to the end: the voice stops and its position returns to the start.
                v.active = false;
                v.time = 0.0;
            }
        }
    }
}

void HeadlessAudioBackend::Reset() {
    voices_.clear();
    masterVolume_ = 1.0f;
    listenerPaused_ = false;
}

float HeadlessAudioBackend::EffectiveVolume(VoiceId id) const {
    auto it = voices_.find(id);
    return it == voices_.end() ? 0.0f : it->second.volume * masterVolume_;
}

}  // namespace engine
