/*
 * Keeps one current state and one clock per controller layer and moves the clocks by scaled time.
 * While enabled, the component is registered with AnimationSystem, which calls Update; Play and
 * Rebind choose the states, and GetCurrentAnimatorStateInfo turns a clock into passes. The layer
 * list is rebuilt by Rebind whenever the controller changes, and the other methods rely on the two
 * having matching indices. The state list functions convert the first layer to and from text, and
 * setting a list goes through the normal controller setter.
 */
#include "engine/anim/Animator.h"

#include <charconv>
#include <cmath>

#include "engine/anim/AnimationSystem.h"
#include "engine/core/Debug.h"
#include "engine/reflect/ComponentRegistry.h"

namespace engine {

Animator::Animator(const Animator& other)
    : Behaviour(other),
      controller_(other.controller_),
      speed_(other.speed_),
      updateMode_(other.updateMode_),
      keepStateOnDisable_(other.keepStateOnDisable_) {
    // The copy has its own layer clocks and is not registered, whatever the source was; it joins
    // the system when it is enabled itself.
    Rebind();
}

Animator::~Animator() {
    if (registered_) AnimationSystem::Instance().Remove(this);
}

void Animator::InternalEnable() {
    // The flag keeps a repeated enable from adding the same pointer twice, which would advance the
    // animator twice a frame.
    if (!registered_) AnimationSystem::Instance().Add(this);
    registered_ = true;
    // Done before the base call, so whatever that call runs already finds the default states.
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
    // Without a controller layerCount() is 0, so the list empties and the loop never touches the
    // null pointer. A layer that has no states gets -1, which StateOf reports as nullptr.
    layers_.assign(static_cast<size_t>(layerCount()), LayerState{});
    for (int l = 0; l < layerCount(); ++l) layers_[static_cast<size_t>(l)].state = controller_->DefaultState(l);
}

const AnimatorStateDesc* Animator::StateOf(int layer) const {
    // The bound is the size of layers_, which matches the controller only because each controller
    // change is followed by Rebind. The returned pointer points into the controller and lasts no
    // longer than it does.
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
        // Strips the layer's own name and the dot, so "Base Layer.Run" is looked up as "Run". At
        // least one character must follow the dot; any other text is searched for whole.
        if (shortName.size() > layerName.size() + 1 && shortName.substr(0, layerName.size()) == layerName &&
            shortName[layerName.size()] == '.')
            shortName.remove_prefix(layerName.size() + 1);
        found = layer;
        state = controller_->FindState(layer, shortName);
    } else {
        for (int l = 0; l < layerCount() && state < 0; ++l) {
            // Starts again from the full text for each layer, since a prefix counts only for the
            // layer that bears that name. The loop stops at the first layer with a match, and
            // found keeps its index.
            std::string_view n = stateName;
            const std::string& layerName = controller_->layers[static_cast<size_t>(l)].name;
            if (n.size() > layerName.size() + 1 && n.substr(0, layerName.size()) == layerName &&
                n[layerName.size()] == '.')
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
        // Must run before ls.state is overwritten below: the old index tells whether this is the
        // same state, which keeps its time, or a new one, which starts at 0.
        if (ls.state != state) ls.time = 0.0;
    } else {
        // Converts passes to seconds: 0.5 in a state of length 2 sets the clock to 1.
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
    // The clock is not wrapped, so 4.5 seconds in a state of length 2 gives 2.25. A zero length
    // reports 1, a finished pass, instead of dividing by zero.
    info.normalizedTime = s->length > 0 ? static_cast<float>(t / s->length) : 1.0f;
    return info;
}

void Animator::Update(float deltaSeconds) {
    for (int l = 0; l < static_cast<int>(layers_.size()); ++l)
        if (const AnimatorStateDesc* s = StateOf(l))
            layers_[static_cast<size_t>(l)].time += static_cast<double>(deltaSeconds) * speed_ * s->speed;
}

namespace {
/// A non-negative finite number written whole, as in "1.25".
bool ParseLength(std::string_view text, float* out) {
    float v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // from_chars stops at the first character it can't use, so the end test refuses "1.25s". It
    // also accepts "inf" and "nan", which is why isfinite is needed.
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(v) || v < 0) return false;
    *out = v;
    return true;
}

std::string FormatLength(float v) {
    char buf[32];
    // Writes the shortest text that from_chars reads back as the same float, so a length survives
    // saving and loading unchanged.
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    return ec == std::errc() ? std::string(buf, end) : std::to_string(v);
}
}  // namespace

std::vector<std::string> Animator::stateList() const {
    std::vector<std::string> out;
    if (!controller_ || controller_->layers.empty()) return out;
    // Writes the loop part only when it is off, as the setter takes a missing one as on:
    // "Run:1.25" loops and "Die:2:0" does not. Speeds and further layers are not part of the text.
    for (const auto& st : controller_->layers[0].states)
        out.push_back(st.name + ":" + FormatLength(st.length) + (st.loop ? "" : ":0"));
    return out;
}

void Animator::set_stateList(const std::vector<std::string>& states) {
    std::vector<AnimatorStateDesc> descs;
    for (const std::string& entry : states) {
        const size_t first = entry.find(':');
        // For "Run:0.8:0" the colons are at 3 and 7, so the length text is the three characters
        // between them. A third colon lands in the loop text and fails the test for 0 or 1.
        const size_t second = first == std::string::npos ? std::string::npos : entry.find(':', first + 1);
        AnimatorStateDesc d;
        d.loop = true;
        bool ok = first != std::string::npos && first > 0;
        if (ok) {
            d.name = entry.substr(0, first);
            const size_t lengthEnd = second == std::string::npos ? entry.size() : second;
            ok = ParseLength(std::string_view(entry).substr(first + 1, lengthEnd - first - 1), &d.length);
        }
        if (ok && second != std::string::npos) {
            const std::string_view loop = std::string_view(entry).substr(second + 1);
            ok = loop == "0" || loop == "1";
            d.loop = loop == "1";
        }
        if (!ok) {
            Debug::LogError("Animator of '" + name() + "': state '" + entry +
                            "' is not \"Name:length\" or \"Name:length:loop\" (length in seconds, loop 0 or 1)");
            continue;
        }
        descs.push_back(std::move(d));
    }
    // Builds a new controller instead of editing the present one, which copies of this animator
    // may share.
    auto controller = std::make_shared<AnimatorController>(AnimatorController::SingleLayer(std::move(descs)));
    controller->name = name();
    set_runtimeAnimatorController(std::move(controller));
}

CADENZO_COMPONENT(Animator, "Animator") {
    field("speed", &Animator::speed, &Animator::set_speed);
    field("states", &Animator::stateList, &Animator::set_stateList);
}

}  // namespace engine
