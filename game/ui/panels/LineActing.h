#pragma once
// The skins panel's running line: a line in the skin in use that runs on its own, turning between
// two headings every 0.75 s and growing its trail of at most six segments (the oldest is reused),
// and a camera that follows it.

#include <cstdint>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/MonoBehaviour.h"
#include "engine/core/Object.h"
#include "engine/core/Transform.h"
#include "engine/math/Color.h"
#include "engine/math/Vector.h"
#include "engine/render/Texture2D.h"

namespace game {

class LineActing : public engine::MonoBehaviour {
public:
    /// Seconds between two turns.
    static constexpr float kTurnSeconds = 0.75f;
    /// Segments kept; the next one reuses the oldest.
    static constexpr int kMaxSegments = 6;

    /// The line advances 5 x Speed units per second.
    float Speed = 0.0f;
    /// Current heading and the two headings, as Euler angles.
    engine::Vector3 Forward{0, 0, 0};
    engine::Vector3 TurnForward1{0, 90, 0};
    engine::Vector3 TurnForward2{0, 0, 0};
    /// Template of a tail segment.
    engine::Ref<engine::GameObject> Tail;
    /// The segment growing now, if any.
    engine::Ref<engine::GameObject> LineBody;
    /// Holds the segments.
    engine::Ref<engine::Transform> LineTails;
    /// Editor data; no behaviour reads it.
    engine::Color TailColor = engine::Color::white();
    /// Trail textures: element 0 for skin 3, 1 for 8, 2 for the plain line and skin 9, 3 for 11.
    std::vector<engine::Ref<engine::Texture2D>> TailTexture;
    /// The copy of the skin's template the line wears.
    engine::Ref<engine::GameObject> CurSkin;
    /// Seconds since the last turn.
    float timeCount = 0.0f;
    /// Local position where the growing segment began.
    engine::Vector3 lastPos{0, 0, 0};
    int32_t useSkin = 0;

    /// Dresses the line in `skinId` (negative: the skin in use) and starts its trail afresh.
    void RefreshSkin(int skinId);
    /// Starts a new segment, for the skins that leave a trail.
    void CreateLineTail();
    void ChangeDirection();
    /// The point `percent` of the way from `start` to `end`; `start` when they (nearly) coincide.
    static engine::Vector3 GetBetweenPoint(engine::Vector3 start, engine::Vector3 end, float percent);

    void Start() override;
    void Update() override;

private:
    void setTailTexture(int index);
};

class CameraFollow : public engine::MonoBehaviour {
public:
    engine::Ref<engine::Transform> Player;
    /// Offset from the followed object.
    engine::Vector3 AddPosition{0, 0, 0};
    /// Share of the way covered per second.
    float FollowSpeed = 1.2f;
    /// Editor data; no behaviour reads it.
    float DisSpeed = 1.2f;
    /// Editor data; no behaviour reads it.
    engine::Ref<engine::GameObject> MainCamera;
    bool Following = true;

    void Update() override;
};

}  // namespace game
