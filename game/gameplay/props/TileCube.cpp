#include "game/gameplay/props/TileCube.h"

#include <cmath>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/reflect/ComponentRegistry.h"
#include "engine/render/Primitives.h"

namespace game {

void TileCube::Start() {
    const float s = transform()->localScale().x;
    // Cubes of one unit with gaps of 0.5 cover 1.5 n - 0.5 units; ties go to the even count, as
    // the platform's rounding does.
    const long n = std::lrint((s - 0.5f) / 1.5f);
    const engine::Vector3 p = transform()->position();
    for (long i = 0; i < n; ++i) {
        for (long j = 0; j < n; ++j) {
            engine::GameObject* cube = engine::CreatePrimitive(engine::PrimitiveType::Cube);
            cube->set_name("cube" + std::to_string(i) + std::to_string(j));
            cube->transform()->set_position(engine::Vector3(p.x - s / 2 + 0.5f + 1.5f * static_cast<float>(i), 0.0f,
                                                            p.z - s / 2 + 0.5f + 1.5f * static_cast<float>(j)));
        }
    }
}

CADENZO_COMPONENT(TileCube, "TileCube") {}

}  // namespace game
