#pragma once
// Changes the engine's resource limits for one test and puts the previous ones back afterwards.

#include <functional>

#include "engine/resources/ResourceLimits.h"

namespace testing_support {

class ScopedResourceLimits {
public:
    /// `change` edits a copy of the limits in force, which then replaces them until destruction.
    explicit ScopedResourceLimits(const std::function<void(engine::ResourceLimits&)>& change)
        : saved_(engine::ResourceLimits::Get()) {
        engine::ResourceLimits changed = saved_;
        change(changed);
        engine::ResourceLimits::Set(changed);
    }
    ~ScopedResourceLimits() { engine::ResourceLimits::Set(saved_); }
    ScopedResourceLimits(const ScopedResourceLimits&) = delete;
    ScopedResourceLimits& operator=(const ScopedResourceLimits&) = delete;

private:
    engine::ResourceLimits saved_;
};

}  // namespace testing_support
