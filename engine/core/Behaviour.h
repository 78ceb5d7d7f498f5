#pragma once
// A component with an `enabled` flag: enabling and disabling run OnEnable / OnDisable inside the call
// when the object is active in the hierarchy.

#include "engine/core/Component.h"

namespace engine {

class Behaviour : public Component {
public:
    bool enabled() const { return enabled_; }
    void set_enabled(bool value);
    bool IsEnabledFlag() const override { return enabled_; }

private:
    bool enabled_ = true;
};

}  // namespace engine
