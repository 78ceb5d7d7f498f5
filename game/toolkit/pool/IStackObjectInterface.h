#pragma once
// Hooks a pooled object may implement: made, taken out of the pool, put back.

namespace game {

class IStackObjectInterface {
public:
    virtual ~IStackObjectInterface() = default;
    /// Once, right after the pool made the object.
    virtual void OnInit() = 0;
    /// Each time the object leaves the pool.
    virtual void OnPop() = 0;
    /// Each time the object goes back into the pool.
    virtual void OnPush() = 0;
};

}  // namespace game
