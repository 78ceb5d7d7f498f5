#pragma once
// The scripted second line ("Line2"): a decorative line that runs a fixed course beside the
// player's line at a pace tied to it, turning at the level's "taper" volumes and leaving its own
// trail. It never tests for ground and never falls; it goes back to its start point on every
// revive.

#include "engine/core/GameObject.h"
#include "engine/core/MonoBehaviour.h"
#include "engine/core/Object.h"
#include "engine/core/Transform.h"
#include "engine/math/Vector.h"
#include "game/gameplay/LineController.h"

namespace game {

class LineAnimation : public engine::MonoBehaviour {
public:
    /// Tail segment template of the scripted line.
    engine::Ref<engine::GameObject> Tail;
    /// Parent of its segments.
    engine::Ref<engine::Transform> LineTails;
    /// Moves LineSpeed x the player line's Speed units per second (5 keeps pace with the player).
    float LineSpeed = 5.0f;
    /// Start point, optional: without one the line is not sent back on a revive.
    engine::Ref<engine::Transform> LineReviePoint;
    /// Its two headings, Euler degrees.
    engine::Vector3 TurnForward1{0, 90, 0};
    engine::Vector3 TurnForward2{0, 0, 0};

    /// Only Idle and Move are used.
    LineController::LineStatus LineStatus = LineController::LineStatus::Idle;
    /// Current heading, Euler degrees.
    engine::Vector3 Forward{0, 0, 0};
    /// The segment growing now, or null.
    engine::Ref<engine::GameObject> LineBody;

    /// Listens to GameSceneEvent::GameResume, which sends the line back to its start point.
    void Awake() override;
    void Update() override;

    /// With a start point: shows it, stops there and removes the trail.
    void ResetLine();
    /// Starts a new segment where the line stands.
    void CreateLineTail();
    /// Switches between the two headings and starts a new segment. Raises no event.
    void ChangeDirection();
};

}  // namespace game
