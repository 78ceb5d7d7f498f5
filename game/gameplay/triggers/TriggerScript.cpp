/*
 * Turns a contact into level motion. OnTriggerEnter separates the "taper" volumes, which turn a
 * line after a short delay, from the rest, where fireKind picks an action by object name. Actions
 * either start tweens at once or start one routine per child with a growing delay, and the tweens
 * they start are kept in `tweens`. Start must run first, because it records the poses and scales
 * that the actions and `reset` rely on. `reset` again chooses by name, and for several kinds by
 * how many tweens were kept.
 */
#include "game/gameplay/triggers/TriggerScript.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "engine/anim/Animator.h"
#include "engine/core/Debug.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Collider.h"
#include "engine/reflect/ComponentRegistry.h"
#include "engine/tween/TransformTweens.h"
#include "game/gameplay/GameManager.h"
#include "game/gameplay/LineController.h"
#include "game/gameplay/props/LineAnimation.h"

namespace game {

using engine::Ease;
using engine::Ref;
using engine::Transform;
using engine::Vector3;

namespace {

/// The staggered kinds decide when each child's turn comes, not when the trigger fired: a group
/// whose line has died meanwhile stops where it is.
bool lineIsMoving() {
    LineController* line = GameManager::Instance()->lineController.get();
    // Only Move counts: a line in Fly, Idle or Ending gives false, as does a missing controller.
    return line && line->lineStatus == LineController::LineStatus::Move;
}

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

/// Seconds the children of a staggered group wait for their turn, and each child's rise time.
constexpr float kGroupStepTime = 0.5f;
/// Delay before an auto-play turn, so that the line is well inside the turn volume.
constexpr float kTaperTurnDelay = 0.05f;

}  // namespace

void TriggerScript::Start() {
    Transform* self = transform();
    origin = self->position();
    rotate = self->eulerAngles();

    // Only these exact names hide their pieces until they grow into place.
    if (name() == "scaleGroup") {
        for (int i = 0; i < self->childCount(); ++i) {
            Transform* child = self->GetChild(i);
            // Read before the scale is zeroed, as this is the value scaleGroup later grows the
            // child to.
            sacleList.push_back(child->localScale());
            child->set_localScale(Vector3::zero());
        }
    } else if (name() == "scaleNode" && self->childCount() > 0) {
        Transform* child = self->GetChild(0);
        scale = child->localScale();
        child->set_localScale(Vector3::zero());
    }

    for (int i = 0; i < self->childCount(); ++i) {
        Transform* child = self->GetChild(i);
        // Taken in world space, to match the set_position and set_eulerAngles calls in `reset`.
        chidOrigin.push_back(child->position());
        chidRotate.push_back(child->eulerAngles());
    }
    tweens.clear();
}

void TriggerScript::OnTriggerEnter(engine::Collider* other) {
    if (!other || !other->gameObject()) return;
    const std::string& who = other->gameObject()->name();
    const bool taper = contains(name(), "taper");

    if (who == "Line") {
        GameManager* manager = GameManager::Instance();
        if (taper) {
            // The two exact names only switch auto-play on or off; they do not turn the line
            // themselves.
            if (name() == "taper_Auto1") {
                manager->IsAuto = true;
            } else if (name() == "taper_Auto2") {
                manager->IsAuto = false;
            } else if (manager->IsAuto && lineIsMoving()) {
                // With auto-play off, this volume does nothing to the line's course. timer1 checks
                // the Ref, so an object without a controller is harmless here.
                StartCoroutine(timer1(Ref<LineController>(other->gameObject()->GetComponent<LineController>())));
            }
        } else {
            fireKind();
        }
        // Taper volumes are listed as well, whether or not they turned the line.
        manager->TriggerScriptList.push_back(Ref<LevelPiece>(this));
    } else if (who == "Line2" && taper) {
        // The scripted line turns here whatever IsAuto says.
        StartCoroutine(timer2(Ref<LineAnimation>(other->gameObject()->GetComponent<LineAnimation>())));
    }
}

void TriggerScript::fireKind() {
    const std::string& n = name();
    // The first match wins, and "_zero2" also contains "_zero", so the longer text must be tested
    // first. A name such as "part_zero" likewise runs makeZero and never gets to the "part" case.
    if (contains(n, "_zero2")) {
        makeZero2();
    } else if (contains(n, "_zero")) {
        makeZero();
    } else if (n == "cubeGroup") {
        cubeGroup();
    } else if (n == "cubeGroup2") {
        cubeGroup2();
    } else if (n == "flowerGroup") {
        animGrounp();
    } else if (contains(n, "scaleGroup")) {
        scaleGroup();
    } else if (contains(n, "DropGroup")) {
        DropGroup();
    } else if (contains(n, "part")) {
        // This is a toggle: a hidden first child appears, a shown one disappears, and another
        // contact flips it back.
        if (Transform* first = childAt(0)) first->gameObject()->SetActive(!first->gameObject()->activeSelf());
        // With the box disabled, a later contact through it cannot flip the child again.
        if (isColliderDestroy) {
            if (auto* box = GetComponent<engine::BoxCollider>()) box->set_enabled(false);
        }
    } else if (n == "pillarTrigger") {
        pillarAnim();
    } else if (n == "whau") {
        whauAnim();
    } else if (n == "FloorRotate") {
        FloorRotateAnim();
    } else if (n == "DropTrigger") {
        DropAnim();
    } else if (n == "decline") {
        declineAnim();
    } else if (n == "scaleNode") {
        scaleNodeAnim();
    } else if (n == "bridge") {
        bridgeAnim();
    } else if (n == "hillside") {
        hillsideAnim();
    } else if (auto* animator = GetComponent<engine::Animator>()) {
        // The animation state must bear the object's own name: an object called "gate" plays
        // "gate".
        animator->Play(n);
    } else {
        engine::Debug::LogError("TriggerScript '" + n + "' has no animator to play");
    }
}

// --- kinds ---

void TriggerScript::makeZero2() {
    // Sends each child to the trigger's local origin with no rotation. That makes two tweens per
    // child, so even a single child takes the branch of `reset` that restores child poses.
    const float d = durationOr(0.5f);
    for (int i = 0; i < transform()->childCount(); ++i) {
        Transform* child = transform()->GetChild(i);
        store(engine::DOLocalMove(child, Vector3::zero(), d));
        store(engine::DOLocalRotate(child, Vector3::zero(), d));
    }
}

void TriggerScript::makeZero() {
    const float d = durationOr(0.5f);
    for (int i = 0; i < transform()->childCount(); ++i) {
        Transform* child = transform()->GetChild(i);
        // OutBack runs a little past the target and comes back, which is what sets this kind apart
        // from makeZero2.
        store(engine::DOLocalMove(child, Vector3::zero(), d)->SetEase(Ease::OutBack));
        store(engine::DOLocalRotate(child, Vector3::zero(), d)->SetEase(Ease::OutBack));
    }
}

void TriggerScript::cubeGroup() {
    // Here Duration is the gap between children, not the length of a move. With 0.3, children 0, 1
    // and 2 start at 0, 0.3 and 0.6 s, and each move still takes kGroupStepTime, so they overlap.
    const float d = durationOr(kGroupStepTime);
    for (int i = 0; i < transform()->childCount(); ++i)
        StartCoroutine(cubetimerGrounp(Ref<Transform>(transform()->GetChild(i)), d * static_cast<float>(i)));
}

void TriggerScript::cubeGroup2() {
    const float d = durationOr(kGroupStepTime);
    for (int i = 0; i < transform()->childCount(); ++i) {
        // Neighbours part in opposite directions: children 0 and 2 move towards -z, child 1
        // towards +z.
        const int dir = i % 2 == 1 ? 1 : -1;
        StartCoroutine(cubetimerGrounp2(Ref<Transform>(transform()->GetChild(i)), d * static_cast<float>(i), dir));
    }
}

void TriggerScript::animGrounp() {
    const float d = durationOr(kGroupStepTime);
    for (int i = 0; i < transform()->childCount(); ++i) {
        Transform* child = transform()->GetChild(i);
        // A child without an animator yields an empty Ref, which timerGrounp skips after its wait.
        StartCoroutine(timerGrounp(Ref<engine::Animator>(child->gameObject()->GetComponent<engine::Animator>()),
                                   d * static_cast<float>(i)));
    }
}

void TriggerScript::scaleGroup() {
    const float d = durationOr(kGroupStepTime);
    for (int i = 0; i < transform()->childCount(); ++i) {
        // Only a trigger named exactly "scaleGroup" recorded its children's scales.
        if (i >= static_cast<int>(sacleList.size())) {
            engine::Debug::LogError("TriggerScript '" + name() + "' has no recorded scale for child " +
                                    std::to_string(i));
            // The remaining children have higher indices, so they would have no recorded scale
            // either.
            break;
        }
        StartCoroutine(scaletimerGrounp(Ref<Transform>(transform()->GetChild(i)), sacleList[static_cast<size_t>(i)],
                                        d * static_cast<float>(i)));
    }
}

void TriggerScript::DropGroup() {
    const float d = durationOr(kGroupStepTime);
    for (int i = 0; i < transform()->childCount(); ++i)
        StartCoroutine(DropGroupTime(Ref<Transform>(transform()->GetChild(i)), d * static_cast<float>(i)));
}

void TriggerScript::bridgeAnim() {
    const float d = durationOr(0.5f);
    for (int i = 0; i < transform()->childCount(); ++i) {
        // Every fifteen pieces of the bridge arrive one second after the ones before them.
        const float extra = static_cast<float>(i / 15);
        // All pieces set off together; the extra time lengthens the move instead of delaying it.
        // The integer division gives 0 for children 0 to 14 and 1 for 15 to 29, so with d 0.5
        // child 20 takes 1.5 s.
        store(engine::DOLocalMoveY(transform()->GetChild(i), 0.0f, d + extra));
    }
}

void TriggerScript::pillarAnim() {
    const float d = durationOr(2.0f);
    // Moves the trigger's own object, and its children ride along. It stores one tween, so after a
    // single firing `reset` goes on to the cases below its child-pose branch.
    store(engine::DOLocalMoveY(transform(), 0.0f, d)->SetEase(Ease::OutBack));
}

void TriggerScript::DropAnim() {
    const float d = durationOr(2.0f);
    // InQuad starts slowly and speeds up, like a fall.
    store(engine::DOLocalMoveY(transform(), 0.0f, d)->SetEase(Ease::InQuad));
}

void TriggerScript::declineAnim() {
    const float d = durationOr(0.5f);
    Transform* parent = transform()->parent();
    if (!parent) {
        engine::Debug::LogError("TriggerScript 'decline' has no parent to lower");
        return;
    }
    // The target is a fixed local height, so firing again does not lower the parent any further.
    store(engine::DOLocalMoveY(parent, -9.5f, d)->SetEase(Ease::OutBack));
}

void TriggerScript::hillsideAnim() {
    const float d = durationOr(2.0f);
    // The object rises by half its y scale from where it is now: with scale 4, a height of 1 leads
    // to 3. The target depends on the current height, so a second firing without a reset would
    // lead on to 5.
    const float y = transform()->localPosition().y + 0.5f * transform()->localScale().y;
    store(engine::DOLocalMoveY(transform(), y, d)->SetEase(Ease::OutBack));
}

void TriggerScript::whauAnim() {
    const float d = durationOr(1.0f);
    // Also relative to the current height, so repeated firings add up unless `reset` comes between
    // them.
    store(engine::DOLocalMoveY(transform(), transform()->localPosition().y + 2.0f, d)->SetEase(Ease::OutBack));
}

void TriggerScript::scaleNodeAnim() {
    const float d = durationOr(0.5f);
    // The target is the scale Start recorded just before it shrank this child to zero.
    if (Transform* first = childAt(0)) store(engine::DOScale(first, scale, d));
}

void TriggerScript::FloorRotateAnim() {
    const float d = durationOr(0.5f);
    if (Transform* first = childAt(0)) store(engine::DOLocalRotate(first, Vector3::zero(), d));
}

void TriggerScript::taperAnim(LineController* lineController) {
    StartCoroutine(timer1(Ref<LineController>(lineController)));
}

void TriggerScript::taperAnim2(LineAnimation* lineAnimation) {
    StartCoroutine(timer2(Ref<LineAnimation>(lineAnimation)));
}

// --- routines ---

engine::Routine TriggerScript::cubetimerGrounp(Ref<Transform> child, float delay) {
    co_await engine::WaitForSeconds(delay);
    // Both checks come after the wait, because the child may be gone or the line may have stopped
    // in the meantime. Parameters are taken by value, so they stay valid while the routine is
    // suspended.
    if (child && lineIsMoving()) store(engine::DOLocalMoveY(child.get(), 0.0f, kGroupStepTime));
}

engine::Routine TriggerScript::cubetimerGrounp2(Ref<Transform> child, float delay, int dir) {
    co_await engine::WaitForSeconds(delay);
    if (child && lineIsMoving()) {
        // Read after the wait, so the 8 units count from where the child is when its turn comes.
        const float z = child->localPosition().z;
        store(engine::DOLocalMoveZ(child.get(), z + 8.0f * static_cast<float>(dir), kGroupStepTime));
    }
}

engine::Routine TriggerScript::timerGrounp(Ref<engine::Animator> animator, float delay) {
    co_await engine::WaitForSeconds(delay);
    // Each child plays the state named after its own object, not after the trigger.
    if (animator && lineIsMoving()) animator->Play(animator->gameObject()->name());
}

engine::Routine TriggerScript::scaletimerGrounp(Ref<Transform> child, Vector3 targetScale, float delay) {
    co_await engine::WaitForSeconds(delay);
    // Unlike the other staggered steps, this one does not ask whether the line is moving, so the
    // pieces go on growing after it stops.
    if (child) store(engine::DOScale(child.get(), targetScale, kGroupStepTime));
}

engine::Routine TriggerScript::DropGroupTime(Ref<Transform> child, float delay) {
    co_await engine::WaitForSeconds(delay);
    if (child && lineIsMoving()) store(engine::DOLocalMoveY(child.get(), 1.0f, kGroupStepTime));
}

engine::Routine TriggerScript::timer1(Ref<LineController> lineController) {
    co_await engine::WaitForSeconds(kTaperTurnDelay);
    // The line may have been destroyed during the delay.
    if (lineController) lineController->ChangeDirection();
}

engine::Routine TriggerScript::timer2(Ref<LineAnimation> lineAnimation) {
    co_await engine::WaitForSeconds(kTaperTurnDelay);
    if (lineAnimation) lineAnimation->ChangeDirection();
}

// --- reset ---

void TriggerScript::reset() {
    const std::string& n = name();
    Transform* self = transform();

    // Comes first, so an animated trigger is reset by its "Idle" state alone and none of the
    // position code below runs; "build" is the exception and falls through.
    if (auto* animator = GetComponent<engine::Animator>(); animator && n != "build") {
        animator->Play("Idle");
        return;
    }
    if (contains(n, "cubeGroup")) {
        // Must precede the moves below, or a running tween would overwrite the new positions.
        killStoredTweens();
        for (int i = 0; i < self->childCount(); ++i) {
            Transform* child = self->GetChild(i);
            if (child->gameObject()->isStatic()) continue;  // a collected crown's piece stays put
            // The 2 is written back to the field, so later resets use it too. A child at local y 0
            // then goes to -2.
            if (Dis == 0.0f) Dis = 2.0f;
            Vector3 p = child->localPosition();
            p.y -= Dis;
            child->set_localPosition(p);
        }
        return;
    }
    if (contains(n, "flowerGroup")) {
        for (int i = 0; i < self->childCount(); ++i)
            if (auto* animator = self->GetChild(i)->gameObject()->GetComponent<engine::Animator>())
                animator->Play("Idle");
        return;
    }
    if (contains(n, "DropGroup")) {
        killStoredTweens();
        for (int i = 0; i < self->childCount(); ++i) {
            Transform* child = self->GetChild(i);
            // The target height is the child's own y scale: a piece scaled to 3 goes to local y 3.
            engine::DOLocalMoveY(child, child->localScale().y, kGroupStepTime);
        }
        return;
    }

    // Counted before the list is cleared, because the count chooses the branch below: two or more
    // means that several pieces, or two properties of one piece, were tweened.
    const size_t started = tweens.size();
    killStoredTweens();
    tweens.clear();
    if (started >= 2) {
        // Children added after Start have no recorded pose and are left alone.
        const int count = std::min(self->childCount(), static_cast<int>(chidOrigin.size()));
        for (int i = 0; i < count; ++i) {
            Transform* child = self->GetChild(i);
            child->set_position(chidOrigin[static_cast<size_t>(i)]);
            child->set_eulerAngles(chidRotate[static_cast<size_t>(i)]);
        }
        self->set_position(origin);
        self->set_eulerAngles(rotate);
        return;
    }
    if (n == "decline") return;  // the lowered ground stays where its tween stopped
    if (n == "scaleNode") {
        // Back to the hidden state Start gave it, ready for scaleNodeAnim to grow it again.
        if (Transform* first = childAt(0)) first->set_localScale(Vector3::zero());
        return;
    }
    if (n == "FloorRotate") {
        // The tilted pose from which FloorRotateAnim turns the floor to zero.
        if (Transform* first = childAt(0)) first->set_localEulerAngles(Vector3(-90.0f, 0.0f, 0.0f));
        return;
    }
    // Checked only here, so a static trigger that stored two or more tweens has already been put
    // back above.
    if (gameObject()->isStatic()) return;
    self->set_position(origin);
    self->set_eulerAngles(rotate);
}

// --- helpers ---

float TriggerScript::durationOr(float kindDefault) {
    if (Duration <= 0.0f) Duration = kindDefault;
    return Duration;
}

Transform* TriggerScript::childAt(int index) const {
    if (index < transform()->childCount()) return transform()->GetChild(index);
    engine::Debug::LogError("TriggerScript '" + name() + "' needs a child " + std::to_string(index));
    return nullptr;
}

void TriggerScript::store(const engine::TweenPtr& tween) {
    // Empty handles are left out, so the size that `reset` tests counts real tweens.
    if (tween) tweens.push_back(tween);
}

void TriggerScript::killStoredTweens() {
    for (auto& tween : tweens)
        if (tween) tween->Kill(false);
}

// Just the settings are exposed as fields; the recorded poses, scales and tweens are filled in at
// run time.
CADENZO_COMPONENT(TriggerScript, "TriggerScript") {
    field("Duration", &TriggerScript::Duration);
    field("Dis", &TriggerScript::Dis);
    field("isColliderDestroy", &TriggerScript::isColliderDestroy);
}

void RegisterTriggerComponents(engine::ComponentRegistry& registry) {
    CADENZO_REGISTER_COMPONENT(registry, TriggerScript);
}

}  // namespace game
