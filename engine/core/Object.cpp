/*
 * Gives each object a process-wide id and a shared slot that refs read through; clearing the slot
 * empties them all at once.
 */
#include "engine/core/Object.h"

#include <atomic>

#include "engine/core/Engine.h"

namespace engine {
namespace {
std::atomic<uint64_t> gNextId{1};
}

namespace detail {
void RefBase::RetargetToCopy(Object* copy) {
    Object* target = object();
    if (!target || !copy) return;
    // Same dynamic type, so the subobject sits at the same offset inside the copy.
    std::ptrdiff_t offset = static_cast<char*>(raw_) - reinterpret_cast<char*>(target);
    slot_ = copy->slot();
    // A ref held 16 bytes into the original ends up 16 bytes into the copy.
    raw_ = reinterpret_cast<char*>(copy) + offset;
}
}  // namespace detail

Object::Object(std::string name)
    : name_(std::move(name)), id_(gNextId++), slot_(std::make_shared<detail::ObjectSlot>()) {
    slot_->object = this;
}

// Delegating gives the copy its own id and slot, so destroying one leaves refs to the other
// intact.
Object::Object(const Object& other) : Object(other.name_) {}

Object::~Object() {
    // Refs share the slot and can outlive the object.
    if (slot_) slot_->object = nullptr;
}

void Object::MarkDestroyed() {
    destroyed_ = true;
    slot_->object = nullptr;
}

void Object::Destroy(Object* obj, float delay) {
    if (!obj || obj->destroyed_) return;
    // Zero or negative delays go straight to DestroyNow.
    if (delay > 0.0f) {
        Engine::Instance().ScheduleDestroy(obj, delay);
        return;
    }
    obj->DestroyNow();
}

}  // namespace engine
