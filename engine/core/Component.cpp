/*
 * Carries components through enabling, disabling and destruction, and forwards name and tag to the
 * owning game object. enabledInternally_ records whether the enable step has run, and set_enabled
 * and DestroyNow consult it so that OnEnable and OnDisable stay paired. MonoBehaviour wraps the
 * same two steps with registration at the engine, which also runs its coroutines and delayed
 * invokes.
 */
#include "engine/core/Component.h"

#include "engine/core/Debug.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"

namespace engine {

Component::Component(const Component& other) : Object(other) {}

Transform* Component::transform() const { return gameObject_ ? gameObject_->transform() : nullptr; }

const std::string& Component::name() const {
    // Static, so that a detached component can still return a valid reference.
    static const std::string empty;
    return gameObject_ ? gameObject_->name() : empty;
}

void Component::set_name(std::string name) {
    if (gameObject_) gameObject_->set_name(std::move(name));
}

// Unlike name(), this and CompareTag need the component to be attached to a game object.
const std::string& Component::tag() const { return gameObject_->tag(); }
bool Component::CompareTag(const std::string& tag) const { return gameObject_->CompareTag(tag); }

bool Component::isActiveAndEnabled() const {
    return gameObject_ && gameObject_->activeInHierarchy() && IsEnabledFlag() && !IsDestroyed();
}

void Component::InternalEnable() {
    // Set before the hook, so an OnEnable that calls set_enabled(false) still gets its OnDisable.
    enabledInternally_ = true;
    OnEnable();
}

void Component::InternalDisable() {
    enabledInternally_ = false;
    OnDisable();
}

void Component::DestroyNow() {
    if (IsDestroyed()) return;
    if (gameObject_ && gameObject_->transform() == this) {
        Debug::LogError("Destroying the Transform component is not allowed; destroy the game object instead");
        return;
    }
    // Set before the hooks, which therefore run on a component already flagged as destroyed.
    SetDestroyedFlag();
    if (enabledInternally_) InternalDisable();
    if (awoken_) OnDestroy();
    // Comes after the hooks, so whatever is still scheduled when they return is cancelled too.
    if (auto* mb = dynamic_cast<MonoBehaviour*>(this)) {
        mb->StopAllCoroutines();
        mb->CancelInvoke();
    }
    MarkDestroyed();
    Engine::Instance().QueueFree(this);
}

void Behaviour::set_enabled(bool value) {
    if (enabled_ == value) return;
    // Stored before the hooks, since isActiveAndEnabled reads it: AudioSource's playOnAwake would
    // otherwise be refused by Play. On an inactive object only the flag changes.
    enabled_ = value;
    GameObject* go = gameObject();
    if (!go || IsDestroyed() || !go->activeInHierarchy()) return;
    if (value && !enabledInternally_) {
        InternalEnable();
    } else if (!value && enabledInternally_) {
        InternalDisable();
    }
}

MonoBehaviour::MonoBehaviour(const MonoBehaviour& other) : Behaviour(other), hooks_(other.hooks_) {}

MonoBehaviour::~MonoBehaviour() {
    if (updateSlot_[0] >= 0 || updateSlot_[1] >= 0 || updateSlot_[2] >= 0) Engine::Instance().UnregisterBehaviour(this);
}

void MonoBehaviour::InternalEnable() {
    // Registered before OnEnable runs, so if that hook disables the component, unregistering
    // follows registering.
    Engine::Instance().RegisterBehaviour(this);
    if (!started_) Engine::Instance().AddPendingStart(this);
    Behaviour::InternalEnable();
}

void MonoBehaviour::InternalDisable() {
    Engine::Instance().UnregisterBehaviour(this);
    Behaviour::InternalDisable();
}

void MonoBehaviour::AddInvoke(const InvokeKey& key, std::function<void()> fn, float delay, float repeat) {
    if (IsDestroyed()) return;
    Engine::Instance().AddInvoke(this, key, std::move(fn), delay, repeat);
}

void MonoBehaviour::CancelInvoke() { Engine::Instance().CancelInvokes(this, nullptr); }
void MonoBehaviour::CancelInvokeKey(const InvokeKey& key) { Engine::Instance().CancelInvokes(this, &key); }
bool MonoBehaviour::IsInvoking() const { return Engine::Instance().IsInvoking(this, nullptr); }
bool MonoBehaviour::IsInvokingKey(const InvokeKey& key) const { return Engine::Instance().IsInvoking(this, &key); }

Coroutine MonoBehaviour::StartCoroutine(Routine routine) {
    if (!routine.valid()) return {};
    // Only the object has to be active; a component with its enabled flag off may still start
    // coroutines.
    if (IsDestroyed() || !gameObject() || !gameObject()->activeInHierarchy()) {
        Debug::LogError("Coroutine couldn't be started because the game object '" + name() + "' is inactive!");
        return {};
    }
    return Engine::Instance().StartRoutine(this, routine.Release(), 0);
}

void MonoBehaviour::StopCoroutine(Coroutine coroutine) {
    // A handle to another component's coroutine is ignored.
    if (coroutine && Engine::Instance().RoutineOwner(coroutine.id) == this)
        Engine::Instance().StopRoutine(coroutine.id);
}

void MonoBehaviour::StopAllCoroutines() { Engine::Instance().StopRoutines(this); }

}  // namespace engine
