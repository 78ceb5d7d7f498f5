/*
 * Keeps the lists of live cameras, lights, renderers and particle systems, and owns the default
 * material. Components add and remove themselves; the lists hold plain pointers and own nothing.
 * As an engine subsystem at the Particles position, its Render advances each particle system and
 * then carries out the stop actions of those that finished.
 */
#include "engine/render/RenderSystem.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/render/Material.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/Shader.h"

namespace engine {

namespace {
// Removing an item that is not listed does nothing, so components that outlive a Reset, which
// empties the lists, can still unregister.
template <class T> void Erase(std::vector<T*>& v, T* item) {
    auto it = std::find(v.begin(), v.end(), item);
    if (it != v.end()) v.erase(it);
}
template <class T> void Append(std::vector<T*>& v, T* item) {
    v.push_back(item);  // components guard against adding twice
}

// Joins the frame loop when the program starts, so that registration never happens while the
// engine walks its subsystem list.
[[maybe_unused]] const bool kJoined = (RenderSystem::Instance(), true);
}  // namespace

RenderSystem& RenderSystem::Instance() {
    // Never destroyed: components freed during static destruction still unregister safely.
    static RenderSystem* instance = new RenderSystem();
    return *instance;
}

RenderSystem::RenderSystem() { Engine::Instance().AddSubsystem(this, SubsystemOrder::Particles); }

std::shared_ptr<Material> RenderSystem::defaultMaterial() {
    // Made on demand, so the first request after a Reset creates a new material; one fetched
    // earlier no longer compares equal to the default.
    if (!defaultMaterial_) defaultMaterial_ = std::make_shared<Material>("Standard", "Default-Material");
    return defaultMaterial_;
}

void RenderSystem::Render() {
    const float scaled = Time::deltaTime();
    const float unscaled = Time::unscaledDeltaTime();
    // Stop actions wait until the loop is over, because deactivating an object can unregister its
    // systems and change particles_ during the walk.
    std::vector<Ref<ParticleSystem>> finished;
    // Advancing runs no game code, so the list cannot change inside this loop.
    for (ParticleSystem* ps : particles_) {
        // A simulationSpeed of 0 gives a zero step, which Advance ignores, so the system freezes
        // without being paused.
        const float dt = (ps->main.useUnscaledTime ? unscaled : scaled) * ps->main.simulationSpeed;
        if (ps->Advance(dt)) finished.emplace_back(ps);
    }
    for (auto& ref : finished) {
        ParticleSystem* ps = ref.get();
        // The action of an earlier system in the list may already have taken this one or its
        // object away.
        if (!ps || !ps->gameObject()) continue;
        if (ps->main.stopAction == ParticleSystemStopAction::Disable) {
            ps->gameObject()->SetActive(false);
        } else if (ps->main.stopAction == ParticleSystemStopAction::Destroy) {
            Object::Destroy(ps->gameObject());
        }
    }
}

void RenderSystem::Reset() {
    cameras_.clear();
    lights_.clear();
    renderers_.clear();
    particles_.clear();
    defaultMaterial_.reset();
    RenderSettings::ResetToDefaults();
    Shader::DisableAllKeywords();
}

void RenderSystem::Add(Camera* c) { Append(cameras_, c); }
void RenderSystem::Remove(Camera* c) { Erase(cameras_, c); }
void RenderSystem::Add(Light* l) { Append(lights_, l); }
void RenderSystem::Remove(Light* l) { Erase(lights_, l); }
void RenderSystem::Add(Renderer* r) { Append(renderers_, r); }
void RenderSystem::Remove(Renderer* r) { Erase(renderers_, r); }
void RenderSystem::Add(ParticleSystem* p) { Append(particles_, p); }
void RenderSystem::Remove(ParticleSystem* p) { Erase(particles_, p); }

}  // namespace engine
