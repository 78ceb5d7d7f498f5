#pragma once
// The crowns of a run on the level-complete panel: the animator on the row plays "crown0" to
// "crown3", and the row shows that many of its crown pictures (its child images, in order) filled,
// the others empty; a crown that fills pops.

#include <string_view>

#include "engine/core/MonoBehaviour.h"
#include "engine/core/Object.h"

namespace engine {
class Sprite;
}

namespace game {

class CrownRow : public engine::MonoBehaviour {
public:
    /// The pictures of a won and of a missing crown.
    engine::Ref<engine::Sprite> filled;
    engine::Ref<engine::Sprite> empty;

    void LateUpdate() override;

    /// The crowns a state stands for: N for "crownN", 0 for anything else.
    static int CrownsOf(std::string_view state);

private:
    int shown_ = -1;
};

}  // namespace game
