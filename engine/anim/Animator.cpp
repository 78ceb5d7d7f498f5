#include "engine/anim/Animator.h"

#include <cmath>

#include "engine/anim/AnimationSystem.h"
#include "engine/core/Debug.h"

namespace engine {

Animator::Animator(const Animator& other)
    : Behaviour(other),
      controller_(other.controller_),
      speed_(other.speed_),
      updateMode_(other.updateMode_),
      keepStateOnDisable_(other.keepStateOnDisable_) {
    Rebind();
}

Animator::~Animator() {
    if (registered_) AnimationSystem::Instance().Remove(this);
}

void Animator::InternalEnable() {
    if (!registered_) AnimationSystem::Instance().Add(this);
    registered_ = true;
    if (!keepStateOnDisable_) Rebind();
    Behaviour::InternalEnable();
}

void Animator::InternalDisable() {
    if (registered_) AnimationSystem::Instance().Remove(this);
    registered_ = false;
    Behaviour::InternalDisable();
}

void Animator::set_runtimeAnimatorController(std::shared_ptr<const AnimatorController> controller) {
    controller_ = std::move(controller);
    Rebind();
}

void Animator::Rebind() {
    layers_.assign(static_cast<size_t>(layerCount()), LayerState{});
    for (int l = 0; l < layerCount(); ++l) layers_[static_cast<size_t>(l)].state = controller_->DefaultState(l);
}

const AnimatorStateDesc* Animator::StateOf(int layer) const {
    if (!controller_ || layer < 0 || layer >= static_cast<int>(layers_.size())) return nullptr;
    const int s = layers_[static_cast<size_t>(layer)].state;
    if (s < 0) return nullptr;
    return &controller_->layers[static_cast<size_t>(layer)].states[static_cast<size_t>(s)];
}

bool Animator::HasState(int layer, std::string_view stateName) const {
    return controller_ && controller_->FindState(layer, stateName) >= 0;
}

void Animator::Play(std::string_view stateName, int layer, float normalizedTime) {
    if (!controller_) {
        Debug::LogError("Animator on '" + name() + "' has no controller; cannot play '" + std::string(stateName) + "'");
        return;
    }
    std::string_view shortName = stateName;
    int found = -1, state = -1;
    if (layer >= 0) {
        if (layer >= layerCount()) {
            Debug::LogError("Animator on '" + name() + "': invalid layer index " + std::to_string(layer));
            return;
        }
        const std::string& layerName = controller_->layers[static_cast<size_t>(layer)].name;
        if (shortName.size() > layerName.size() + 1 && shortName.substr(0, layerName.size()) == layerName &&
            shortName[layerName.size()] == '.')
            shortName.remove_prefix(layerName.size() + 1);
        found = layer;
        state = controller_->FindState(layer, shortName);
    } else {
        for (int l = 0; l < layerCount() && state < 0; ++l) {
            std::string_view n = stateName;
            const std::string& layerName = controller_->layers[static_cast<size_t>(l)].name;
            if (n.size() > layerName.size() + 1 && n.substr(0, layerName.size()) == layerName && n[layerName.size()] == '.')
                n.remove_prefix(layerName.size() + 1);
            state = controller_->FindState(l, n);
            found = l;
        }
    }
    if (state < 0) {
        Debug::LogError("Animator on '" + name() + "': state could not be found: '" + std::string(stateName) + "'");
        return;
    }
    LayerState& ls = layers_[static_cast<size_t>(found)];
    const AnimatorStateDesc& desc = controller_->layers[static_cast<size_t>(found)].states[static_cast<size_t>(state)];
    if (std::isinf(normalizedTime) && normalizedTime < 0) {
        if (ls.state != state) ls.time = 0.0;
    } else {
        ls.time = static_cast<double>(normalizedTime) * desc.length;
    }
    ls.state = state;
}

AnimatorStateInfo Animator::GetCurrentAnimatorStateInfo(int layer) const {
    AnimatorStateInfo info;
    const AnimatorStateDesc* s = StateOf(layer);
    if (!s) return info;
    info.name = s->name;
    info.fullPath = controller_->layers[static_cast<size_t>(layer)].name + "." + s->name;
    info.length = s->length;
    info.loop = s->loop;
    info.speed = s->speed;
    const double t = layers_[static_cast<size_t>(layer)].time;
    info.normalizedTime = s->length > 0 ? static_cast<float>(t / s->length) : 1.0f;
    return info;
}

void Animator::Update(float deltaSeconds) {
    for (int l = 0; l < static_cast<int>(layers_.size()); ++l)
        if (const AnimatorStateDesc* s = StateOf(l))
            layers_[static_cast<size_t>(l)].time += static_cast<double>(deltaSeconds) * speed_ * s->speed;
}

}  // namespace engine
