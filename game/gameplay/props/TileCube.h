#pragma once
// Tiles the object's square with unit cubes 0.5 apart, as many as fit its width.

#include "engine/core/MonoBehaviour.h"

namespace game {

class TileCube : public engine::MonoBehaviour {
public:
    void Start() override;
};

}  // namespace game
