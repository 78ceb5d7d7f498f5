#pragma once
// What the game manager reads and moves on a level's camera rig: the rig's framing values and its
// camera. The level's camera controller derives from it and registers itself with the manager.

#include "engine/core/MonoBehaviour.h"
#include "engine/core/Object.h"
#include "engine/math/Vector.h"
#include "engine/render/Camera.h"

namespace game {

class CameraRig : public engine::MonoBehaviour {
public:
    /// World offset of the rig from the line.
    engine::Vector3 AddPosition{0, 0, 0};
    /// The rig's orientation, Euler angles in degrees.
    engine::Vector3 Rotate{45, 45, 0};
    /// Rate of the rig's position follow.
    float FollowSpeed = 1.2f;
    /// The camera rests at local position (0, 0, -DistanceFromObject) below the rig.
    float DistanceFromObject = -25.0f;
    /// The camera, a child of the rig (set in the level).
    engine::Ref<engine::Camera> MainCamera;
};

}  // namespace game
