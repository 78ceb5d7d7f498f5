#pragma once
// A particle effect: bursts and a steady rate of particles that leave the system's position in
// random directions, live for a while and die. The simulation is headless (counts, ages, positions
// and colours, for a renderer to draw); it runs once per frame in the Render stage on game time
// (or real time with `main.useUnscaledTime`), before anything is drawn.
//
// A non-looping system plays for `main.duration` seconds, then stops emitting; it stops playing
// (isPlaying false) once its last particle has died, and then carries out `main.stopAction`.

#include <cstdint>
#include <random>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/math/Color.h"
#include "engine/math/Vector.h"

namespace engine {

/// Particles emitted at once, `time` seconds into each cycle.
struct ParticleBurst {
    float time = 0.0f;
    int count = 30;
};

enum class ParticleSystemStopBehavior { StopEmittingAndClear, StopEmitting };
/// What the system does to its object once it has played out by itself.
enum class ParticleSystemStopAction { None, Disable, Destroy };

/// Timing and the look of new particles (the platform's defaults).
struct ParticleSystemMainModule {
    /// Length of one emission cycle, seconds.
    float duration = 5.0f;
    bool loop = true;
    /// Seconds between Play and the start of the first cycle.
    float startDelay = 0.0f;
    /// Seconds each new particle lives.
    float startLifetime = 5.0f;
    /// Units per second of each new particle.
    float startSpeed = 5.0f;
    float startSize = 1.0f;
    Color startColor = Color::white();
    /// Multiplies the clock of the simulation.
    float simulationSpeed = 1.0f;
    /// Real time instead of game time (effects that play while the game is paused).
    bool useUnscaledTime = false;
    bool playOnAwake = true;
    /// Emission stops while this many particles live.
    int maxParticles = 1000;
    ParticleSystemStopAction stopAction = ParticleSystemStopAction::None;
    /// Seed of the directions (0: derived from the system's identity).
    uint32_t randomSeed = 0;
};

struct ParticleSystemEmissionModule {
    bool enabled = true;
    /// Particles per second, spread over the cycle.
    float rateOverTime = 10.0f;
    std::vector<ParticleBurst> bursts;
};

/// One live particle, in world space.
struct Particle {
    Vector3 position;
    Vector3 velocity;
    float age = 0.0f;
    float lifetime = 0.0f;
    float size = 1.0f;
    Color color = Color::white();
};

class ParticleSystem final : public Behaviour {
public:
    ParticleSystem() = default;
    /// A copy (Instantiate) takes the settings, not the particles or the playing state.
    ParticleSystem(const ParticleSystem& other) : Behaviour(other), main(other.main), emission(other.emission) {}
    ~ParticleSystem() override;

    ParticleSystemMainModule main;
    ParticleSystemEmissionModule emission;

    /// Starts (from the beginning when stopped) or resumes (when paused); no effect while playing
    /// or on an inactive object. `withChildren` does the same to the systems below this object.
    void Play(bool withChildren = true);
    /// Stops emitting; with StopEmittingAndClear the live particles vanish too.
    void Stop(bool withChildren = true, ParticleSystemStopBehavior behavior = ParticleSystemStopBehavior::StopEmitting);
    /// Freezes the simulation until Play.
    void Pause(bool withChildren = true);
    /// Removes every live particle.
    void Clear(bool withChildren = true);
    /// Emits `count` particles now, playing or not.
    void Emit(int count);

    /// Playing: started, not paused, and still emitting or with particles alive.
    bool isPlaying() const { return state_ == State::Playing; }
    bool isPaused() const { return state_ == State::Paused; }
    bool isStopped() const { return state_ == State::Stopped; }
    /// Playing and inside its emission time.
    bool isEmitting() const { return state_ == State::Playing && emitting_; }
    /// Will it show anything more: live particles or emission to come.
    bool IsAlive(bool withChildren = true) const;
    int particleCount() const { return static_cast<int>(particles_.size()); }
    const std::vector<Particle>& particles() const { return particles_; }
    /// Seconds into the current cycle.
    float time() const { return static_cast<float>(time_); }

    // The settings scene and template files write, as properties over `main` and `emission`.
    float duration() const { return main.duration; }
    void set_duration(float seconds) { main.duration = seconds; }
    bool loop() const { return main.loop; }
    void set_loop(bool on) { main.loop = on; }
    float startLifetime() const { return main.startLifetime; }
    void set_startLifetime(float seconds) { main.startLifetime = seconds; }
    float startSpeed() const { return main.startSpeed; }
    void set_startSpeed(float unitsPerSecond) { main.startSpeed = unitsPerSecond; }
    float startSize() const { return main.startSize; }
    void set_startSize(float size) { main.startSize = size; }
    Color startColor() const { return main.startColor; }
    void set_startColor(Color color) { main.startColor = color; }
    bool playOnAwake() const { return main.playOnAwake; }
    void set_playOnAwake(bool on) { main.playOnAwake = on; }
    float rateOverTime() const { return emission.rateOverTime; }
    void set_rateOverTime(float perSecond) { emission.rateOverTime = perSecond; }
    /// Particles of the one burst at the start of each cycle: the bursts become that burst alone,
    /// or none for 0. Reads 0 unless the bursts are exactly one at time 0.
    int burstCount() const;
    void set_burstCount(int count);

protected:
    void OnEnable() override;
    void InternalEnable() override;
    void InternalDisable() override;

private:
    enum class State { Stopped, Playing, Paused };
    friend class RenderSystem;

    /// One simulation step of `dt` seconds of the system's clock. Returns true when the system
    /// has just played out (the caller carries out the stop action outside its loop).
    bool Advance(float dt);
    void EmitAt(int count, float age);
    void SeedIfNeeded();
    template <class F> void ForSelfAndChildren(bool withChildren, F&& f);

    State state_ = State::Stopped;
    bool emitting_ = false;
    bool stopActionPending_ = false;
    double time_ = 0.0;
    double delayLeft_ = 0.0;
    double rateCarry_ = 0.0;
    std::vector<Particle> particles_;
    std::minstd_rand rng_;
    bool seeded_ = false;
    bool registered_ = false;
};

}  // namespace engine
