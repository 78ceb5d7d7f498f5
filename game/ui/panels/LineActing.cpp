/*
 * Runs a self-steering line that shows off a skin, together with a camera that follows it.
 * RefreshSkin clears the trail, dresses the line and, for the skins that leave a trail, starts the
 * first segment. From then on Update moves the line, and at each turn ChangeDirection sets the
 * heading before CreateLineTail lays a new segment. LineBody is the link between them:
 * CreateLineTail points it at the newest segment, and Update stretches that one from lastPos to
 * the line's present position.
 */
#include "game/ui/panels/LineActing.h"

#include <cmath>
#include <string>

#include "engine/core/Debug.h"
#include "engine/core/Time.h"
#include "engine/reflect/ComponentRegistry.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "game/config/GameConfig.h"
#include "game/data/PlayerLocalData.h"
#include "game/gameplay/LineController.h"

namespace game {
namespace {

using engine::GameObject;
using engine::Transform;
using engine::Vector3;

// Must agree with the switch in RefreshSkin: the ids listed here are those that get a tail texture
// there. A new skin with a trail has to be added in both places.
bool leavesTrail(int skin) { return skin <= 0 || skin == 3 || skin == 8 || skin == 9 || skin == 11; }

// Writes to the shared material, not to a private copy of the renderer's own.
void putTexture(engine::Renderer* renderer, engine::Texture2D* texture) {
    if (renderer && renderer->sharedMaterial())
        renderer->sharedMaterial()->set_mainTexture(engine::SharedFrom(texture));
}

}  // namespace

void LineActing::Start() { RefreshSkin(-1); }

// Paints both the line and the segment template, so that segments copied later match the line. An
// index outside TailTexture is ignored and the old texture stays.
void LineActing::setTailTexture(int index) {
    if (index < 0 || index >= static_cast<int>(TailTexture.size())) return;
    engine::Texture2D* texture = TailTexture[static_cast<size_t>(index)].get();
    putTexture(GetComponent<engine::MeshRenderer>(), texture);
    // `true` makes the search cover inactive objects too, as the template may be switched off;
    // CreateLineTail activates its copies itself.
    if (GameObject* tail = Tail.get()) putTexture(tail->GetComponentInChildren<engine::Renderer>(true), texture);
}

void LineActing::RefreshSkin(int skinId) {
    if (Transform* tails = LineTails.get()) {
        // Taken out first: a destroyed segment stays a child until the frame ends and would be
        // counted (and reused) by the new trail.
        while (tails->childCount() > 0) {
            GameObject* segment = tails->GetChild(tails->childCount() - 1)->gameObject();
            segment->transform()->SetParent(nullptr);
            engine::Object::Destroy(segment);
        }
    }
    useSkin = skinId < 0 ? PlayerLocalData::ModifUseSkin(-1) : skinId;
    // Clears the enlargement that skins 9 and 11 apply below, which would otherwise carry over to
    // the next skin.
    transform()->set_localScale(Vector3::one());
    auto* ownRenderer = GetComponent<engine::MeshRenderer>();
    if (useSkin <= 0) {
        if (ownRenderer) ownRenderer->set_enabled(true);
        if (GameObject* previous = CurSkin.get()) engine::Object::Destroy(previous);
        CurSkin.reset();
        setTailTexture(2);
        lastPos = transform()->localPosition();
    } else {
        // Both error exits come before CurSkin and the line's own renderer are touched, so the
        // line goes on wearing what it had, although its old trail is already gone.
        if (useSkin >= static_cast<int>(GameConfig::Skins.size())) {
            engine::Debug::LogError("LineActing: skin " + std::to_string(useSkin) + " is not in the skin table");
            return;
        }
        std::string error;
        GameObject* copy = LineController::InstantiateSkin(transform(), useSkin, &error);
        if (!copy) {
            engine::Debug::LogError("LineActing: " + error);
            return;
        }
        if (ownRenderer) ownRenderer->set_enabled(false);
        copy->transform()->set_localScale(Vector3::one());
        // Hidden first because destruction waits for the end of the frame; without this the old
        // and new skins would be drawn together until then.
        if (GameObject* previous = CurSkin.get()) {
            previous->SetActive(false);
            engine::Object::Destroy(previous);
        }
        CurSkin = copy;
        switch (useSkin) {
        case 3: setTailTexture(0); break;
        case 8: setTailTexture(1); break;
        case 9:
            transform()->set_localScale({1.05f, 1.05f, 1.0f});
            setTailTexture(2);
            break;
        case 11:
            transform()->set_localScale({1.01f, 1.01f, 1.01f});
            setTailTexture(3);
            break;
        // The remaining skins leave no trail, so neither a texture nor a first segment is needed.
        default: return;
        }
    }
    CreateLineTail();
}

// Ends the growing segment and starts the next at the line's present position and rotation. The
// finished one is first levelled to the line's height. While fewer than six segments exist the
// template is copied; after that the oldest is moved.
void LineActing::CreateLineTail() {
    if (!leavesTrail(useSkin)) return;
    Transform* self = transform();
    if (GameObject* body = LineBody.get()) {
        const Vector3 p = body->transform()->position();
        body->transform()->set_position({p.x, self->position().y, p.z});
    }
    Transform* tails = LineTails.get();
    if (tails && tails->childCount() >= kMaxSegments) {
        Transform* oldest = tails->GetChild(0);
        // Child order is age order: new segments are added last and a reused one moves to the end.
        // With A to F in place, the next turn takes A and leaves B, C, D, E, F, A, so child 0 is
        // again the oldest. Its old length needs no reset, as Update rescales it in the same
        // frame.
        oldest->SetAsLastSibling();
        oldest->set_position(self->position());
        oldest->set_rotation(self->rotation());
        LineBody = oldest->gameObject();
        return;
    }
    GameObject* tail = Tail.get();
    if (!tail) return;
    GameObject* copy = engine::Instantiate(tail, self->position(), self->rotation());
    if (!copy) return;
    copy->set_name("Tail");
    copy->SetActive(true);
    if (tails) copy->transform()->SetParent(tails, true);
    LineBody = copy;
}

// The rotation must be set before CreateLineTail, which copies it to the new segment. With the
// default headings, Forward starts at 0, differs from 90 and becomes 90; the next call finds it
// equal and goes back to 0. A Forward that matches neither heading goes to TurnForward1.
void LineActing::ChangeDirection() {
    // The heading is kept, so that the line goes back and forth between the two.
    Forward = (Forward - TurnForward1).sqrMagnitude() < 1e-10f ? TurnForward2 : TurnForward1;
    transform()->set_eulerAngles(Forward);
    CreateLineTail();
}

// `percent` is a fraction, so 0.5 is the midpoint; it is not clamped, and values outside 0 to 1
// give points beyond the two ends.
Vector3 LineActing::GetBetweenPoint(Vector3 start, Vector3 end, float percent) {
    const Vector3 d = end - start;
    const float length = d.magnitude();
    if (length < 1e-5f) return start;
    return start + d * percent;
}

void LineActing::Update() {
    const float dt = engine::Time::deltaTime();
    Transform* self = transform();
    timeCount += dt;
    if (timeCount >= kTurnSeconds) {
        timeCount = 0.0f;
        // Taken before the line turns and moves, so the new segment begins exactly at the corner.
        lastPos = self->localPosition();
        ChangeDirection();
    }
    self->Translate(Vector3::forward() * (Speed * 5.0f * dt), engine::Space::Self);
    GameObject* body = LineBody.get();
    if (!body) return;
    const Vector3 here = self->localPosition();
    const float dx = here.x - lastPos.x;
    // Assumes the line runs along +x or +z in its parent's space: on the x leg dx is positive, on
    // the z leg it stays 0 and the z distance is used.
    const float d = dx > 0 ? dx : here.z - lastPos.z;
    Transform* segment = body->transform();
    // The extra unit makes the segment reach half a unit past both ends and so fill the corners.
    // For a template one unit long, a run of 3 gives scale 4 around the midpoint, covering -0.5 to
    // 3.5.
    segment->set_localScale({1, 1, d + 1});
    // The midpoint is in the line's parent space; the segment may hang elsewhere.
    const Vector3 middle = GetBetweenPoint(here, lastPos, 0.5f);
    const Transform* parent = self->parent();
    segment->set_position(parent ? parent->TransformPoint(middle) : middle);
}

void CameraFollow::Update() {
    if (!Following) return;
    const Transform* player = Player.get();
    if (!player) return;
    Transform* self = transform();
    // The share grows with the frame time: at the default 1.2 and a 0.02 s frame the camera covers
    // 0.024 of the remaining way, so it eases towards the target and lags behind a moving line.
    const float t = std::fabs(FollowSpeed * engine::Time::deltaTime());
    self->set_position(Vector3::Slerp(self->position(), player->position() + AddPosition, t));
}

// A registered useSkin does not survive Start, which calls RefreshSkin(-1) and takes the skin from
// the player data.
CADENZO_COMPONENT(LineActing, "LineActing") {
    field("Speed", &LineActing::Speed);
    field("Forward", &LineActing::Forward);
    field("TurnForward1", &LineActing::TurnForward1);
    field("TurnForward2", &LineActing::TurnForward2);
    field("Tail", &LineActing::Tail);
    field("LineBody", &LineActing::LineBody);
    field("LineTails", &LineActing::LineTails);
    field("TailColor", &LineActing::TailColor);
    field("TailTexture", &LineActing::TailTexture);
    field("CurSkin", &LineActing::CurSkin);
    field("timeCount", &LineActing::timeCount);
    field("lastPos", &LineActing::lastPos);
    field("useSkin", &LineActing::useSkin);
}

CADENZO_COMPONENT(CameraFollow, "CameraFollow") {
    field("Player", &CameraFollow::Player);
    field("AddPosition", &CameraFollow::AddPosition);
    field("FollowSpeed", &CameraFollow::FollowSpeed);
    field("DisSpeed", &CameraFollow::DisSpeed);
    field("MainCamera", &CameraFollow::MainCamera);
    field("Following", &CameraFollow::Following);
}

}  // namespace game
