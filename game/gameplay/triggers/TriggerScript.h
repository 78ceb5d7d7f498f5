#pragma once
// The level's general trigger volume: when the line reaches it, it sets pieces of the level in
// motion (platforms rising, blocks settling, bridges assembling, floors flipping, flowers
// blooming), chosen by the name of its own object; after a death `reset` puts the pieces back.
// Triggers whose name contains "taper" turn the line by themselves in auto-play instead.

#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Routine.h"
#include "engine/math/Vector.h"
#include "engine/tween/Tween.h"
#include "game/gameplay/LevelPiece.h"

namespace engine {
class Animator;
class ComponentRegistry;
class Transform;
}  // namespace engine

namespace game {

class LineController;
class LineAnimation;

class TriggerScript : public LevelPiece {
public:
    /// World position of the trigger when it started.
    engine::Vector3 origin{};
    /// World Euler angles (degrees) of the trigger when it started.
    engine::Vector3 rotate{};
    /// "scaleNode": the local scale its first child had when the trigger started.
    engine::Vector3 scale{};
    /// "scaleGroup": the local scale each child had when the trigger started, in child order.
    std::vector<engine::Vector3> sacleList;
    /// World position of each child when the trigger started, in child order.
    std::vector<engine::Vector3> chidOrigin;
    /// World Euler angles (degrees) of each child when the trigger started.
    std::vector<engine::Vector3> chidRotate;
    /// Every tween this trigger has started (the staggered ones included), for `reset`.
    std::vector<engine::TweenPtr> tweens;

    /// Seconds: the animation's duration or, for the staggered kinds, the delay between children.
    /// At firing time a value of 0 or less is replaced, for good, by the kind's default.
    float Duration = 0.0f;
    /// How far `reset` lowers the children of a cube group; 0 stands for 2.
    float Dis = 0.0f;
    /// A "part" trigger disables its own box collider once it has fired.
    bool isColliderDestroy = false;

    void Start() override;
    void OnTriggerEnter(engine::Collider* other) override;
    /// Puts the pieces back as the trigger's kind requires (called by the game manager after a death).
    void reset() override;

    // The kinds' actions, run when the trigger fires.
    void makeZero();
    void makeZero2();
    void cubeGroup();
    void cubeGroup2();
    void animGrounp();
    void scaleGroup();
    void DropGroup();
    void bridgeAnim();
    void pillarAnim();
    void DropAnim();
    void declineAnim();
    void hillsideAnim();
    void whauAnim();
    void scaleNodeAnim();
    void FloorRotateAnim();
    /// Starts `timer1` with `lineController` (firing starts the routine directly).
    void taperAnim(LineController* lineController);
    /// Starts `timer2` with `lineAnimation`.
    void taperAnim2(LineAnimation* lineAnimation);

    // Staggered steps of the group kinds: each waits `delay` game seconds, then animates `child`.
    engine::Routine cubetimerGrounp(engine::Ref<engine::Transform> child, float delay);
    engine::Routine cubetimerGrounp2(engine::Ref<engine::Transform> child, float delay, int dir);
    engine::Routine timerGrounp(engine::Ref<engine::Animator> animator, float delay);
    engine::Routine scaletimerGrounp(engine::Ref<engine::Transform> child, engine::Vector3 scale, float delay);
    engine::Routine DropGroupTime(engine::Ref<engine::Transform> child, float delay);
    /// Turns the line 0.05 s from now.
    engine::Routine timer1(engine::Ref<LineController> lineController);
    /// Turns the scripted line 0.05 s from now.
    engine::Routine timer2(engine::Ref<LineAnimation> lineAnimation);

private:
    /// Applies the kind's default to `Duration` when it is not positive; returns the result.
    float durationOr(float kindDefault);
    /// Child `index`, or nullptr (logged) when the trigger has fewer children.
    engine::Transform* childAt(int index) const;
    void store(const engine::TweenPtr& tween);
    void fireKind();
    void killStoredTweens();
};

/// Makes the level triggers known to the component registry (the game's registration list calls it).
void RegisterTriggerComponents(engine::ComponentRegistry& registry);

}  // namespace game
