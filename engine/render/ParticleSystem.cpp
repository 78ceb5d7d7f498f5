/*
 * Simulates particle effects on the CPU. Enabling a system registers it with RenderSystem, which
 * then calls Advance with a time step; Advance moves the live particles, emits new ones through
 * EmitAt, drops the expired ones and reports when the effect has played out. Play, Stop and Pause
 * only change the state and flags that the next Advance reads. Disabling unregisters the system
 * and discards its particles.
 */
#include "engine/render/ParticleSystem.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/math/Mathf.h"
#include "engine/reflect/ComponentRegistry.h"
#include "engine/render/RenderSystem.h"

namespace engine {

// RenderSystem keeps plain pointers, so a system that is still registered must leave the list
// before its memory goes.
ParticleSystem::~ParticleSystem() {
    if (registered_) RenderSystem::Instance().Remove(this);
}

void ParticleSystem::InternalEnable() {
    // RenderSystem does not check for duplicates; this flag keeps a second enable from adding the
    // system twice and advancing it twice per frame.
    if (!registered_) RenderSystem::Instance().Add(this);
    registered_ = true;
    Behaviour::InternalEnable();
}

void ParticleSystem::OnEnable() {
    if (main.playOnAwake) Play(false);
}

void ParticleSystem::InternalDisable() {
    // An inactive system shows nothing and starts over when it is enabled again.
    state_ = State::Stopped;
    emitting_ = false;
    // Without this, a stop action left over from the interrupted run could still fire after the
    // system is enabled again.
    stopActionPending_ = false;
    particles_.clear();
    if (registered_) RenderSystem::Instance().Remove(this);
    registered_ = false;
    Behaviour::InternalDisable();
}

template <class F> void ParticleSystem::ForSelfAndChildren(bool withChildren, F&& f) {
    if (!withChildren || !gameObject()) {
        f(*this);
        return;
    }
    for (ParticleSystem* ps : gameObject()->GetComponentsInChildren<ParticleSystem>(true)) f(*ps);
}

void ParticleSystem::Play(bool withChildren) {
    ForSelfAndChildren(withChildren, [](ParticleSystem& ps) {
        if (!ps.isActiveAndEnabled() || ps.state_ == State::Playing) return;
        // A paused system skips this block and keeps its clock, delay and carry. It also keeps
        // emitting_ as it was, so one paused after its emission ended only plays out the particles
        // it has left.
        if (ps.state_ == State::Stopped) {
            ps.time_ = 0.0;
            ps.delayLeft_ = std::max(0.0f, ps.main.startDelay);
            ps.rateCarry_ = 0.0;
            ps.emitting_ = true;
        }
        ps.stopActionPending_ = true;
        ps.state_ = State::Playing;
    });
}

// Leaves stopActionPending_ set, so a system stopped by hand still carries out its stop action in
// the Advance that finds no particles left.
void ParticleSystem::Stop(bool withChildren, ParticleSystemStopBehavior behavior) {
    ForSelfAndChildren(withChildren, [behavior](ParticleSystem& ps) {
        ps.state_ = State::Stopped;
        ps.emitting_ = false;
        if (behavior == ParticleSystemStopBehavior::StopEmittingAndClear) ps.particles_.clear();
    });
}

void ParticleSystem::Pause(bool withChildren) {
    ForSelfAndChildren(withChildren, [](ParticleSystem& ps) {
        if (ps.state_ == State::Playing) ps.state_ = State::Paused;
    });
}

void ParticleSystem::Clear(bool withChildren) {
    ForSelfAndChildren(withChildren, [](ParticleSystem& ps) { ps.particles_.clear(); });
}

void ParticleSystem::Emit(int count) { EmitAt(count, 0.0f); }

bool ParticleSystem::IsAlive(bool withChildren) const {
    auto alive = [](const ParticleSystem& ps) {
        // A paused system counts as alive while it has emission to come, even with no particles
        // yet.
        return !ps.particles_.empty() || (ps.state_ != State::Stopped && ps.emitting_);
    };
    if (!withChildren || !gameObject()) return alive(*this);
    for (ParticleSystem* ps : gameObject()->GetComponentsInChildren<ParticleSystem>(true))
        if (alive(*ps)) return true;
    return false;
}

// Runs once per system, at the first emission; later changes to main.randomSeed have no effect.
void ParticleSystem::SeedIfNeeded() {
    if (seeded_) return;
    seeded_ = true;
    const uint32_t seed = main.randomSeed != 0 ? main.randomSeed : static_cast<uint32_t>(GetInstanceID() * 2654435761u);
    rng_.seed(seed == 0 ? 1u : seed);
}

// Emits up to `count` particles as if they had left the origin `age` seconds ago. Those beyond
// maxParticles are dropped, not postponed.
void ParticleSystem::EmitAt(int count, float age) {
    if (count <= 0) return;
    SeedIfNeeded();
    const Vector3 origin = transform() ? transform()->position() : Vector3::zero();
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    for (int i = 0; i < count && static_cast<int>(particles_.size()) < main.maxParticles; ++i) {
        Vector3 dir;
        // Draws points in a cube until one falls inside the unit ball, which makes every direction
        // equally likely; normalising cube points directly would favour the corners. Points very
        // near the centre are redrawn because they cannot be normalised reliably.
        do {
            dir = {unit(rng_), unit(rng_), unit(rng_)};
        } while (dir.sqrMagnitude() > 1.0f || dir.sqrMagnitude() < 1e-6f);
        Particle p;
        p.velocity = dir.normalized() * main.startSpeed;
        // At speed 5, a particle emitted with age 0.05 starts 0.25 units from the origin.
        p.position = origin + p.velocity * age;
        p.age = age;
        p.lifetime = main.startLifetime;
        p.size = main.startSize;
        p.color = main.startColor;
        particles_.push_back(p);
    }
}

bool ParticleSystem::Advance(float dt) {
    if (state_ == State::Paused || dt <= 0) return false;

    // Existing particles move before emission, because new ones already get their position and age
    // for the end of the step and would otherwise be moved twice.
    for (Particle& p : particles_) {
        p.position += p.velocity * dt;
        p.age += dt;
    }

    if (state_ == State::Playing && emitting_) {
        double left = dt;
        if (delayLeft_ > 0) {
            // The step pays off the delay first: with 0.02 s of delay left, a step of 0.05 s
            // leaves 0.03 s for emission.
            const double used = std::min(delayLeft_, left);
            delayLeft_ -= used;
            left -= used;
        }
        // A floor on the cycle keeps a huge real-time step from looping without end.
        const double duration = std::max(0.01f, main.duration);
        // Each pass covers the part of the step that lies in one cycle. With a looping duration of
        // 5, time_ at 4.9 and a step of 0.3, the first pass covers 4.9 to 5 and the second 0 to
        // 0.2.
        while (left > 0 && emitting_) {
            const double t0 = time_;
            const double t1 = std::min(duration, t0 + left);
            left -= t1 - t0;
            if (emission.enabled) {
                // The interval includes t0 but not t1, so a burst on a step boundary fires once,
                // and one at or after the duration does not fire. Its age includes `left`, the
                // time still to simulate: in the example above, a burst at time 0 of the new cycle
                // starts with age 0.2.
                for (const ParticleBurst& b : emission.bursts)
                    if (b.time >= t0 && b.time < t1) EmitAt(b.count, static_cast<float>(t1 - b.time + left));
                // The fraction is carried so that low rates survive short steps: at 10 per second
                // and 0.016 s, each step adds 0.16, and the seventh reaches 1.12, emits one
                // particle and keeps 0.12.
                rateCarry_ += emission.rateOverTime * (t1 - t0);
                const int n = static_cast<int>(std::floor(rateCarry_));
                rateCarry_ -= n;
                EmitAt(n, 0.0f);
            }
            time_ = t1;
            if (time_ >= duration) {
                if (main.loop) {
                    time_ = 0.0;
                } else {
                    emitting_ = false;
                }
            }
        }
    }

    // Comes after emission, so a burst already older than its lifetime after a long step vanishes
    // at once, and before the check below, so the effect ends in the same step as its last
    // particle.
    particles_.erase(
        std::remove_if(particles_.begin(), particles_.end(), [](const Particle& p) { return p.age >= p.lifetime; }),
        particles_.end());

    if (!emitting_ && particles_.empty()) {
        if (state_ == State::Playing) state_ = State::Stopped;
        // Clearing the flag reports the end once per Play. Particles from Emit on a system that
        // was not played trigger no action.
        if (stopActionPending_ && state_ == State::Stopped) {
            stopActionPending_ = false;
            return main.stopAction != ParticleSystemStopAction::None;
        }
    }
    return false;
}

int ParticleSystem::burstCount() const {
    const auto& bursts = emission.bursts;
    // Any other set of bursts cannot be expressed as a single count, so it reads as 0.
    return bursts.size() == 1 && bursts[0].time == 0.0f ? bursts[0].count : 0;
}

void ParticleSystem::set_burstCount(int count) {
    emission.bursts.clear();
    if (count > 0) emission.bursts.push_back(ParticleBurst{0.0f, count});
}

CADENZO_COMPONENT(ParticleSystem, "ParticleSystem") {
    field("duration", &ParticleSystem::duration, &ParticleSystem::set_duration);
    field("loop", &ParticleSystem::loop, &ParticleSystem::set_loop);
    field("startLifetime", &ParticleSystem::startLifetime, &ParticleSystem::set_startLifetime);
    field("startSpeed", &ParticleSystem::startSpeed, &ParticleSystem::set_startSpeed);
    field("startSize", &ParticleSystem::startSize, &ParticleSystem::set_startSize);
    field("startColor", &ParticleSystem::startColor, &ParticleSystem::set_startColor);
    field("playOnAwake", &ParticleSystem::playOnAwake, &ParticleSystem::set_playOnAwake);
    field("rateOverTime", &ParticleSystem::rateOverTime, &ParticleSystem::set_rateOverTime);
    field("burstCount", &ParticleSystem::burstCount, &ParticleSystem::set_burstCount);
}

}  // namespace engine
