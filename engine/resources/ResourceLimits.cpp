/*
 * Keeps one process-wide set of limits behind a mutex; reading and replacing both copy the whole
 * struct, so no caller sees a half-written set.
 */
#include "engine/resources/ResourceLimits.h"

#include <mutex>

namespace engine {

namespace {
std::mutex& limitsMutex() {
    static std::mutex m;
    return m;
}
ResourceLimits& current() {
    static ResourceLimits limits;
    return limits;
}
}  // namespace

ResourceLimits ResourceLimits::Get() {
    std::lock_guard lock(limitsMutex());
    return current();
}

void ResourceLimits::Set(const ResourceLimits& limits) {
    std::lock_guard lock(limitsMutex());
    current() = limits;
}

}  // namespace engine
