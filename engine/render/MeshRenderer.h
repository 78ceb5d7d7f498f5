#pragma once
// Draws the mesh of the MeshFilter on the same object with its materials (one per sub-mesh).

#include "engine/render/Renderer.h"

namespace engine {

class MeshRenderer final : public Renderer {};

}  // namespace engine
