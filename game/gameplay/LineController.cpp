/*
 * Drives the line through a level: moves it forward each frame, stretches a tail segment behind
 * it, turns it on input and reacts to what it touches. lineStatus decides what a frame does, and
 * timeCount is the run clock that the music is held to and progress is measured by. Trigger
 * contacts fill the manager's counters and the checkpoint record. After a death endShowPanel puts
 * the line at the last checkpoint, LineRespawn then restores clock and diamonds, and LineMove sets
 * it going again; a win banks the pending diamonds and leads to the success panel.
 */
#include "game/gameplay/LineController.h"

#include <cmath>

#include "engine/core/Debug.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/input/Input.h"
#include "engine/math/Quaternion.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/Physics.h"
#include "engine/reflect/ComponentRegistry.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Renderer.h"
#include "engine/resources/Resources.h"
#include "engine/ui/EventSystem.h"
#include "game/config/GameConfig.h"
#include "game/data/PlayerLocalData.h"
#include "game/events/EventManager.h"
#include "game/gameplay/AudioManager.h"
#include "game/gameplay/CameraController.h"
#include "game/gameplay/GameManager.h"
#include "game/ui/UIManager.h"

namespace game {
namespace {

using engine::GameObject;
using engine::Transform;
using engine::Vector3;

bool contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

// Returns null when there are too few children, so callers can probe pick-ups that lack a part.
// The index must not be negative; only the upper end is checked.
GameObject* childObject(const GameObject* go, int index) {
    Transform* t = go->transform();
    return index < t->childCount() ? t->GetChild(index)->gameObject() : nullptr;
}

/// The particle system that a pick-up's second child holds (on itself or below), or null.
engine::ParticleSystem* pickUpParticles(const GameObject* item) {
    GameObject* holder = childObject(item, 1);
    return holder ? holder->GetComponentInChildren<engine::ParticleSystem>(true) : nullptr;
}

// Accepts null, so an unset template can be passed straight in; inactive children are searched
// too.
engine::Renderer* rendererOf(const GameObject* go) {
    return go ? go->GetComponentInChildren<engine::Renderer>(true) : nullptr;
}

/// The burst a death leaves where the line ends: a template whose children hold particle systems.
/// A level set without it simply shows none.
constexpr const char* kDeathEffect = "Line/DeathEffect";
constexpr float kDeathShakeSeconds = 0.35f;
constexpr float kDeathShakeAmount = 0.35f;

// Only systems on the copy's direct children are played, not those on its root or deeper down. The
// copy is switched on first because the template may be stored inactive.
void playDeathBurst(const Vector3& at) {
    std::string error;
    GameObject* effect = engine::Resources::Load<GameObject>(kDeathEffect, &error);
    if (!effect) return;
    GameObject* copy = engine::Instantiate(effect, at, effect->transform()->rotation());
    if (!copy) return;
    copy->SetActive(true);
    Transform* t = copy->transform();
    for (int i = 0; i < t->childCount(); ++i)
        if (auto* particles = t->GetChild(i)->gameObject()->GetComponent<engine::ParticleSystem>()) particles->Play();
}

}  // namespace

// CreateLineTail asks this before it makes a segment. Skins 3, 8, 9 and 11 are not listed: they
// are the ones for which RefreshSkin picks a tail texture.
bool LineController::SkinLeavesNoTrail(int skin) {
    switch (skin) {
    case 1:
    case 2:
    case 4:
    case 5:
    case 6:
    case 7:
    case 10:
    case 12: return true;
    default: return false;
    }
}

// Registers the line with the manager, silences earlier music before loading this level's clip,
// then dresses the line. Nothing moves yet: the run begins when LineMove is called.
void LineController::Awake() {
    GameManager* manager = GameManager::Instance();
    manager->lineController = this;
    rigidbody = GetComponent<engine::Rigidbody>();
    AudioManager* audio = AudioManager::Instance();
    audio->StopMusic();
    if (GameObject* tails = GameObject::Find("rootTail")) {
        LineTails = tails->transform();
    } else {
        engine::Debug::LogError("LineController: the level has no \"rootTail\"; tail segments become scene roots");
    }
    // The level's clip asset itself, shared: it plays on if its bundle is unloaded meanwhile.
    StartCoroutine(audio->LoadMusic(engine::SharedFrom(mainObjects.audioClip), true));
    // From here on a RefreshSkin event changes the look of the line; the direct call below gives
    // it its first look.
    BindLinstener();
    RefreshSkin();
    // The guides are collected before OpenGuide runs, because it only walks this list.
    guideObjects.clear();
    for (GameObject* guide : GameObject::FindGameObjectsWithTag("Guide")) guideObjects.emplace_back(guide);
    OpenGuide();
    // Each new line switches auto-play off, so whoever wants it must set the flag after the level
    // has loaded, as the headless demo does.
    manager->IsAuto = false;
}

void LineController::BindLinstener() {
    EventManager<DataEvent>::AddListener(DataEvent::RefreshSkin, this, [this](engine::Component*) { RefreshSkin(); });
}

// Returns null, with `error` filled if given, when the template cannot be loaded; `error` may be
// null.
engine::GameObject* LineController::InstantiateSkin(engine::Transform* parent, int skin, std::string* error) {
    const std::string path = GameConfig::SkinTemplatePath(skin);
    std::string why;
    GameObject* skinTemplate = engine::Resources::Load<GameObject>(path, &why);
    if (!skinTemplate) {
        if (error) *error = "no skin template " + path;
        return nullptr;
    }
    GameObject* copy = engine::Instantiate(skinTemplate);
    // Read while the copy has no parent yet, so these are the template's own offsets. They become
    // the local pose under `parent`, which keeps the skin's designed offset from the line.
    const Vector3 position = copy->transform()->position();
    const engine::Quaternion rotation = copy->transform()->rotation();
    copy->transform()->SetParent(parent, false);
    copy->transform()->set_localPosition(position);
    copy->transform()->set_localRotation(rotation);
    return copy;
}

// Skin 0 is the plain line, drawn by its own renderer in the level's colour; higher skins hide
// that renderer and hang a template copy below the line. An index outside the skin table changes
// nothing.
void LineController::RefreshSkin() {
    const int skin = PlayerLocalData::ModifUseSkin(-1);
    if (skin < 0 || skin >= static_cast<int>(GameConfig::Skins.size())) {
        engine::Debug::LogError("LineController: skin " + std::to_string(skin) + " is not in the skin table");
        return;
    }
    auto* ownRenderer = GetComponent<engine::MeshRenderer>();
    if (skin > 0) {
        std::string error;
        // The new copy is made before the old skin is removed, so a failed load can return with
        // the current look intact.
        GameObject* copy = InstantiateSkin(transform(), skin, &error);
        if (!copy) {
            // Without its template the line keeps the look it has.
            engine::Debug::LogError("LineController: " + error);
            return;
        }
        if (ownRenderer) ownRenderer->set_enabled(false);
        if (GameObject* previous = mainObjects.CurSkin.get()) {
            // Hidden at once, so the old and new skins do not show together even if the
            // destruction takes effect later.
            previous->SetActive(false);
            engine::Object::Destroy(previous);
        }
        mainObjects.CurSkin = copy;

        // Maps the skin number to a slot in TailTexture: skin 8 gives slot 1, skin 11 slot 3. The
        // others keep -1 and leave the tail material untouched.
        int texture = -1;
        switch (skin) {
        case 3: texture = 0; break;
        case 8: texture = 1; break;
        case 9: texture = 2; break;
        case 11: texture = 3; break;
        default: break;
        }
        if (texture >= 0 && texture < static_cast<int>(mainObjects.TailTexture.size())) {
            engine::Renderer* tail = rendererOf(mainObjects.Tail.get());
            // The texture goes onto the template's shared material, so segments using that
            // material show it without being handled one by one.
            if (tail && tail->sharedMaterial())
                tail->sharedMaterial()->set_mainTexture(engine::SharedFrom(mainObjects.TailTexture[texture]));
        }
        return;
    }

    if (ownRenderer) ownRenderer->set_enabled(true);
    if (GameObject* previous = mainObjects.CurSkin.get()) {
        previous->SetActive(false);
        engine::Object::Destroy(previous);
    }
    mainObjects.CurSkin.reset();
    const int level = GameManager::Instance()->curLevelID;
    // A level outside the table, or a colour text that does not parse, leaves TailColor at its
    // present value.
    if (level >= 0 && level < GameConfig::LevelCount) {
        if (auto color = engine::Color::ParseHtmlString(GameConfig::CubeColors[level])) mainObjects.TailColor = *color;
    }
    if (ownRenderer && ownRenderer->sharedMaterial()) {
        ownRenderer->sharedMaterial()->set_color(mainObjects.TailColor);
        ownRenderer->sharedMaterial()->set_mainTexture(nullptr);
    }
    // Tail2 is the template CreateLineTail uses for skin 0, so it takes the same colour as the
    // line.
    engine::Renderer* tail2 = rendererOf(mainObjects.Tail2.get());
    if (tail2 && tail2->sharedMaterial()) tail2->sharedMaterial()->set_color(mainObjects.TailColor);
}

void LineController::OpenGuide() {
    const bool show = GameManager::Instance()->OpenGuide;
    for (auto& guide : guideObjects)
        if (guide) guide->SetActive(show);
}

// Small drift is tolerated so that playback is not repositioned every frame. With the clock at
// 12.00 s, music at 11.95 s is left alone, while music at 11.85 s is moved to 12.00 s.
void LineController::syncMusic() {
    AudioManager* audio = AudioManager::Instance();
    // The clock leads: the music is moved to it, never the other way round.
    if (std::fabs(timeCount - audio->GetMusicTime()) >= 0.1f) audio->SetMusicTime(timeCount);
}

// Lengthens the segment by the line's advance and shifts its centre by half of that, so for a mesh
// one unit long the rear end stays put and the front keeps up with the line. With Speed 2 and dt
// 0.02 the length grows by 0.2 and the centre moves 0.1. LineBody must be set; callers check it.
void LineController::growSegment(float dt) {
    Transform* segment = LineBody->transform();
    Vector3 scale = segment->localScale();
    scale.z += 5.0f * mainObjects.Speed * dt;
    segment->set_localScale(scale);
    segment->Translate(Vector3::forward() * (2.5f * mainObjects.Speed * dt), engine::Space::Self);
}

// The order matters: the clock and music advance first, then the ground test and a possible turn,
// then the move, so a turn already applies to this frame's step.
void LineController::Update() {
    // Tracked in every state: a press on the start button must not turn the line once it runs.
    if (engine::Input::GetMouseButtonDown(0)) {
        pressOnUI = engine::EventSystem::IsPointerOverUI();
    } else if (!engine::Input::GetMouseButton(0)) {
        pressOnUI = false;
    }
    if (lineStatus == Idle || lineStatus == Stop) return;
    const float dt = engine::Time::deltaTime();
    const float advance = 5.0f * mainObjects.Speed * dt;
    Transform* self = transform();

    timeCount += dt;
    syncMusic();

    // In the ending the line glides straight on without reading input or testing for flight; the
    // tail still grows while there is ground.
    if (lineStatus == Ending) {
        self->Translate(Vector3::forward() * advance, engine::Space::Self);
        if (LineBody && IsGrounded()) growSegment(dt);
        return;
    }

    if (IsGrounded()) {
        // First frame on the ground after a flight: the landing effect plays and a new segment
        // starts here, since the flight let go of the old one.
        if (lineStatus == Fly) {
            if (GameObject* effect = mainObjects.LandEffect.get()) {
                GameObject* copy = engine::Instantiate(effect, self->position(), effect->transform()->rotation());
                if (GameObject* holder = copy ? childObject(copy, 0) : nullptr)
                    if (auto* particles = holder->GetComponent<engine::ParticleSystem>()) particles->Play();
            }
            lineStatus = Move;
            CreateLineTail();
        }
        // keydown makes one press give one turn. With the button held for three frames, the first
        // turns the line and the next two find keydown set; the release clears it. A press begun
        // in the air and still held on landing turns the line at once.
        const bool held = engine::Input::GetMouseButton(0) && !pressOnUI;
        if ((held || engine::Input::GetKeyDown(engine::KeyCode::Space)) && !keydown) {
            ChangeDirection();
            keydown = true;
        } else {
            keydown = held;
        }
    } else {
        // Letting go of the segment leaves it lying where the ground ended instead of stretching
        // it through the air.
        lineStatus = Fly;
        LineBody.reset();
        // At 80 units below the origin or deeper, the clock and checkpoint count are cleared as in
        // LineReset, and the return skips the forward step.
        if (self->position().y <= -80.0f) {
            timeCount = 0.0f;
            respawnTime = 0.0f;
            respawnCount = 0;
            return;
        }
    }

    self->Translate(Vector3::forward() * advance, engine::Space::Self);
    if (GameObject* body = LineBody.get()) {
        growSegment(dt);
        // Lifts or lowers the segment to the line's height, as when the line settles on the
        // ground. World space is used so that only the height changes.
        const float dy = self->position().y - body->transform()->position().y;
        if (dy != 0.0f) body->transform()->Translate({0, dy, 0}, engine::Space::World);
    }
}

// Casts a ray down from the centre, reaching half the line's height plus a margin of 0.15. With a
// y scale of 1 the reach is 0.65, so a gap of up to 0.15 under a unit-high line still counts as
// ground.
bool LineController::IsGrounded() const {
    const float reach = 0.5f * transform()->localScale().y + 0.15f;
    return engine::Physics::Raycast(transform()->position(), Vector3::down(), reach, nullptr,
                                    engine::Physics::DefaultRaycastLayers);
}

// `heading` holds Euler angles in degrees. The rotation must be set before CreateLineTail, which
// copies it to the new segment, and the event goes out when both are done. The stored heading is
// what LineRespawn turns the line back to.
void LineController::turnTo(Vector3 heading) {
    mainObjects.Forward = heading;
    transform()->set_rotation(engine::Quaternion::Euler(heading));
    CreateLineTail();
    gameEvents.OnChangeDirection.Emit();
}

// Any heading other than TurnForward1 leads to TurnForward1. After an angle turn to (0, 30, 0),
// with the pair at (0, 0, 0) and (0, 90, 0), the next press gives (0, 0, 0) and the one after it
// (0, 90, 0).
void LineController::ChangeDirection() {
    turnTo(mainObjects.Forward == mainObjects.TurnForward1 ? mainObjects.TurnForward2 : mainObjects.TurnForward1);
}

void LineController::ChangeDirectionByAngle(float angle) { turnTo({0, angle, 0}); }

// Ends the current segment and starts a new one at the line's position and heading; LineBody then
// points to the new one, the only segment Update stretches. Without a matching template the old
// segment stays current.
void LineController::CreateLineTail() {
    const int skin = PlayerLocalData::ModifUseSkin(-1);
    if (SkinLeavesNoTrail(skin)) return;
    Transform* self = transform();
    // The finished segment gets the line's present height, as Update will not correct it again.
    if (GameObject* body = LineBody.get()) {
        const Vector3 p = body->transform()->position();
        body->transform()->set_position({p.x, self->position().y, p.z});
    }
    GameObject* segmentTemplate = (skin != 0 ? mainObjects.Tail : mainObjects.Tail2).get();
    if (!segmentTemplate) {
        engine::Debug::LogError("LineController: no tail template for skin " + std::to_string(skin));
        return;
    }
    GameObject* segment = engine::Instantiate(segmentTemplate, self->position(), self->rotation());
    segment->set_name("Tail");
    segment->SetActive(true);
    // The world pose is kept while parenting, so the segment does not jump if rootTail is moved or
    // rotated. Being under rootTail is also how ClearLineTails and endShowPanel find it.
    segment->transform()->SetParent(LineTails.get(), true);
    LineBody = segment;
}

// Only hides the segments; endShowPanel is where they are destroyed.
void LineController::ClearLineTails() {
    Transform* tails = LineTails.get();
    if (!tails) return;
    for (int i = 0; i < tails->childCount(); ++i) tails->GetChild(i)->gameObject()->SetActive(false);
}

// Serves both a first start and a resumed run, and uses the position, heading and clock as they
// stand, so a respawn has to come before it. Restoring the train's speed undoes the freeze from
// stopTrainAnimtion.
void LineController::LineMove() {
    if (GameObject* train = train1.get())
        if (auto* animator = train->GetComponent<engine::Animator>()) animator->set_speed(1.0f);
    lineStatus = Move;
    if (engine::Rigidbody* body = rigidbody.get()) body->set_isKinematic(false);
    AudioManager::Instance()->PlayMusic(false);
    CreateLineTail();
}

// Position and heading stay as they are. The old respawnPos may remain too, because endShowPanel
// does not use it while respawnCount is 0.
void LineController::LineReset() {
    timeCount = 0.0f;
    respawnTime = 0.0f;
    respawnCount = 0;
}

// Restores heading, clock, music and diamonds; endShowPanel has already moved the line and chosen
// Forward. The line does not start moving here.
void LineController::LineRespawn() {
    GameManager* manager = GameManager::Instance();
    manager->IsAuto = false;
    transform()->set_rotation(engine::Quaternion::Euler(mainObjects.Forward));
    // A revive resumes slightly past the checkpoint: a respawnTime of 12.5 s gives 12.65 s, any
    // other respawn 12.5 s. IsRevive must be read before it is cleared below.
    timeCount = respawnTime + (manager->IsRevive ? 0.15f : 0.0f);
    AudioManager::Instance()->SetMusicTime(timeCount);
    for (auto& diamond : mainObjects.Diamonds) {
        GameObject* item = diamond.get();
        if (!item) continue;
        // Undoes pickUp and hideNode: the item and its visible child come back, and the burst
        // object is switched off until the next pick-up.
        item->SetActive(true);
        if (GameObject* visible = childObject(item, 0)) visible->SetActive(true);
        if (auto* particles = pickUpParticles(item)) particles->gameObject()->SetActive(false);
    }
    manager->IsRevive = false;
    manager->IsRestart = false;
    engine::Debug::Log(">>>>>>>>>>>>>>>>>>>>>5555555555<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<");
}

// Prefers the loaded song list and falls back to the built-in order when the position lies outside
// that list.
int32_t LineController::currentLevelId() const {
    const int32_t level = GameManager::Instance()->curLevelID;
    if (level >= 0 && level < static_cast<int32_t>(PlayerLocalData::songDatas.size()))
        return PlayerLocalData::songDatas[level].LevelID();
    return GameConfig::LevelIdOfOrder(level);
}

std::string LineController::currentSongName() const {
    const int32_t level = GameManager::Instance()->curLevelID;
    if (level >= 0 && level < static_cast<int32_t>(PlayerLocalData::songDatas.size()))
        return PlayerLocalData::songDatas[level].SongName();
    return level >= 0 && level < GameConfig::LevelCount ? GameConfig::LevelNamesOrder[level] : std::string();
}

void LineController::OnCollisionEnter(const engine::Collision& collision) {
    GameObject* other = collision.gameObject();
    if (!other) return;
    if (other->CompareTag("Wall")) {
        // After a death or win the line is Idle, so touching further walls does not run die()
        // again and queue a second panel.
        if (lineStatus != Idle) die();
    } else if (other->CompareTag("Destination")) {
        win();
    }
}

// Going Idle stops Update, which freezes timeCount for the progress figure: 30 s into a 120 s clip
// gives 0.25. The panel follows a second later, leaving time for the sound and the burst.
void LineController::die() {
    GameManager* manager = GameManager::Instance();
    AudioManager* audio = AudioManager::Instance();
    manager->tempDiaCount = 0;
    lineStatus = Idle;
    audio->StopMusic();
    const engine::AudioSource* music = audio->BGM.get();
    const float length = music && music->clip() ? music->clip()->length() : 0.0f;
    // A level without music has no progress to measure (rather than dividing by zero).
    manager->gamePercent = length > 0.0f ? timeCount / length : 0.0f;
    Invoke(&LineController::endShowPanel, 1.0f);
    audio->PlaySound("dead", true, false);
    playDeathBurst(transform()->position());
    // A short jolt of the camera with the burst.
    if (CameraController* rig = CameraController::Current()) {
        rig->ShakeDuration = kDeathShakeSeconds;
        rig->ShakeAmount = kDeathShakeAmount;
    }
}

void LineController::win() {
    GameManager* manager = GameManager::Instance();
    manager->diaCount += manager->tempDiaCount;
    manager->tempDiaCount = 0;
    manager->gamePercent = 1.0f;
    // The inactive object is also the sign of a win: both outcomes end in Idle, and the headless
    // demo tells them apart by this.
    gameObject()->SetActive(false);
    lineStatus = Idle;
    Invoke(&LineController::showSucced, 1.0f);
    AudioManager::Instance()->StopMusic();
}

// Relies on the item's layout: child 0 is what the player sees, child 1 holds the burst. The burst
// object is switched on before Play because it may be inactive.
void LineController::pickUp(GameObject* item) {
    if (GameObject* visible = childObject(item, 0)) visible->SetActive(false);
    if (auto* particles = pickUpParticles(item)) {
        particles->gameObject()->SetActive(true);
        particles->Play();
    }
}

// Moves the crown's parent object up beside the line with its world pose kept; a crown without a
// parent is left where it is.
void LineController::bankCrownParent(GameObject* crown) {
    Transform* parent = crown->transform()->parent();
    if (!parent) return;
    parent->gameObject()->set_isStatic(true);
    parent->SetParent(transform()->parent(), true);
}

// Pick-ups are told apart by name, and the first match wins: a name holding both "Diamond" and
// "Crown" counts as a diamond.
void LineController::OnTriggerEnter(engine::Collider* other) {
    GameObject* item = other ? other->gameObject() : nullptr;
    if (!item) return;
    GameManager* manager = GameManager::Instance();
    AudioManager* audio = AudioManager::Instance();
    const std::string& name = item->name();

    if (contains(name, "Diamond")) {
        manager->tempDiaCount += 1;
        // Remembered so that LineRespawn can show the item again.
        mainObjects.Diamonds.emplace_back(item);
        pickUp(item);
        audio->PlaySound("star", true, false);
        StartCoroutine(hideNode(item));
    } else if (contains(name, "Crown")) {
        if (lineStatus != Move) {
            // Entered in the air: hidden now, counted only if left while running (OnTriggerExit).
            if (GameObject* visible = childObject(item, 0))
                if (auto* renderer = visible->GetComponent<engine::Renderer>()) renderer->set_enabled(false);
            return;
        }
        audio->PlaySound("getCrown", true, false);
        // Each level has three crown slots, filled in order of collection: position 4 with one
        // crown already held gives slot 13. The count must be raised after this line, or the first
        // crown would take the second slot.
        PlayerLocalData::ModifCloudSkinCollectCrown(manager->curLevelID * 3 + manager->crownCount, 1);
        manager->crownCount += 1;
        bankCrownParent(item);
        pickUp(item);
        StartCoroutine(hideNode(item));
    } else if (contains(name, "Respawn")) {
        if (name == "Respawn1" || name == "Respawn0") {
            item->SetActive(false);
            const int32_t levelId = currentLevelId();
            // Checkpoints are numbered by order of passing, three to a level: level id 4 with one
            // already passed gives index 13.
            const int32_t index = respawnCount + 3 * levelId;
            if (levelId < 0 || respawnCount >= 3 || index >= static_cast<int32_t>(GameConfig::Respawns.size())) {
                // The table holds three checkpoints per level; a further one keeps the last.
                engine::Debug::LogError("LineController: checkpoint " + std::to_string(respawnCount + 1) +
                                        " has no entry in the checkpoint table; the previous one stays");
            } else {
                // The division by 1000 turns a table entry of 12500 into 12.5 on the clock's scale
                // of seconds.
                respawnTime = static_cast<float>(GameConfig::Respawns[index]) / 1000.0f;
                respawnPos = item->transform()->position();
                // Remembers which of the two headings to resume with: 1 stands for TurnForward1, 0
                // for TurnForward2.
                respawnDis = name == "Respawn1" ? 1 : 0;
                respawnCount += 1;
            }
        }
        // Banking does not depend on the table: pending diamonds are secured even when the
        // checkpoint itself could not be recorded.
        manager->diaCount += manager->tempDiaCount;
        manager->tempDiaCount = 0;
    } else if (name == "Endding") {
        lineStatus = Ending;
    }
}

// Counts a crown that was entered in the air but left while running. One collected on entry had
// its visible child switched off by pickUp and is turned away here, so it is not counted twice;
// the air case only disabled the renderer, so that child is still active.
void LineController::OnTriggerExit(engine::Collider* other) {
    GameObject* item = other ? other->gameObject() : nullptr;
    if (!item || !contains(item->name(), "Crown") || lineStatus != Move) return;
    GameObject* visible = childObject(item, 0);
    if (!visible || !visible->activeSelf()) return;
    GameManager::Instance()->crownCount += 1;
    item->SetActive(false);
    bankCrownParent(item);
}

void LineController::showSuccedPanel() {
    UIManager* ui = UIManager::Instance();
    if (!PlayerLocalData::ModifIsProtocol(false)) {
        PlayerLocalData::ModifIsProtocol(true);
        ui->ShowPanel(UIManager::SUCCEDPANEL, true);
    } else if (!ui->IsActive(UIManager::SUCCEDPANEL)) {
        ui->ShowPanel(UIManager::SUCCEDPANEL, true);
    }
}

// The run is over, so the revive counters start from zero for the next one.
void LineController::showSucced() {
    GameManager* manager = GameManager::Instance();
    manager->DiamondRevivedCount = 0;
    manager->RevivedCount = 0;
    showSuccedPanel();
}

// Decides between the end of the run and a revive. It ends with no checkpoint passed or after
// three revives: RevivedCount 2 still gets an offer, 3 does not. Otherwise the level is made ready
// at the checkpoint before the panel opens, so the resumed run only needs LineRespawn and
// LineMove.
void LineController::endShowPanel() {
    GameManager* manager = GameManager::Instance();
    UIManager* ui = UIManager::Instance();
    if (respawnCount <= 0 || manager->RevivedCount > 2 || ui->IsActive(UIManager::SUCCEDPANEL)) {
        manager->RevivedCount = 0;
        manager->DiamondRevivedCount = 0;
        showSuccedPanel();
        return;
    }

    manager->ResetAnim();
    if (Transform* tails = LineTails.get()) {
        // Collected into a list first, so that destroying segments cannot shift the children while
        // they are being walked.
        std::vector<GameObject*> segments;
        for (int i = 0; i < tails->childCount(); ++i) segments.push_back(tails->GetChild(i)->gameObject());
        for (GameObject* segment : segments) engine::Object::Destroy(segment);
    }
    transform()->set_position(respawnPos);
    mainObjects.Forward = respawnDis == 1 ? mainObjects.TurnForward1 : mainObjects.TurnForward2;

    if (currentSongName() == "Love Story") {
        // Looked up once and kept, since LineMove and stopTrainAnimtion reach the train through
        // train1.
        if (!train1) train1 = GameObject::Find("train1");
        if (GameObject* train = train1.get()) {
            // Starts the train's animation at 40 percent of its length, lets it run for half a
            // second and then freezes it until LineMove sets the speed back to 1.
            if (auto* animator = train->GetComponent<engine::Animator>()) animator->Play("train1", 0, 0.4f);
            Invoke(&LineController::stopTrainAnimtion, 0.5f);
        }
    }

    if (PlayerLocalData::ModifIsProtocol(false)) {
        if (!ui->IsActive(UIManager::REVIVEPANEL)) ui->ShowPanel(UIManager::REVIVEPANEL, true);
    } else {
        // The very first run a player ends offers no revive.
        PlayerLocalData::ModifIsProtocol(true);
        ui->ShowPanel(UIManager::SUCCEDPANEL, true);
    }
}

void LineController::stopTrainAnimtion() {
    if (GameObject* train = train1.get())
        if (auto* animator = train->GetComponent<engine::Animator>()) animator->set_speed(0.0f);
}

// The two seconds leave the pick-up's burst time to play. The item is held as a Ref and looked up
// after the wait, because it may be destroyed in between.
engine::Routine LineController::hideNode(engine::Ref<GameObject> node) {
    co_await engine::WaitForSeconds(2.0f);
    if (GameObject* go = node.get()) go->SetActive(false);
}

namespace {
using Main = LineController::MainObjects;

/// Registers a field of the line's MainObjects record as "mainObjects.<name>".
template <auto Member> void mainObjectsField(engine::FieldTable<LineController>& field, const char* name) {
    // C++ has no member pointer to a field inside a nested record, so the field is registered
    // through a getter and setter generated for it.
    field(std::string("mainObjects.") + name, &LineController::mainField<Member>,
          &LineController::set_mainField<Member>);
}
}  // namespace

// The strings are the keys under which the fields are registered, so renaming one breaks data that
// uses the old key.
CADENZO_COMPONENT(LineController, "LineController") {
    mainObjectsField<&Main::Tail>(field, "Tail");
    mainObjectsField<&Main::Tail2>(field, "Tail2");
    mainObjectsField<&Main::TailTexture>(field, "TailTexture");
    mainObjectsField<&Main::TailColor>(field, "TailColor");
    mainObjectsField<&Main::LandEffect>(field, "LandEffect");
    mainObjectsField<&Main::Forward>(field, "Forward");
    mainObjectsField<&Main::TurnForward1>(field, "TurnForward1");
    mainObjectsField<&Main::TurnForward2>(field, "TurnForward2");
    mainObjectsField<&Main::Speed>(field, "Speed");
    mainObjectsField<&Main::audioClip>(field, "audioClip");
    mainObjectsField<&Main::DieCubes>(field, "DieCubes");
    mainObjectsField<&Main::BaseLine>(field, "BaseLine");
    mainObjectsField<&Main::DieSound_Normal>(field, "DieSound_Normal");
    mainObjectsField<&Main::MainCamera>(field, "MainCamera");
    mainObjectsField<&Main::Gravity>(field, "Gravity");
    mainObjectsField<&Main::Percentage>(field, "Percentage");
    mainObjectsField<&Main::EnableTurn>(field, "EnableTurn");
    mainObjectsField<&Main::EnableInvincible>(field, "EnableInvincible");
    field("train1", &LineController::train1);
}

}  // namespace game
