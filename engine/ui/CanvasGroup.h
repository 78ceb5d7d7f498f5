#pragma once
// Settings for a whole subtree of the UI: an alpha multiplied into everything below (groups nest by
// multiplying), whether the widgets below react, and whether they take pointer hits at all.

#include "engine/core/Behaviour.h"

namespace engine {

class CanvasGroup final : public Behaviour {
public:
    float alpha() const { return alpha_; }
    void set_alpha(float a);
    bool interactable() const { return interactable_; }
    void set_interactable(bool v) { interactable_ = v; }
    bool blocksRaycasts() const { return blocksRaycasts_; }
    void set_blocksRaycasts(bool v) { blocksRaycasts_ = v; }
    /// Groups above this one do not apply below it.
    bool ignoreParentGroups() const { return ignoreParentGroups_; }
    void set_ignoreParentGroups(bool v) { ignoreParentGroups_ = v; }

private:
    float alpha_ = 1.0f;
    bool interactable_ = true;
    bool blocksRaycasts_ = true;
    bool ignoreParentGroups_ = false;
};

}  // namespace engine
